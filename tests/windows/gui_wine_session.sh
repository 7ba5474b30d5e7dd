#!/usr/bin/env bash
# zentrel-tool.exe driven through its real windows under Wine on a real X server: an Xvfb display
# of its own with a window manager (openbox), a private Wine prefix with the X11 graphics driver,
# and gui_driver.exe doing what a technician does (or taking the screenshot set). Everything it
# starts is stopped again, whatever happens.
# Usage: gui_wine_session.sh BUILD_DIR WINE session
#        gui_wine_session.sh BUILD_DIR WINE screenshots OUT_DIR
#        gui_wine_session.sh BUILD_DIR WINE suite TEST_EXE   (a test suite of windows, on the display;
#                                                           a test it skips fails the run)
# ZENTREL_GUI_DISPLAY=N uses display :N instead of the first free one (and the X server already
# there, if any).
set -uo pipefail
build=$(realpath "$1") wine=$2 mode=$3
driver="$build/tests/windows/gui_driver/gui_driver.exe"
tool="$build/apps/zentrel-tool/zentrel-tool.exe"
[ -f "$tool" ] || [ ! -f "$build/apps/zentrel-tool/win32/zentrel-tool.exe" ] || tool="$build/apps/zentrel-tool/win32/zentrel-tool.exe"
cli="$build/apps/zentrel-cli/zentrel-cli.exe"
# A tree without the Windows GUI has nothing to drive; once the GUI is a target, it must be built.
if [ "$mode" = session ] && [ ! -f "$tool" ] &&
  ! cmake --build "$build" --target help 2>/dev/null | grep -q ' zentrel-tool$'; then
  echo "gui_wine_session: skipped, this build has no zentrel-tool.exe target"
  exit 0
fi
if [ "$mode" = suite ]; then
  suite=$(realpath "$4")
  [ -f "$suite" ] || { echo "gui_wine_session: $suite is not built" >&2; exit 1; }
else
  for exe in "$driver" "$tool"; do
    [ -f "$exe" ] || { echo "gui_wine_session: $exe is not built" >&2; exit 1; }
  done
fi

work=$(mktemp -d)
xvfb_pid= wm_pid=
export WINEPREFIX="$build/wineprefix-gui" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

cleanup() {
  "${wine%64}server" -k 2>/dev/null || wineserver -k 2>/dev/null || true
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

windows_path() { echo 'Z:'"${1//\//\\}"; }

# A technician's Windows speaks Russian, and so do the system's own dialogs (the save dialog):
# Wine takes its locale from the Unix one, which must exist.
if ! locale -a 2>/dev/null | grep -qix 'ru_RU.utf8'; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo localedef -i ru_RU -f UTF-8 ru_RU.UTF-8 ||
    echo "gui_wine_session: no ru_RU.UTF-8 locale; the system's dialogs stay in English" >&2
fi
export LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8

# The display: Xvfb picks a free number itself unless one is given.
if [ -n "${ZENTREL_GUI_DISPLAY:-}" ]; then
  Xvfb ":$ZENTREL_GUI_DISPLAY" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  display=$ZENTREL_GUI_DISPLAY
  sleep 1
  if ! kill -0 "$xvfb_pid" 2>/dev/null; then
    echo "gui_wine_session: an X server already runs on :$display; using it" >&2
    xvfb_pid=
  fi
else
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  display=$(head -1 "$work/display" 2>/dev/null)
fi
export DISPLAY=":$display"
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
xdpyinfo >/dev/null 2>&1 || { echo "gui_wine_session: Xvfb did not start on $DISPLAY" >&2; cat "$work/xvfb.log" >&2; exit 1; }
openbox >"$work/openbox.log" 2>&1 &
wm_pid=$!
echo "gui_wine_session: display $DISPLAY, Wine prefix $WINEPREFIX"

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "Creating the Wine prefix $WINEPREFIX" >&2
  "$wine" wineboot -i >/dev/null 2>&1
fi
"$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d x11 /f >/dev/null 2>&1

mkdir -p "$work/data"
case "$mode" in
  session)
    "$wine" "$driver" session "$(windows_path "$tool")" "$(windows_path "$work/data")" </dev/null
    rc=$?
    ;;
  screenshots)
    out=$(realpath -m "$4")
    mkdir -p "$out"
    [ -f "$cli" ] || { echo "gui_wine_session: $cli is not built" >&2; exit 1; }
    # The log window shows a saved 30-day log, made by the CLI's demo.
    "$wine" "$cli" --data-dir "$(windows_path "$work/data")" --demo --sensor E123456 log --days 30 \
      --output "$(windows_path "$work/log30.txt")" >"$work/cli.out" 2>&1 </dev/null ||
      { echo "gui_wine_session: the 30-day log could not be made" >&2; cat "$work/cli.out" >&2; exit 1; }
    "$wine" "$driver" screenshots "$(windows_path "$tool")" "$(windows_path "$work/data")" \
      "$(windows_path "$out")" "$(windows_path "$work/log30.txt")" </dev/null
    rc=$?
    ;;
  suite)
    # Under the null driver these tests skip what needs a display; here every one must run.
    (cd "$(dirname "$suite")" && "$wine" "$suite" </dev/null) >"$work/suite.out" 2>&1
    rc=$?
    grep -E '^\[  (PASSED|FAILED|SKIPPED) ' "$work/suite.out"
    if grep -q '^\[  SKIPPED \]' "$work/suite.out"; then
      echo "gui_wine_session: $(basename "$suite") skipped tests on a real display" >&2
      rc=1
    fi
    ((rc == 0)) || tail -n 80 "$work/suite.out"
    ;;
  *)
    echo "gui_wine_session: unknown mode $mode" >&2
    exit 2
    ;;
esac
exit "$rc"
