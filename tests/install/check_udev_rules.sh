#!/usr/bin/env bash
# Syntax check of a udev rules file, for systems whose udevadm has no "verify": every line is
# blank, a comment, or comma-separated KEY[{attr}]OP"value" pairs with keys udev knows, match
# keys compared (== !=), assignment keys assigned (= += -= :=), GOTO and LABEL assigned with =.
# Prints every fault as FILE:LINE: text; exit 1 when there was one.
#   check_udev_rules.sh FILE...
set -uo pipefail

match_only=" ACTION DEVPATH KERNEL KERNELS SUBSYSTEM SUBSYSTEMS DRIVER DRIVERS ATTRS TAGS TEST PROGRAM RESULT CONST "
assign_only=" OWNER GROUP MODE SECLABEL RUN LABEL GOTO IMPORT OPTIONS "
either=" NAME SYMLINK ATTR SYSCTL ENV TAG "
needs_attr=" ATTR ATTRS SYSCTL ENV SECLABEL CONST "
may_attr=" TEST IMPORT RUN "

faults=0
fault() { echo "$1:$2: $3"; faults=$((faults + 1)); }

for file in "$@"; do
  if [ ! -r "$file" ]; then fault "$file" 0 "cannot read"; continue; fi
  n=0
  labels=" " gotos=()
  while IFS= read -r line || [ -n "$line" ]; do
    n=$((n + 1))
    [[ "$line" =~ ^[[:space:]]*(#.*)?$ ]] && continue
    if [[ "$line" == *\\ ]]; then fault "$file" $n "continued lines are not used here"; continue; fi
    rest=$line
    pairs=0
    while :; do
      rest="${rest#"${rest%%[![:space:]]*}"}"  # leading blanks
      [ -z "$rest" ] && break
      if (( pairs > 0 )); then
        if [[ "$rest" != ,* ]]; then fault "$file" $n "pairs must be separated by commas: $rest"; break; fi
        rest="${rest#,}"
        rest="${rest#"${rest%%[![:space:]]*}"}"
      fi
      if ! [[ "$rest" =~ ^([A-Z_]+)(\{([^}]*)\})?[[:space:]]*(==|!=|\+=|-=|:=|=)[[:space:]]*\"([^\"\\]*(\\.[^\"\\]*)*)\"(.*)$ ]]; then
        fault "$file" $n "not a KEY{..}OP\"value\" pair: $rest"
        break
      fi
      key=${BASH_REMATCH[1]} brace=${BASH_REMATCH[2]} attr=${BASH_REMATCH[3]} op=${BASH_REMATCH[4]}
      value=${BASH_REMATCH[5]} rest=${BASH_REMATCH[7]}
      pairs=$((pairs + 1))
      if [[ "$match_only" == *" $key "* ]]; then
        [[ "$op" == "==" || "$op" == "!=" ]] || fault "$file" $n "$key is a match key: == or !=, not $op"
      elif [[ "$assign_only" == *" $key "* ]]; then
        [[ "$op" != "==" && "$op" != "!=" ]] || fault "$file" $n "$key is an assignment key: not $op"
      elif [[ "$either" != *" $key "* ]]; then
        fault "$file" $n "unknown key $key"
        continue
      fi
      if [[ "$needs_attr" == *" $key "* ]]; then
        [[ -n "$brace" && -n "$attr" ]] || fault "$file" $n "$key needs {name}"
      elif [[ -n "$brace" && "$may_attr" != *" $key "* ]]; then
        fault "$file" $n "$key takes no {name}"
      fi
      if [[ "$key" == LABEL || "$key" == GOTO ]]; then
        [[ "$op" == "=" ]] || fault "$file" $n "$key is set with =, not $op"
        [ "$key" = LABEL ] && labels+="$value "
        [ "$key" = GOTO ] && gotos+=("$n:$value")
      fi
      if [[ "$key" == MODE && "$op" != "-=" && ! "$value" =~ ^0?[0-7]{3}$ ]]; then
        fault "$file" $n "MODE must be octal: $value"
      fi
    done
  done < "$file"
  for g in "${gotos[@]}"; do
    [[ "$labels" == *" ${g#*:} "* ]] || fault "$file" "${g%%:*}" "GOTO to a missing LABEL ${g#*:}"
  done
done
exit $((faults > 0))
