#!/usr/bin/env bash
# `cmake --install` into a fresh prefix: the programs, the desktop entry and icons when the GUI
# was built, the udev rule, the manual pages when they were made, copyright and changelog, and
# nothing else; the installed CLI runs from there. The technician's guide, when it was built, with
# exactly the pictures it shows.
#   install_prefix_test.sh BUILD_DIR VERSION GUI(0|1) MAN(0|1) GUIDE(0|1)
set -uo pipefail
build=$1 version=$2 gui=$3 man=${4:-0} guide=${5:-0}
fail=0
bad() { echo "FAIL: $*"; fail=1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix
cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1 || { cat "$tmp/install.log"; bad "cmake --install failed"; exit 1; }

expected=(bin/zentrel-cli bin/zentrel-sim lib/udev/rules.d/70-zentrel-tracker.rules
          share/doc/zentrel-tool/copyright share/doc/zentrel-tool/changelog.gz
          share/bash-completion/completions/zentrel-cli)
sizes=(16 22 24 32 48 64 128 256 512)
programs=(zentrel-cli zentrel-sim)
if [ "$gui" = 1 ]; then
  expected+=(bin/zentrel-tool share/applications/zentrel-tool.desktop)
  for s in "${sizes[@]}"; do expected+=("share/icons/hicolor/${s}x$s/apps/zentrel-tool.png"); done
  programs+=(zentrel-tool)
fi
if [ "$man" = 1 ]; then
  for p in "${programs[@]}"; do expected+=("share/man/man1/$p.1.gz"); done
fi
if [ "$guide" = 1 ]; then
  page=share/doc/zentrel-tool/guide/index.html
  expected+=("$page")
  for img in $(grep -o 'src="images/[^"]*"' "$prefix/$page" 2>/dev/null | sed 's/^src="//; s/"$//'); do
    expected+=("share/doc/zentrel-tool/guide/$img")
  done
fi
for f in "${expected[@]}"; do [ -f "$prefix/$f" ] || bad "not installed: $f"; done
# Nothing beyond the list: no test programs, static libraries or headers in the prefix.
(cd "$prefix" && find . -type f | sed 's|^\./||' | LC_ALL=C sort) > "$tmp/found"
printf '%s\n' "${expected[@]}" | LC_ALL=C sort > "$tmp/expected"
extra=$(LC_ALL=C comm -23 "$tmp/found" "$tmp/expected")
[ -z "$extra" ] || bad "installed but not expected: $extra"

for p in zentrel-cli zentrel-sim; do [ -x "$prefix/bin/$p" ] || bad "bin/$p is not executable"; done
# The manual pages: the CLI's (made from its commands' pages) lists its commands and exit status.
if [ "$man" = 1 ]; then
  page=$(gzip -dc "$prefix/share/man/man1/zentrel-cli.1.gz")
  for want in '.SH NAME' 'zentrel-cli \-' 'change\-password' 'EXIT STATUS' 'E123456' 'Датчик не найден'; do
    [[ "$page" == *"$want"* ]] || bad "the zentrel-cli manual page lacks '$want'"
  done
  # groff names every request it does not know and every line it cannot set.
  if command -v groff >/dev/null 2>&1; then
    warnings=$(printf '%s\n' "$page" | groff -man -ww -z -K utf8 -T utf8 2>&1)
    [ -z "$warnings" ] || bad "the zentrel-cli manual page has groff warnings: $warnings"
  fi
fi
# The completion as bash loads it: Tab after "zentrel-cli fu".
completion=$prefix/share/bash-completion/completions/zentrel-cli
reply=$(bash --norc -c 'source "$1" && COMP_LINE="zentrel-cli fu" && COMP_POINT=14 && _zentrel_cli && echo "${COMPREPLY[*]}"' \
        _ "$completion" 2>&1)
[ "$reply" = fuel-report ] || bad "the installed completion offers '$reply' after 'zentrel-cli fu'"
mode=$(stat -c %a "$prefix/lib/udev/rules.d/70-zentrel-tracker.rules")
[ "$mode" = 644 ] || bad "the udev rule has mode $mode, not 644"

# The installed CLI works from the prefix, with a private data folder.
out=$("$prefix/bin/zentrel-cli" --version) || bad "zentrel-cli --version failed"
[ "$out" = "zentrel-cli $version" ] || bad "zentrel-cli --version printed '$out'"
mkdir "$tmp/data"
if ZENTREL_DATA_DIR=$tmp/data "$prefix/bin/zentrel-cli" --demo --json read >"$tmp/read.json" 2>"$tmp/read.err"; then
  grep -q '"tracker"' "$tmp/read.json" || bad "demo read printed no tracker: $(cat "$tmp/read.json")"
  # The demo sensor is E100234: its serial number comes back among the values read.
  grep -q '"name":"SE","type":1,"text":"100234"' "$tmp/read.json" || bad "demo read printed no sensor serial number: $(cat "$tmp/read.json")"
  [ -f "$tmp/data/zentrel_tool_setup.ini" ] || bad "demo read kept its settings outside ZENTREL_DATA_DIR"
else
  bad "zentrel-cli --demo read failed: $(cat "$tmp/read.err")"
fi

if [ "$gui" = 1 ]; then
  desktop=$prefix/share/applications/zentrel-tool.desktop
  if command -v desktop-file-validate >/dev/null 2>&1; then
    desktop-file-validate "$desktop" || bad "desktop-file-validate rejects the desktop entry"
  fi
  head -n1 "$desktop" | grep -qx '\[Desktop Entry\]' || bad "the desktop entry does not start with [Desktop Entry]"
  for key in Type=Application Name=ZentrelTool Exec=zentrel-tool Icon=zentrel-tool Terminal=false; do
    grep -qx "$key" "$desktop" || bad "the desktop entry lacks $key"
  done
  # Its Exec and Icon name what was installed.
  [ -x "$prefix/bin/$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")" ] || bad "Exec names no installed program"
  # Each icon is a PNG of its directory's size (width and height from the IHDR chunk).
  for s in "${sizes[@]}"; do
    png=$prefix/share/icons/hicolor/${s}x$s/apps/zentrel-tool.png
    [ -f "$png" ] || continue
    [ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || bad "$png is not a PNG"
    wh=$(od -An -j16 -N8 -tu1 "$png" | awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
    [ "$wh" = "$s $s" ] || bad "$png is $wh, not $s x $s"
  done
fi
exit $fail
