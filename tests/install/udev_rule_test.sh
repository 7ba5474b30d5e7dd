#!/usr/bin/env bash
# The tracker's udev rule: valid for udev (udevadm verify where udevadm has it, our own syntax
# check always), in a file that sorts before 73-seat-late.rules so "uaccess" takes effect, and
# saying what it must: the tracker's tty, access for the logged-in user, hands off for
# ModemManager.
#   udev_rule_test.sh RULES_FILE
set -uo pipefail
rules=$1
here=$(dirname "$0")
check="$here/check_udev_rules.sh"
fail=0
bad() { echo "FAIL: $*"; fail=1; }

if command -v udevadm >/dev/null 2>&1 && udevadm verify --help >/dev/null 2>&1; then
  udevadm verify --resolve-names=never "$rules" || bad "udevadm verify rejects $rules"
else
  echo "udevadm verify not available here; our own syntax check only"
fi
bash "$check" "$rules" || bad "syntax check rejects $rules"

# The syntax check must catch what it is there for: each of these lines alone is rejected.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
i=0
while IFS= read -r wrong; do
  i=$((i + 1))
  printf '%s\n' "$wrong" > "$tmp/wrong$i.rules"
  if bash "$check" "$tmp/wrong$i.rules" >/dev/null; then bad "syntax check accepts: $wrong"; fi
done <<'WRONG'
SUBSYSTEM=="tty", ATTRS{idVendor}="0483", TAG+="uaccess"
SUBSYSTEM="tty", TAG+="uaccess"
SUBSYSTEM=="tty" TAG+="uaccess"
SUBSYSTEM=="tty", TAG+=uaccess
SUBSYSTEM=="tty", ATRS{idVendor}=="0483", TAG+="uaccess"
SUBSYSTEM=="tty", ENV=="1"
SUBSYSTEM=="tty", MODE=="0660"
SUBSYSTEM=="tty", GOTO="nowhere"
SUBSYSTEM=="tty", KERNEL{x}=="ttyACM*"
WRONG
printf '%s\n' '# a comment' '' 'ACTION!="add|change", GOTO="end"' \
  'SUBSYSTEM=="tty", ATTRS{idVendor}=="0483", MODE="0660", ENV{A}="1", TAG-="x"' 'LABEL="end"' > "$tmp/right.rules"
bash "$check" "$tmp/right.rules" || bad "syntax check rejects a valid file"

# Rules run in file-name order (C locale): uaccess is acted on in 73-seat-late.rules.
name=$(basename "$rules")
first=$(printf '%s\n' "$name" 73-seat-late.rules | LC_ALL=C sort | head -n1)
[ "$first" = "$name" ] && [ "$name" != 73-seat-late.rules ] || bad "$name does not sort before 73-seat-late.rules"

# What the rule says, on the one line that matches the tracker.
line=$(grep -v '^[[:space:]]*#' "$rules" | grep 'idVendor')
[ "$(printf '%s\n' "$line" | grep -c .)" = 1 ] || bad "expected one rule line for the tracker"
for want in 'SUBSYSTEM=="tty"' 'ATTRS{idVendor}=="0483"' 'ATTRS{idProduct}=="5740"' 'TAG+="uaccess"' \
            'ENV{ID_MM_DEVICE_IGNORE}="1"' 'ENV{ID_MM_PORT_IGNORE}="1"'; do
  [[ "$line" == *"$want"* ]] || bad "the tracker rule lacks $want"
done
# World-writable ports would be unsafe; the rule grants access per user instead.
if grep -Eq 'MODE="?0?[0-7]{2}[2367]' "$rules"; then bad "the rule makes the port world-writable"; fi

exit $fail
