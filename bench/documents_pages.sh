#!/usr/bin/env bash
# Figures of the document pages: a year's fuel report page and a 400-vehicle fleet page — their
# size, the time zentrel-cli takes to write them, and the time headless Chromium takes to open
# them (DOMContentLoaded and load of the page itself, from the Navigation Timing entry) and the
# printed page count. Reports figures only; nothing here fails on a time.
# Usage: bench/documents_pages.sh build/apps/zentrel-cli/zentrel-cli
set -euo pipefail
cli=$(realpath "$1")
here=$(cd "$(dirname "$0")/.." && pwd)
inputs="$here/tests/documents/make_inputs.py"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

opened() {  # PAGE: "dcl load" in ms
  sed 's|</body>|<script>addEventListener("load", function () { setTimeout(function () { var n = performance.getEntriesByType("navigation")[0]; document.title = "LOAD " + n.domContentLoadedEventEnd.toFixed(0) + " " + n.loadEventEnd.toFixed(0); }, 0); });</script></body>|' "$1" >"$(dirname "$1")/timed.html"
  local profile
  profile=$(mktemp -d)
  chromium --headless --no-sandbox --disable-gpu --no-first-run --disable-background-networking \
    --user-data-dir="$profile" --dump-dom "file://$(dirname "$(realpath "$1")")/timed.html" 2>/dev/null |
    sed -n 's|.*<title>LOAD \([0-9]*\) \([0-9]*\)</title>.*|DOMContentLoaded \1 ms, load \2 ms|p'
  rm -rf "$profile"
}

printed() {  # PAGE: its PDF page count
  local profile
  profile=$(mktemp -d)
  chromium --headless --no-sandbox --disable-gpu --no-first-run --disable-background-networking \
    --user-data-dir="$profile" --no-pdf-header-footer --print-to-pdf="$work/p.pdf" "file://$(realpath "$1")" >/dev/null 2>&1
  rm -rf "$profile"
  pdfinfo "$work/p.pdf" | awk '/^Pages:/ {print $2}'
}

python3 "$inputs" table table.csv
python3 "$inputs" log year.txt 365
start=$(date +%s.%N)
"$cli" fuel-report year.txt --table table.csv --html year.html >/dev/null 2>&1
written=$(echo "$(date +%s.%N) - $start" | bc)
echo "year's log: $(wc -l <year.txt) entries; page $(stat -c %s year.html) bytes, written in ${written} s (report included);" \
     "$(grep -o '<tr class="\(refuel\|drain\)">' year.html | wc -l) events listed;" \
     "$(grep -o '<polyline[^>]*points="[^"]*"' year.html | tr ' ' '\n' | grep -c ,) points drawn"
echo "  opened: $(opened year.html); printed: $(printed year.html) A4 pages"

python3 "$inputs" log month.txt 30
"$cli" fuel-report month.txt --table table.csv --html month.html >/dev/null 2>&1
python3 "$inputs" fleet shard 400 month.html
start=$(date +%s.%N)
"$cli" fleet-merge --out merged shard >/dev/null || true
written=$(echo "$(date +%s.%N) - $start" | bc)
echo "fleet of 400 vehicles ($(($(wc -l <shard/summary.csv) - 1)) jobs): page $(stat -c %s merged/report.html) bytes," \
     "fleet-merge ${written} s (summaries and page)"
echo "  opened: $(opened merged/report.html); printed: $(printed merged/report.html) A4 pages"
