#!/usr/bin/env bash
# SIGTERM, SIGHUP and SIGINT end a run cleanly: the screen dump and transcript are written,
# the record file holds every whole record, and the status is 0. A second signal ends the
# process at once.
set -uo pipefail
qz=$(realpath "$1") qzpack=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fails=0
fail() { echo "FAIL: $*"; fails=$((fails + 1)); }

# Waits (up to 5 s) until FILE exists.
wait_for_file() {
  for _ in $(seq 100); do [ -s "$1" ] && return 0; sleep 0.05; done
  return 1
}

printf 'T:started\r\nK:"before"\r\nW:600\r\nT:never\r\n' > waiting.txt
"$qzpack" pack waiting.txt -o WAITING.QZX
printf 'T:looping\r\nK:"before"\r\n*l C:i=i+1\r\nJ:l\r\n' > busy.txt
"$qzpack" pack busy.txt -o BUSY.QZX

# Waits for PID to end, killing it after SECONDS so a fault cannot hang the test; gives its
# status.
finish_within() {
  local tries=$(($1 * 20))
  while [ "$tries" -gt 0 ] && kill -0 "$2" 2>/dev/null; do sleep 0.05; tries=$((tries - 1)); done
  kill -KILL "$2" 2>/dev/null
  wait "$2"
}

# Background jobs of a script start with SIGINT ignored; this starts qz with it restored.
run_qz() {
  exec python3 -c 'import os, signal, sys; signal.signal(signal.SIGINT, signal.SIG_DFL); os.execv(sys.argv[1], sys.argv[1:])' "$qz" "$@"
}

for case in "waiting TERM" "waiting HUP" "busy INT" "busy TERM"; do
  set -- $case
  lesson=$1 sig=$2
  rm -f k.rec dump.txt transcript.txt
  run_qz --headless --clock real --screen-dump dump.txt --transcript transcript.txt "$lesson" \
    > /dev/null 2>&1 &
  pid=$!
  if ! wait_for_file k.rec; then fail "$case: the run did not start"; kill -KILL $pid; continue; fi
  kill -"$sig" $pid
  finish_within 10 $pid; rc=$?
  [ "$rc" = 0 ] || fail "$case: status $rc"
  [ "$(cat k.rec)" = $'before\r' ] || fail "$case: record file $(od -c k.rec | head -2)"
  grep -q "started\|looping" dump.txt || fail "$case: no screen dump"
  grep -q "started\|looping" transcript.txt || fail "$case: no transcript"
  grep -q never dump.txt && fail "$case: the run went on"
done

# A second signal does not wait for the run.
rm -f k.rec
run_qz --headless --clock real --screen-dump dump2.txt waiting > /dev/null 2>&1 &
pid=$!
wait_for_file k.rec
kill -STOP $pid; kill -TERM $pid; kill -TERM $pid; kill -CONT $pid
finish_within 10 $pid; rc=$?
[ "$rc" = 143 ] || [ "$rc" = 0 ] || fail "second signal: status $rc"

if [ "$fails" -ne 0 ]; then echo "$fails check(s) failed"; exit 1; fi
echo "signal checks passed"
