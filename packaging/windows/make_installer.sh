#!/usr/bin/env bash
# Makes the Windows installer from a staged folder (what scripts/package-windows stages): writes
# the list of what the uninstaller removes, file by file and deepest folders first, so it takes
# away exactly what was installed, then runs makensis on zentrel-tool.nsi.
# Usage: make_installer.sh STAGE_DIR VERSION SETUP_EXE
set -euo pipefail
if [ $# -ne 3 ]; then
  echo "usage: make_installer.sh STAGE_DIR VERSION SETUP_EXE" >&2
  exit 2
fi
stage=$(realpath "$1") version=$2 setup=$(realpath -m "$3")
here=$(cd "$(dirname "$0")" && pwd)
list=$(mktemp --suffix=.nsh)
trap 'rm -f "$list"' EXIT

odd=$(cd "$stage" && find . -name '*[$"`]*')
if [ -n "$odd" ]; then
  echo "make_installer.sh: a staged name holds a character the installer script would read as its own: $odd" >&2
  exit 1
fi
(
  cd "$stage"
  find . -type f | sort | sed 's|^\./||; s|/|\\|g; s|.*|  Delete "$INSTDIR\\&"|'
  find . -mindepth 1 -type d | sort -r | sed 's|^\./||; s|/|\\|g; s|.*|  RMDir "$INSTDIR\\&"|'
) >"$list"

rm -f "$setup"
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DSTAGE="$stage" -DUNINSTALL_LIST="$list" \
  -DOUTFILE="$setup" "$here/zentrel-tool.nsi" >&2
