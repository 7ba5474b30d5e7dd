#!/usr/bin/env python3
# Writes year.txt (a measurements file) and tank.csv for the fuel report measurement in
# docs/PERFORMANCE.md: python3 fuel_year_log.py; zentrel-cli fuel-report year.txt --table tank.csv
# A year's measurements file: one entry every 2 minutes, a van's days (drives, refuels when low,
# a drain now and then), reading noise and slosh; the table of a 600-L linear tank.
import random, datetime
random.seed(1)
start = datetime.datetime(2025, 11, 21)
step = 120
n = 365 * 720
litres = 400.0
out = []
sensor0 = 100000
for k in range(n):
    t = start + datetime.timedelta(seconds=k * step)
    minute = t.hour * 60 + t.minute
    driving = 8 * 60 <= minute < 18 * 60 and not (12 * 60 <= minute < 12 * 60 + 40)
    if driving: litres -= 7 / 30
    if minute == 12 * 60 + 10 and litres < 200: litres = 560
    if minute == 2 * 60 and k % (720 * 17) < 720: litres -= 40
    litres = max(0, litres)
    level = litres / 600 * 4000 + random.gauss(0, 3) + (random.gauss(0, 10) if driving else 0)
    v = int(round(min(4095, max(0, level))))
    out.append("%s; %d; %d\r" % (t.strftime("%Y-%m-%d %H:%M:%S"), sensor0 + k * step, v))
open("year.txt", "w").write("".join(out))
open("tank.csv", "w").write("level,litres\n0,0\n4000,600\n")
print(len(out))
