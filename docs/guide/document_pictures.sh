#!/usr/bin/env bash
# The guide's pictures of the two documents: the calibration certificate and a month's fuel report
# page, written by zentrel-cli from the documents test's inputs and shot by headless Chromium at A4
# width (the first printed page's area). The pages are the same on every system, so both systems'
# screenshot runs take them from here.
# Usage: document_pictures.sh OUT_DIR ZENTREL_CLI
set -euo pipefail
out=$(realpath -m "$1") cli=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
inputs="$here/../../tests/documents/make_inputs.py"
command -v chromium >/dev/null || { echo "document_pictures: chromium is missing (scripts/setup installs it)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"
# One zone for every run, so the pictures do not change with the machine's.
export TZ=MSK-3 LANG=C.UTF-8

python3 "$inputs" session "$work/session.json"
# The test's session carries names made to test escaping; the guide shows ordinary ones.
python3 - "$work/session.json" <<'PY'
import json, sys
path = sys.argv[1]
session = json.load(open(path, encoding="utf-8"))
session.update(vehicle="А 123 ВС 77", customer="ООО «Ромашка»")
json.dump(session, open(path, "w", encoding="utf-8"), ensure_ascii=False, indent=2)
PY
"$cli" convert-table "$work/session.json" --certificate "$work/certificate.html" >/dev/null
# Named as given: short names, not the temporary folder's, go into the page.
cd "$work"
python3 "$inputs" log month.txt 30
python3 "$inputs" table table.csv
"$cli" fuel-report month.txt --table table.csv --html fuel.html --vehicle "КамАЗ 65115, А 777 АА 77" >/dev/null 2>&1

shoot() {
  timeout 60 chromium --headless --no-sandbox --disable-gpu --no-first-run --disable-background-networking \
    --disable-component-update --disable-sync --user-data-dir="$work/profile" --hide-scrollbars \
    --window-size=794,1123 --screenshot="$2" "file://$1" >/dev/null 2>&1
  [ -s "$2" ] || { echo "document_pictures: no picture of $1" >&2; exit 1; }
}
shoot "$work/certificate.html" "$out/40_certificate.png"
shoot "$work/fuel.html" "$out/41_fuel_report_page.png"
