#!/usr/bin/env bash
# The Windows installer under Wine, in a fresh prefix: a silent install, then what it put where
# (the files under Program Files against the staged package, the all-users Start-menu links, the
# Uninstall registry key), the installed zentrel-cli.exe run from there with its settings and log
# in the user's folders, an earlier version installed over it and this one over that (nothing of
# the earlier one may stay), then the silent uninstall the way
# Apps & features runs it (QuietUninstallString) and what it must take away and leave behind.
# Prints how long each step took.
# Usage: installer_wine_test.sh BUILD_DIR WINE   (after scripts/package-windows)
set -uo pipefail
build=$(realpath "$1") wine=$2
here=$(cd "$(dirname "$0")" && pwd)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
setup="$build/ZentrelTool-$version-setup.exe"
stage="$build/package/ZentrelTool-$version-win64"
programs_list="$build/packaging/windows/programs.txt"
failures=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

fatal() {
  echo "FAIL: $*" >&2
  exit 1
}

now() {
  date +%s.%N
}

took() {  # step name, start time
  echo "   $1 took $(echo "$(now) $2" | LC_ALL=C awk '{printf "%.1f", $1 - $2}') s"
}

for file in "$setup" "$stage/zentrel-cli.exe" "$programs_list"; do
  [ -e "$file" ] || fatal "$file is missing: run scripts/package-windows first"
done

export WINEPREFIX="$build/installer-wineprefix" WINEDEBUG=-all
# Wine in Russian, as the technicians' Windows is: its ANSI code page (1251) then holds the Russian
# folder's name where a link keeps it in that code page only. Without that locale the folder's
# links cannot be read back, and that phase is left out, saying so.
if locale -a 2>/dev/null | grep -qix 'ru_RU.utf8'; then
  export LC_ALL=ru_RU.UTF-8
  ansi_code_page=cp1251
else
  export LC_ALL=C.UTF-8
  ansi_code_page=
fi
# winemenubuilder would copy the Start-menu links into this Linux user's desktop menus.
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
unset ZENTREL_DATA_DIR
wineserver=${wine%64}server
[ -x "$wineserver" ] || wineserver=wineserver

wait_for_wine() {
  "$wineserver" -w
}

# A Windows path as the Linux path inside the prefix.
unix_path() {
  "$wine" winepath -u "$1" 2>/dev/null | tr -d '\r'
}

# The .lnk field (read_lnk.py) of a link.
link_field() {  # link file, field
  /usr/bin/python3 "$here/read_lnk.py" "$1" ${ansi_code_page:+"$ansi_code_page"} | sed -n "s/^$2=//p"
}

# The Uninstall key's values as "name=value" lines in $work/values (empty when the key is not
# there), from `reg export`: its file is UTF-16, so a folder named in Russian comes through, which
# the console's code page would not carry. Strings unescaped, DWORDs as decimal numbers.
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\ZentrelTool'
read_uninstall_key() {
  rm -f "$work/key.reg"
  : >"$work/values"
  "$wine" reg export "$uninstall_key" "Z:${work//\//\\}\\key.reg" /y >/dev/null 2>&1 || return 0
  /usr/bin/python3 - "$work/key.reg" >"$work/values" <<'PY'
import re, sys
text = open(sys.argv[1], encoding="utf-16").read()
quoted = r'"((?:[^"\\]|\\.)*)"'
for m in re.finditer("^" + quoted + "=(?:" + quoted + "|dword:([0-9a-f]{8}))$", text, re.M):
    name = re.sub(r"\\(.)", r"\1", m.group(1))
    value = re.sub(r"\\(.)", r"\1", m.group(2)) if m.group(3) is None else str(int(m.group(3), 16))
    print(f"{name}={value}")
PY
}

# One value that read_uninstall_key found ("" when absent).
reg_value() {
  sed -n "s/^$1=//p" "$work/values"
}

# The relative paths of the files below a folder, sorted.
file_list() {
  (cd "$1" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
}

start_all=$(now)
echo "== a fresh Wine prefix"
start=$(now)
rm -rf "$WINEPREFIX"
"$wine" wineboot -i >/dev/null 2>&1
"$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
wait_for_wine
[ -f "$WINEPREFIX/system.reg" ] || fatal "Wine did not create the prefix $WINEPREFIX"
took "creating the prefix" "$start"

# Where the phase at hand installs: the Windows path and the Linux path inside the prefix.
use_install_dir() {
  install_dir=$1
  installed=$(unix_path "$install_dir")
}

program_files=$(unix_path 'C:\Program Files')
use_install_dir 'C:\Program Files\ZentrelTool'
menu="$(unix_path 'C:\ProgramData')/Microsoft/Windows/Start Menu/Programs/ZentrelTool"
appdata="$(unix_path "$("$wine" cmd /c echo %APPDATA% | tr -d '\r')")/ZentrelTool"
localappdata="$(unix_path "$("$wine" cmd /c echo %LOCALAPPDATA% | tr -d '\r')")/ZentrelTool"
if [ -z "$program_files" ] || [ "$appdata" = /ZentrelTool ]; then
  fatal "cannot find the prefix's folders"
fi

# What the installer must have put in place, each time it ran.
check_installed() {  # case name
  local name=$1 expected actual
  [ -d "$installed" ] || { fail "$name: $installed is missing"; return; }
  expected=$( (file_list "$stage"; echo Uninstall.exe) | LC_ALL=C sort)
  actual=$(file_list "$installed")
  if [ "$expected" != "$actual" ]; then
    local missing extra
    missing=$(LC_ALL=C comm -23 <(echo "$expected") <(echo "$actual") | tr '\n' ' ')
    extra=$(LC_ALL=C comm -13 <(echo "$expected") <(echo "$actual") | tr '\n' ' ')
    fail "$name: $install_dir lacks: ${missing:-nothing}; holds beyond the package: ${extra:-nothing}"
  fi
  while read -r file; do
    [ -f "$installed/$file" ] && ! cmp -s "$stage/$file" "$installed/$file" && fail "$name: $file differs from the package's"
  done < <(file_list "$stage")
  local program
  while read -r program; do
    [ -f "$installed/$(basename "$program")" ] || fail "$name: the program $(basename "$program") is not installed"
  done <"$programs_list"
  for file in zentrel-cli.exe README.txt LICENSE.txt zentrel-tool.ico guide/index.html; do
    [ -s "$installed/$file" ] || fail "$name: $file is not installed"
  done
  check_guide "$name"
  check_links "$name"
  check_registry "$name"
}

# The guide F1 opens: its pictures there, and written for Windows.
check_guide() {  # case name
  local page="$installed/guide/index.html" picture text
  for picture in $(grep -o 'src="images/[^"]*"' "$page" 2>/dev/null | sed 's/src="//; s/"$//'); do
    [ -s "$installed/guide/$picture" ] || fail "$1: the guide shows $picture, which is not installed"
  done
  for text in '%APPDATA%\ZentrelTool\zentrel_tool_setup.ini' '%LOCALAPPDATA%\ZentrelTool\Logs' 'меню «Пуск»'; do
    grep -qF "$text" "$page" 2>/dev/null || fail "$1: the guide does not say $text"
  done
  # shellcheck disable=SC2088  # the Linux home as the Linux guide writes it
  for text in '~/.config' '/dev/ttyACM' 'udev' 'sudo '; do
    grep -qF "$text" "$page" 2>/dev/null && fail "$1: the guide speaks of Linux: $text"
  done
}

check_links() {  # case name
  local guide="$menu/Руководство ZentrelTool.lnk" program="$menu/ZentrelTool.lnk"
  if [ -f "$guide" ]; then
    [ "$(link_field "$guide" target)" = "$install_dir\\guide\\index.html" ] ||
      fail "$1: the guide's Start-menu link points to '$(link_field "$guide" target)'"
  else
    fail "$1: no Start-menu link to the guide ($guide)"
  fi
  if grep -q '/zentrel-tool\.exe$' "$programs_list"; then
    if [ -f "$program" ]; then
      [ "$(link_field "$program" target)" = "$install_dir\\zentrel-tool.exe" ] ||
        fail "$1: the program's Start-menu link points to '$(link_field "$program" target)'"
      [ "$(link_field "$program" icon)" = "$install_dir\\zentrel-tool.ico,0" ] ||
        fail "$1: the program's Start-menu link shows the icon '$(link_field "$program" icon)'"
    else
      fail "$1: no Start-menu link to zentrel-tool.exe ($program)"
    fi
  elif [ -e "$program" ]; then
    fail "$1: a Start-menu link to a window program this package does not hold"
  fi
}

check_registry() {  # case name
  local dir=$install_dir value name expected
  read_uninstall_key
  local -A want=(
    [DisplayName]=ZentrelTool [DisplayVersion]=$version [Publisher]=ZentrelTool
    [DisplayIcon]="$dir\\zentrel-tool.ico" [InstallLocation]=$dir
    [UninstallString]="\"$dir\\Uninstall.exe\"" [QuietUninstallString]="\"$dir\\Uninstall.exe\" /S"
    [NoModify]=1 [NoRepair]=1)
  for name in "${!want[@]}"; do
    value=$(reg_value "$name")
    [ "$value" = "${want[$name]}" ] || fail "$1: $uninstall_key\\$name is '$value', expected '${want[$name]}'"
  done
  # Apps & features shows this size; the files' own size in KiB, within a tenth.
  value=$(( $(reg_value EstimatedSize) ))
  expected=$(du -sk --apparent-size "$installed" | cut -f1)
  [ $((value * 10)) -ge $((expected * 9)) ] && [ $((value * 10)) -le $((expected * 11)) ] ||
    fail "$1: EstimatedSize is $value KiB, the installed files take $expected KiB"
}

# Runs the installed CLI with output into files and waits for it (Wine's own long-lived
# processes hold the pipes open). Sets rc and out.
run_installed_cli() {
  "$wine" "$install_dir\\zentrel-cli.exe" "$@" >"$work/out" 2>&1 </dev/null
  rc=$?
  out=$(tr -d '\0\r' <"$work/out")
}

# Runs an installer or uninstaller and waits for every process it started. Sets rc. One that
# shows a window instead of working silently would wait for a click on the null display: after
# three minutes the prefix's processes are ended and the step fails.
run_and_wait() {  # step name, program, arguments
  local name=$1 start
  shift
  start=$(now)
  timeout 180 "$wine" "$@"
  rc=$?
  if ! timeout 180 "$wineserver" -w; then
    "$wineserver" -k
    rc=124
    fail "$name: still running after 180 s (waiting for an answer in a window?)"
  fi
  took "$name" "$start"
}

# The per-user settings and logs with their checksums.
user_data() {
  local dir
  for dir in "$appdata" "$localappdata"; do
    (cd "$dir/.." 2>/dev/null && find ZentrelTool -type f -exec md5sum {} + | sort)
  done
}

echo "== silent install"
run_and_wait installing "$setup" /S
[ "$rc" -eq 0 ] || fatal "the installer ended with exit code $rc"
check_installed "install"

echo "== the installed zentrel-cli.exe"
start=$(now)
before=$(file_list "$installed")
run_installed_cli --demo read
[ "$rc" -eq 0 ] || fail "--demo read: exit code $rc: $out"
case "$out" in *"Значение уровня"*) ;; *) fail "--demo read printed no level: $out" ;; esac
# No tracker on COM9: the run stores its settings and opens its log before it finds that out.
run_installed_cli --port COM9 --sensor E734251 --log-level 1 --timeout 20 read
[ "$rc" -eq 2 ] || fail "read on a missing port: exit code $rc, expected 2: $out"
settings="$appdata/zentrel_tool_setup.ini"
grep -q '^SensID,E734251' "$settings" 2>/dev/null ||
  fail "the settings are not in %APPDATA%\\ZentrelTool ($settings): $(ls -R "$appdata" 2>&1)"
logs=$(find "$localappdata/Logs" -type f 2>/dev/null | wc -l)
[ "$logs" -ge 1 ] || fail "no communication log in %LOCALAPPDATA%\\ZentrelTool\\Logs"
[ "$before" = "$(file_list "$installed")" ] || fail "zentrel-cli.exe wrote into $install_dir"
user_files=$(user_data)
took "running it" "$start"

echo "== over an earlier version"
# The earlier version, made here from this package with one more file, which this one must take
# away when it replaces it.
older="$work/older"
cp -r "$stage" "$older"
cp "$stage/zentrel-tool.ico" "$older/guide/retired.ico"
"$here/../../packaging/windows/make_installer.sh" "$older" 1.0.0 "$work/older-setup.exe" ||
  fatal "could not make the earlier version's installer"
run_and_wait "installing the earlier version over this one" "$work/older-setup.exe" /S
read_uninstall_key
[ "$rc" -eq 0 ] && [ "$(reg_value DisplayVersion)" = 1.0.0 ] && [ -f "$installed/guide/retired.ico" ] ||
  fail "the earlier version did not install (exit code $rc, version '$(reg_value DisplayVersion)')"
run_and_wait "installing this version over the earlier one" "$setup" /S
[ "$rc" -eq 0 ] || fail "installing over the earlier version ended with exit code $rc"
check_installed "over an earlier version"

# Uninstalls the way Apps & features does it quietly, waits, and checks that the program, its
# links and its key are gone.
uninstall_and_check() {  # case name
  local quiet uninstaller args
  read_uninstall_key
  quiet=$(reg_value QuietUninstallString)
  uninstaller=${quiet#\"}
  uninstaller=${uninstaller%%\"*}
  read -ra args <<<"${quiet##*\"}"
  [ -n "$uninstaller" ] || fatal "$1: no QuietUninstallString to uninstall with"
  # Without /S it would show its window and wait on the null display.
  [[ " ${args[*]} " == *" /S "* ]] || fatal "$1: the QuietUninstallString is not silent: $quiet"
  # The uninstaller copies itself to the temporary folder and ends; the copy removes the program.
  run_and_wait uninstalling "$uninstaller" "${args[@]}"
  [ "$rc" -eq 0 ] || fail "$1: the uninstaller ended with exit code $rc"
  [ ! -e "$installed" ] || fail "$1: $install_dir is still there: $(file_list "$installed" | tr '\n' ' ')"
  [ ! -e "$menu" ] || fail "$1: the Start-menu folder is still there: $(ls "$menu" | tr '\n' ' ')"
  "$wine" reg query "$uninstall_key" >/dev/null 2>&1 && fail "$1: the Uninstall key is still there"
}

echo "== silent uninstall (QuietUninstallString)"
uninstall_and_check "uninstall"
after=$(user_data)
[ "$user_files" = "$after" ] ||
  fail "the uninstaller touched the user's settings or logs: before: $user_files; after: $after"

if [ -n "$ansi_code_page" ]; then
  echo "== into a folder named in Russian (/D=)"
  use_install_dir 'C:\Сервис\Зентрель'
  run_and_wait "installing" "$setup" /S "/D=$install_dir"
  [ "$rc" -eq 0 ] || fail "installing into $install_dir ended with exit code $rc"
  check_installed "into $install_dir"
  run_installed_cli --demo read
  [ "$rc" -eq 0 ] || fail "--demo read from $install_dir: exit code $rc: $out"
  uninstall_and_check "uninstall from $install_dir"
else
  echo "== SKIPPED: a folder named in Russian (no ru_RU.UTF-8 locale: localedef -i ru_RU -f UTF-8 ru_RU.UTF-8)"
fi

took "the whole installer test" "$start_all"
if [ "$failures" -ne 0 ]; then
  echo "$failures installer check(s) failed" >&2
  exit 1
fi
echo "installer: all checks passed"
# A failed run leaves the prefix to look into; a passed one frees its 700 MB.
wait_for_wine
rm -rf "$WINEPREFIX"
