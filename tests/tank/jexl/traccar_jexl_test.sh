#!/usr/bin/env bash
# The Traccar export evaluated by the real JEXL engine (Debian's libcommons-jexl3-java, strict):
# tables of 11, 80 and 300 points of a horizontal cylinder, the expression from zentrel-cli
# convert-table, every point, between points, below and above, and a missing attribute.
# Exit 77 (skipped) only when java or the JEXL library is absent.
set -euo pipefail
cli=$1
here=$(cd "$(dirname "$0")" && pwd)
jars=/usr/share/java/commons-jexl3.jar:/usr/share/java/commons-logging.jar
if ! command -v java >/dev/null || [ ! -f /usr/share/java/commons-jexl3.jar ]; then
  echo "SKIPPED: java or /usr/share/java/commons-jexl3.jar is missing (scripts/setup installs them)"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for n in 11 80 300; do
  # Litres of a 339-L horizontal cylinder at level 0..4000, the top point exactly full.
  awk -v n="$n" 'BEGIN { pi = atan2(0, -1); print "level,litres";
    for (i = 0; i < n; i++) { h = i / (n - 1); a = acos_(1 - 2 * h); printf "%.3f,%.3f\n", 4000 * h, 339 * (a - sin(a) * cos(a)) / pi } }
    function acos_(x) { return atan2(sqrt(1 - x * x), x) }' > "$work/t$n.csv"
  "$cli" convert-table "$work/t$n.csv" --export "traccar:$work/t$n.txt" --traccar-attribute io327 >/dev/null
  java -cp "$jars" "$here/TraccarEval.java" "$work/t$n.csv" "$work/t$n.txt" io327
done
