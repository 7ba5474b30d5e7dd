#!/usr/bin/env python3
"""Inputs for the documents' browser test and measurements: a calibration session, a month's (or a
year's) measurements file with refuels, drains and a gap, its table, and fleet shards.

make_inputs.py session FILE
make_inputs.py log FILE DAYS
make_inputs.py table FILE
make_inputs.py fleet DIR VEHICLES PAGE_FILE   (a shard folder with summary.csv and a page per job)
"""
import os
import shutil
import sys
from datetime import datetime, timedelta, timezone

FILETIME_UNIX_EPOCH_MS = 11644473600000


def session(path):
    start = datetime(2026, 12, 10, 9, 0, tzinfo=timezone.utc)
    points = []
    level = 180.0
    for i in range(18):
        litres = 20.0 * (i + 1)
        # a horizontal cylinder rises faster in the middle
        level += 170 + 50 * (1 - abs(i - 9) / 9)
        at = start + timedelta(minutes=4 * i)
        ms = int(at.timestamp() * 1000) + FILETIME_UNIX_EPOCH_MS
        points.append('{"level": %.1f, "litres": %g, "time_ms": %d, "manual": %s}'
                      % (level, litres, ms, "true" if i in (4, 11) else "false"))
    text = ('{\n  "format": "zentrel-tank-session",\n  "version": 1,\n  "sensor": "E123456",\n'
            '  "vehicle": "А 123 ВС <77> & \\"Ко\\"",\n  "tank_name": "левый",\n'
            '  "technician": "Петров П. П.",\n  "customer": "ООО \'Ромашка & сыновья\'",\n'
            '  "sensor_serial": "SN 0012345",\n  "sensor_firmware": "2.14",\n'
            '  "portion": 20,\n  "start": 0,\n  "tank": 400,\n  "range_top": 4095,\n  "poll_seconds": 2,\n'
            '  "settle": {"rise": 15, "seconds": 8, "band": 3},\n  "points": [\n    '
            + ',\n    '.join(points) + '\n  ]\n}\n')
    open(path, 'w').write(text)


def log(path, days):
    """Every 2 minutes: a daily drive using fuel, a refuel every 5 days, a drain every 9, a gap."""
    start = datetime(2026, 11, 13, 21, 0, tzinfo=timezone.utc)
    steps = days * 720
    level = 2500.0
    lines = []
    for i in range(steps):
        at = start + timedelta(seconds=120 * i)
        minute_of_day = at.hour * 60 + at.minute
        day = i // 720
        if 8 * 60 <= minute_of_day < 18 * 60:
            level -= 0.7                      # 6 L/h at 10 units a litre
        if day % 5 == 2 and minute_of_day in range(13 * 60, 13 * 60 + 8, 2):
            level += 450                      # a refuel, 180 L over 8 minutes
        if day % 9 == 4 and minute_of_day in range(2 * 60 + 30, 2 * 60 + 36, 2):
            level -= 140                      # a drain, 42 L
        level = max(300.0, min(3900.0, level))
        if day == 7 and 10 * 60 <= minute_of_day < 14 * 60:
            continue                          # missing blocks
        wobble = 3 if (i % 7) in (1, 4) else 0
        lines.append('%s; %d; %d' % (at.strftime('%Y-%m-%d %H:%M:%S'), 50000000 + 120 * i, int(level) + wobble))
    open(path, 'w').write('\r\n'.join(lines) + '\r\n')


def table(path):
    open(path, 'w').write('level,litres\n0,0\n4000,400\n')


def fleet(folder, vehicles, page):
    os.makedirs(folder, exist_ok=True)
    header = ('line,job,tracker_id,sensor_id,status,reason,attempts,duration_ms,files,type,firmware,serial,work_mode,'
              'blocks,validity,entries,differs,refuels,drains,consumed,vehicle')
    rows = [header]
    line = 2
    for v in range(vehicles):
        tracker = 100001 + v
        tanks = 2 if v % 10 == 3 else 1
        for t in range(tanks):
            sensor = 'E%06d' % (tracker * 10 + t)
            key = '%d-%s' % (tracker, sensor)
            name = 'Машина %d <"%s">' % (v + 1, 'А' if v % 2 else 'Б') if v % 50 != 7 else ''
            if v % 25 == 11:
                rows.append('%d,%s,%d,%s,link failed,Трекер не в сети,3,90000,,,,,,,,,,,,,"%s"'
                            % (line, key, tracker, sensor, name.replace('"', '""')))
            else:
                os.makedirs(os.path.join(folder, key), exist_ok=True)
                shutil.copyfile(page, os.path.join(folder, key, 'fuel.html'))
                rows.append('%d,%s,%d,%s,done,,1,40000,fuel.csv,fuel,2.14,SN%d,,720,valid,21600,,%d,%d,%.1f,"%s"'
                            % (line, key, tracker, sensor, tracker, 6 + t, v % 3, 180.5 + v % 40, name.replace('"', '""')))
            line += 1
    open(os.path.join(folder, 'summary.csv'), 'w').write('\n'.join(rows) + '\n')


if __name__ == '__main__':
    kind = sys.argv[1]
    if kind == 'session':
        session(sys.argv[2])
    elif kind == 'log':
        log(sys.argv[2], int(sys.argv[3]))
    elif kind == 'table':
        table(sys.argv[2])
    elif kind == 'fleet':
        fleet(sys.argv[2], int(sys.argv[3]), sys.argv[4])
    else:
        sys.exit('unknown input ' + kind)
