#!/usr/bin/env bash
# zentrel-cli.exe end to end under Wine: against the Linux zentrel-sim on a pseudo-terminal that a
# COM port of the Wine prefix points to, against zentrel-sim's configuration server on 127.0.0.1,
# and with the built-in demo.
# Usage: cli_wine_e2e.sh CLI_EXE SIM WINE   (WINEPREFIX set and initialised)
set -uo pipefail
cli=$(realpath "$1") sim=$(realpath "$2") wine=$3
com=${ZENTREL_WINE_COM:-7}  # Wine relinks the low COM numbers to devices it finds at start
work=$(mktemp -d)
failures=0
sim_pid=

cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
  rm -f "$WINEPREFIX/dosdevices/com$com"
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Runs the CLI with output into files and waits for the program's exit: Wine lends its own
# long-lived processes the program's pipes, so end-of-file on a pipe would come much later.
# Sets rc, out and err.
run_cli() {
  "$wine" "$cli" --data-dir 'Z:'"${work//\//\\}"'\data' --sensor E123456 --timeout 120 "$@" \
    >"$work/out" 2>"$work/err" </dev/null
  rc=$?
  out=$(tr -d '\0' <"$work/out")
  err=$(tr -d '\0' <"$work/err")
}

expect_rc() {  # expected, case name
  [ "$rc" -eq "$1" ] || fail "$2: exit code $rc, expected $1; stderr: $err"
}

expect_in() {  # text, haystack name, haystack, case name
  case "$3" in *"$1"*) ;; *) fail "$4: \"$1\" not in $2: $3" ;; esac
}

start_sim() {  # serial|server, extra arguments
  local mode=$1
  shift
  stop_sim
  local args=(--sensor E123456 --tracker-id 12345 --tracker-password 1111 --log-blocks 48 "$@")
  if [ "$mode" = serial ]; then
    "$sim" serial --link "$WINEPREFIX/dosdevices/com$com" "${args[@]}" >"$work/sim" 2>&1 &
  else
    "$sim" server --listen 127.0.0.1:0 "${args[@]}" >"$work/sim" 2>&1 &
  fi
  sim_pid=$!
  # A minute: on a loaded machine with Wine beside it the simulator may take a while to start.
  for _ in $(seq 600); do
    grep -q -e '^Serial port: ' -e '^Configuration server: ' "$work/sim" && break
    kill -0 "$sim_pid" 2>/dev/null || break
    sleep 0.1
  done
  grep -q -e '^Serial port: ' -e '^Configuration server: ' "$work/sim" ||
    fail "zentrel-sim $mode did not start: $(cat "$work/sim")"
  server=$(sed -n 's/^Configuration server: \([^ ]*\).*/\1/p' "$work/sim")
}

stop_sim() {
  if [ -n "$sim_pid" ]; then
    kill "$sim_pid" 2>/dev/null
    wait "$sim_pid" 2>/dev/null
    sim_pid=
  fi
}

mkdir -p "$work/data"
serial=(--port "COM$com")

echo "== demo read"
run_cli --demo read
expect_rc 0 "demo read"
expect_in "Значение уровня" stdout "$out" "demo read"

echo "== serial: read"
start_sim serial
run_cli "${serial[@]}" read --json
expect_rc 0 "serial read"
expect_in '"name":"UT"' stdout "$out" "serial read"
expect_in "Ожидание действий пользователя" stderr "$err" "serial read"
case "$out" in *1111*) fail "serial read: the tracker password was printed" ;; esac

echo "== serial: the device path form of the port"
run_cli --port '\\.\COM'"$com" read
expect_rc 0 "serial read by device path"
expect_in "UT " stdout "$out" "serial read by device path"

echo "== serial: table"
run_cli "${serial[@]}" table
expect_rc 0 "serial table"
expect_in "   50  " stdout "$out" "serial table"

echo "== serial: set-mode"
run_cli "${serial[@]}" set-mode --algorithm 1 --range 0 --smoothing 3 --thermal 1 --json
expect_rc 0 "serial set-mode"
expect_in '"name":"WM","type":1,"text":"387"' stdout "$out" "serial set-mode"

echo "== serial: log with both files"
run_cli "${serial[@]}" --log-level 2 log --hours 24 --output 'Z:'"${work//\//\\}"'\log.txt' \
  --raw 'Z:'"${work//\//\\}"'\log_raw.txt' --json
expect_rc 0 "serial log"
expect_in '"validity":4' stdout "$out" "serial log"
expect_in '"blocks":24' stdout "$out" "serial log"
[ -s "$work/log.txt" ] || fail "serial log: no measurements file"
[ -s "$work/log_raw.txt" ] || fail "serial log: no raw file"
ls "$work"/data/Logs/*/*.txt >/dev/null 2>&1 || fail "serial log: no communication log"
# The communication log is UTF-16LE without a byte-order mark; its first line says "Start".
logs=("$work"/data/Logs/*/*.txt)
first_log=${logs[0]}
[ "$(head -c 2 "$first_log" | od -An -tx1 | tr -d ' ')" != "fffe" ] ||
  fail "serial log: the communication log starts with a byte-order mark"
# Read whole before matching: under pipefail a reader that stops early (head, grep -q) fails the
# pipeline by the writer's broken pipe whenever the writer has more to say.
log_text=$(iconv -f UTF-16LE -t UTF-8 "$first_log" 2>/dev/null)
case "${log_text%%$'\n'*}" in *Start*) ;; *)
  fail "serial log: the communication log is not UTF-16LE text starting with \"Start\"" ;; esac

echo "== serial: the port vanishes during a download"
start_sim serial --realistic
"$wine" "$cli" --data-dir 'Z:'"${work//\//\\}"'\data' --sensor E123456 --timeout 120 "${serial[@]}" \
  log --hours 48 --output 'Z:'"${work//\//\\}"'\cut.txt' >"$work/out" 2>"$work/err" </dev/null &
cli_pid=$!
cli_started=$SECONDS
# Pull the port once the sensor's log is arriving, however long the CLI took to get there.
downloading=
for _ in $(seq 1200); do
  # Not "tr | grep -q": Wine's long-lived processes may still write to an earlier run's stderr
  # file, leaving text past a hole of zeros, and tr's write after grep has gone fails the pipeline.
  case "$(tr -d '\0' <"$work/err")" in *"Ожидание лога датчика... ("*) downloading=1 && break ;; esac
  kill -0 "$cli_pid" 2>/dev/null || break
  sleep 0.25
done
[ -n "$downloading" ] || fail "unplug: no download status in $((SECONDS - cli_started)) s before the port went" \
  "(the CLI $(kill -0 "$cli_pid" 2>/dev/null && echo 'still ran' || echo 'had ended')): $(tr -d '\0' <"$work/err")"
stop_sim
started=$SECONDS
wait "$cli_pid"
rc=$?
err=$(tr -d '\0' <"$work/err")
echo "unplug: the CLI ended $((SECONDS - started)) s after the port went, exit code $rc"
[ $((SECONDS - started)) -lt 60 ] || fail "unplug: the CLI took $((SECONDS - started)) s to end"
[ "$rc" -ne 0 ] || fail "unplug: exit code 0 after the port went away"

echo "== serial: a port that is not there"
run_cli --port COM$((com + 40)) read
[ "$rc" -ne 0 ] || fail "missing port: exit code 0"
expect_in "устройство не найдено" stderr "$err" "missing port"

echo "== server: read and log"
start_sim server
[ -n "$server" ] || fail "server: zentrel-sim printed no address"
server_args=(--server "$server" --tracker-id 12345 --tracker-password 1111)
run_cli "${server_args[@]}" read --json
expect_rc 0 "server read"
expect_in '"name":"UT"' stdout "$out" "server read"
run_cli "${server_args[@]}" log --hours 24 --output 'Z:'"${work//\//\\}"'\srv.txt' \
  --raw 'Z:'"${work//\//\\}"'\srv_raw.txt' --json
expect_rc 0 "server log"
expect_in '"blocks":24' stdout "$out" "server log"
stop_sim

echo "== fleet: a Cyrillic jobs file, output folder and current folder"
stop_sim
"$sim" server --listen 127.0.0.1:0 --fleet 2 --tracker-id 300000 --tracker-password 'k{id}' \
  --fleet-jobs "$work/fleet-jobs.csv" >"$work/sim" 2>&1 &
sim_pid=$!
for _ in $(seq 100); do
  grep -q '^Configuration server: ' "$work/sim" && break
  sleep 0.1
done
server=$(sed -n 's/^Configuration server: \([^ ]*\).*/\1/p' "$work/sim")
folder="$work/папка техника"
mkdir -p "$folder"
cp "$work/fleet-jobs.csv" "$folder/работы.csv"
chmod 600 "$folder/работы.csv"
# Wine takes Unix file names and the command line as UTF-8 text in a UTF-8 locale.
(cd "$folder" && LC_ALL=C.UTF-8 "$wine" "$cli" --data-dir 'Z:'"${work//\//\\}"'\data' --server "$server" \
  fleet работы.csv --out отчёт --parallel 2 read >"$work/out" 2>"$work/err" </dev/null)
rc=$?
err=$(tr -d '\0' <"$work/err")
expect_rc 0 "Cyrillic fleet"
summary="$folder/отчёт/summary.csv"
[ -s "$summary" ] || fail "Cyrillic fleet: no summary.csv in the folder отчёт"
[ "$(grep -c ',done,' "$summary" 2>/dev/null)" = 2 ] || fail "Cyrillic fleet: not both jobs done: $(cat "$summary" 2>/dev/null)"
for job in 300000-E300000 300001-E300001; do
  [ -s "$folder/отчёт/$job/output.json" ] || fail "Cyrillic fleet: no output.json of $job"
done
case "$err" in *"others can read"*) fail "Cyrillic fleet: a warning about a jobs file only its owner reads: $err" ;; esac

echo "== fleet: a jobs file everyone may read is warned about"
chmod 644 "$folder/работы.csv"  # Wine shows the bits for others as an entry for Everyone
(cd "$folder" && LC_ALL=C.UTF-8 "$wine" "$cli" --data-dir 'Z:'"${work//\//\\}"'\data' --server "$server" \
  fleet работы.csv --out отчёт2 read >"$work/out" 2>"$work/err" </dev/null)
rc=$?
err=$(tr -d '\0' <"$work/err")
expect_rc 0 "jobs file readable by everyone"
expect_in "others can read it (Everyone)" stderr "$err" "jobs file readable by everyone"
stop_sim

echo "== fleet: links planted in a shared output folder are not followed"
# Planted from the Linux side, as another user of a shared folder would: Wine shows a symbolic link
# to a folder as a reparse point, and one to a file as the file itself.
start_sim server
planted="$work/planted" elsewhere="$work/elsewhere"
mkdir -p "$planted/12345-E123456" "$elsewhere"
printf 'tracker_id,tracker_password,sensor_id\n12345,1111,E123456\n99999,1111,E123457\n' >"$work/planted.csv"
chmod 600 "$work/planted.csv"
printf 'keep me' >"$work/victim.txt"
ln -s "$work/victim.txt" "$planted/12345-E123456/output.json.part"
ln -s "$elsewhere" "$planted/99999-E123457"
"$wine" "$cli" --data-dir 'Z:'"${work//\//\\}"'\data' --server "$server" fleet 'Z:'"${work//\//\\}"'\planted.csv' \
  --out 'Z:'"${planted//\//\\}" --attempts 1 --online-wait 5 read >"$work/out" 2>"$work/err" </dev/null
rc=$?
err=$(tr -d '\0' <"$work/err")
expect_rc 1 "planted links"
[ "$(cat "$work/victim.txt")" = "keep me" ] || fail "planted links: the file behind a planted output link was written"
[ -s "$planted/12345-E123456/output.json" ] || fail "planted links: the job with a planted output link has no output.json"
[ -z "$(ls -A "$elsewhere")" ] || fail "planted links: files written through a planted folder link: $(ls -A "$elsewhere")"
summary=$(cat "$planted/summary.csv" 2>/dev/null)
expect_in "12345,E123456,done" summary.csv "$summary" "planted links"
expect_in "is a symbolic link or junction" summary.csv "$summary" "planted links"
stop_sim

echo "== server: nobody listening"
run_cli --server 127.0.0.1:1 --tracker-id 12345 --tracker-password 1111 --timeout 10 read
[ "$rc" -ne 0 ] || fail "refused server: exit code 0"

if [ "$failures" -ne 0 ]; then
  echo "cli_wine_e2e: $failures failure(s)" >&2
  exit 1
fi
echo "cli_wine_e2e: all passed"
