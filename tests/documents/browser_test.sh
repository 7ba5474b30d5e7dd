#!/usr/bin/env bash
# The documents as a person sees them: each page written by zentrel-cli is opened in headless
# Chromium, shot at A4 width and printed to PDF. Checked: no http(s) address in the page (so no
# request can leave), no script error in the console, the chart's event marks match the events
# table, the texts of the page are in the printed PDF (nothing cut), and the page count is sane.
# Usage: browser_test.sh ZENTREL_CLI [KEEP_DIR]  (KEEP_DIR keeps the pictures to look at)
# Exit 77 (skipped) when chromium or pdfinfo is missing.
set -euo pipefail
cli=$1
here=$(cd "$(dirname "$0")" && pwd)
command -v chromium >/dev/null && command -v pdfinfo >/dev/null && command -v pdftotext >/dev/null || {
  echo "chromium or poppler-utils missing: skipped"; exit 77; }
work=$(mktemp -d)
profile=$(mktemp -d)
trap 'rm -rf "$work" "$profile"' EXIT
out=${2:-$work/shots}
mkdir -p "$out"
export TZ=MSK-3 LANG=C.UTF-8  # POSIX form: no zone database needed

fail() { echo "FAIL: $*" >&2; exit 1; }

browser() {
  timeout 60 chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync --user-data-dir="$profile" \
    --host-resolver-rules="MAP * ~NOTFOUND" --hide-scrollbars --enable-logging=stderr --v=0 "$@"
}

# check NAME PAGE MIN_PAGES MAX_PAGES TEXT...: the texts must be in the printed PDF.
check() {
  local name=$1 page=$2 min=$3 max=$4
  shift 4
  [ -s "$page" ] || fail "$name: no page written"
  if grep -Eq 'https?://' "$page"; then fail "$name: the page names a network address"; fi
  if grep -Eiq '<(img|link|iframe|object|embed)[ >]|src=|@import|url\((["'"'"'])?[a-z]+:' "$page"; then
    fail "$name: the page refers to another file"
  fi
  browser --window-size=794,1123 --screenshot="$out/$name.png" "file://$page" 2>"$work/$name.shot.log" >/dev/null
  browser --no-pdf-header-footer --print-to-pdf="$out/$name.pdf" "file://$page" 2>"$work/$name.pdf.log" >/dev/null
  browser --dump-dom "file://$page" >"$work/$name.dom.html" 2>"$work/$name.dom.log"
  if grep -hE 'CONSOLE|Uncaught' "$work/$name".*.log | grep -v 'Fontconfig' | grep -q .; then
    grep -hE 'CONSOLE|Uncaught' "$work/$name".*.log >&2
    fail "$name: the console has a message"
  fi
  [ -s "$out/$name.png" ] || fail "$name: no screenshot"
  local pages
  pages=$(pdfinfo "$out/$name.pdf" | awk '/^Pages:/ {print $2}')
  echo "$name: $pages PDF page(s), $(stat -c %s "$page") bytes"
  [ "$pages" -ge "$min" ] && [ "$pages" -le "$max" ] || fail "$name: $pages pages, expected $min..$max"
  # The printed words in reading order, a wrapped cell joined again.
  pdftotext "$out/$name.pdf" - | tr -s ' \n' '  ' >"$work/$name.txt"
  for text in "$@"; do
    grep -qF -- "$text" "$work/$name.txt" || fail "$name: \"$text\" is not in the printed page"
  done
}

count() { grep -o "$1" "$2" | wc -l; }

# The calibration certificate of a stored session.
python3 "$here/make_inputs.py" session "$work/session.json"
"$cli" convert-table "$work/session.json" --certificate "$work/certificate.html" >/dev/null
check certificate "$work/certificate.html" 1 4 "Акт тарировки" "А 123 ВС <77> & \"Ко\"" "ООО 'Ромашка & сыновья'" \
  "SN 0012345" "Тарировку выполнил" "MSK"
marks=$(count 'class="mark point"' "$work/certificate.dom.html")
[ "$marks" -eq 18 ] || fail "certificate: $marks points drawn, 18 taken"

# A month's fuel report page.
python3 "$here/make_inputs.py" log "$work/month.txt" 30
python3 "$here/make_inputs.py" table "$work/table.csv"
"$cli" fuel-report "$work/month.txt" --table "$work/table.csv" --html "$work/fuel.html" --vehicle 'КамАЗ <"7">' >/dev/null
check fuel "$work/fuel.html" 1 6 "Отчёт по топливу: КамАЗ <\"7\">" "Заправки и сливы" "Расход по суткам" "MSK"
events=$(( $(count '<tr class="refuel">' "$work/fuel.dom.html") + $(count '<tr class="drain">' "$work/fuel.dom.html") ))
drawn=$(( $(count 'class="mark refuel"' "$work/fuel.dom.html") + $(count 'class="mark drain"' "$work/fuel.dom.html") ))
[ "$events" -ge 8 ] || fail "fuel: only $events events found in a month with 9"
[ "$drawn" -eq "$events" ] || fail "fuel: $drawn marks for $events events"
[ "$(count '<rect class="gap"' "$work/fuel.dom.html")" -ge 1 ] || fail "fuel: the missing blocks are not shaded"

# A log without entries is refused before any page; a report of no events still is a page.
: >"$work/empty.txt"
if "$cli" fuel-report "$work/empty.txt" --html "$work/empty.html" >/dev/null 2>&1; then fail "an empty file was reported"; fi

# The fleet page of merged shards: 40 vehicles, two tanks on some, failures, links.
python3 "$here/make_inputs.py" fleet "$work/shard1" 40 "$work/fuel.html"
"$cli" fleet-merge --out "$work/merged" "$work/shard1" >/dev/null || true
check fleet "$work/merged/report.html" 1 4 "Отчёт по парку" "Итого, машин:" "заданий 44" "Трекер не в сети" "Машина 2 <\"А\">"
links=$(count '<a href="../shard1/' "$work/fleet.dom.html")
[ "$links" -ge 40 ] || fail "fleet: $links links to the vehicles' pages"
for link in $(grep -o 'href="[^"]*"' "$work/merged/report.html" | sed 's/href="//; s/"$//' | head -5); do
  [ -f "$work/merged/$link" ] || fail "fleet: the link $link leads nowhere"
done
echo "documents render in the browser: ok"
