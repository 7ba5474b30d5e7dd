#!/usr/bin/env bash
# The guide's one source for both systems (render_guide.py --platform): each system's page holds
# its own passages and the common text and nothing of the other's, and a mark left open or given
# twice stops the rendering instead of sending text to the wrong system. Exit 77 (skipped)
# without python3-markdown.
#   render_guide_platform_test.sh RENDER_GUIDE.py
set -uo pipefail
renderer=$1
python=/usr/bin/python3
[ -x "$python" ] || python=python3
"$python" -c "import markdown" 2>/dev/null || { echo "SKIP: no python3-markdown"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/shots"
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# A source: common text, a table with one row per system, a passage per system in a list item.
cat >"$work/ok.md" <<'TEXT'
# Guide

Common start.
<!-- linux -->
Linux only paragraph.
<!-- windows -->
Windows only paragraph.
<!-- both -->

| Key | What |
|---|---|
| `--demo` | common row |
<!-- linux -->
| `--port /dev/ttyACM0` | linux row |
<!-- windows -->
| `--port COM7` | windows row |
<!-- both -->
| `--data-dir` | last common row |

1. First step, port
<!-- windows -->
   «COM7»
<!-- linux -->
   «/dev/ttyACM0»
<!-- both -->
   and more.
TEXT

# platform | must hold (;-separated) | must not hold (;-separated)
cases=(
  "linux|Common start.;Linux only paragraph.;<td>linux row</td>;<td>last common row</td>;«/dev/ttyACM0»;and more.|Windows only;windows row;COM7;<!--"
  "windows|Common start.;Windows only paragraph.;<td>windows row</td>;<td>common row</td>;<td>last common row</td>;«COM7»;and more.|Linux only;linux row;ttyACM0;<!--"
)
for case in "${cases[@]}"; do
  IFS='|' read -r platform want unwanted <<<"$case"
  out="$work/out-$platform"
  if ! "$python" "$renderer" --platform "$platform" "$work/ok.md" "$work/shots" "$out" 2>"$work/err"; then
    fail "$platform: the renderer failed: $(cat "$work/err")"
    continue
  fi
  IFS=';' read -ra texts <<<"$want"
  for text in "${texts[@]}"; do
    grep -qF -- "$text" "$out/index.html" || fail "$platform: the page lacks '$text'"
  done
  IFS=';' read -ra texts <<<"$unwanted"
  for text in "${texts[@]}"; do
    grep -qF -- "$text" "$out/index.html" && fail "$platform: the page holds '$text'"
  done
done

# Without --platform the page is the Linux one.
"$python" "$renderer" "$work/ok.md" "$work/shots" "$work/out-default" 2>/dev/null &&
  cmp -s "$work/out-default/index.html" "$work/out-linux/index.html" ||
  fail "without --platform the page is not the Linux one"

# name | source lines after the title | what the error names
bad=(
  "left open|Text.\n<!-- windows -->\nWindows text.|not closed"
  "a mark twice|<!-- linux -->\nOne.\n<!-- linux -->\nTwo.\n<!-- both -->|:5: <!-- linux --> again"
  "both twice|Text.\n<!-- both -->|:4: <!-- both --> again"
)
for case in "${bad[@]}"; do
  IFS='|' read -r name lines message <<<"$case"
  printf '# Guide\n\n%b\n' "$lines" >"$work/bad.md"
  if "$python" "$renderer" --platform windows "$work/bad.md" "$work/shots" "$work/out-bad" 2>"$work/err"; then
    fail "$name: the renderer accepted it"
  else
    grep -qF -- "$message" "$work/err" || fail "$name: the error does not say '$message': $(cat "$work/err")"
  fi
done

"$python" "$renderer" --platform macos "$work/ok.md" "$work/shots" "$work/out-mac" 2>/dev/null &&
  fail "an unknown platform was accepted"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "render_guide platforms: all checks passed"
