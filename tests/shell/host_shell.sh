#!/usr/bin/env bash
# Commands run through the host shell (qz --shell): a stop signal during a long command ends
# the command's whole process group and then the run cleanly, and Ctrl-C typed during a
# command ends the command alone while the run goes on. Neither leaves a process behind.
set -uo pipefail
qz=$(realpath "$1") qzpack=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fails=0
fail() { echo "FAIL: $*"; fails=$((fails + 1)); }

# Waits (up to 5 s) until FILE exists and is not empty.
wait_for_file() {
  for _ in $(seq 100); do [ -s "$1" ] && return 0; sleep 0.05; done
  return 1
}
# Waits for PID to end, killing it after SECONDS so a fault cannot hang the test; gives its
# status.
finish_within() {
  local tries=$(($1 * 20))
  while [ "$tries" -gt 0 ] && kill -0 "$2" 2>/dev/null; do sleep 0.05; tries=$((tries - 1)); done
  kill -KILL "$2" 2>/dev/null
  wait "$2"
}
# The command's process group (its number, written by the command) has no process left.
group_gone() {
  local pgid
  pgid=$(cat "$1")
  for _ in $(seq 40); do kill -0 -- "-$pgid" 2>/dev/null || return 0; sleep 0.05; done
  return 1
}

# The command sleeps in the background and in the foreground, so that both must be ended.
group='read -r _ _ _ _ g _ < /proc/$$/stat; printf %s $g > sh.pid'
printf 'T:started\r\nVX:"%s; sleep 60 & sleep 60"\r\nT:never\r\n' "$group" > long.txt
"$qzpack" pack long.txt -o LONG.QZX

for sig in TERM HUP; do
  rm -f sh.pid dump.txt
  "$qz" --headless --shell --clock real --screen-dump dump.txt long > /dev/null 2>&1 &
  pid=$!
  if ! wait_for_file sh.pid; then fail "$sig: the command did not start"; kill -KILL $pid; continue; fi
  kill -"$sig" $pid
  finish_within 10 $pid; rc=$?
  [ "$rc" = 0 ] || fail "$sig: status $rc"
  grep -q started dump.txt || fail "$sig: no screen dump"
  grep -q never dump.txt && fail "$sig: the run went on"
  group_gone sh.pid || { fail "$sig: the command was left running"; kill -KILL -- "-$(cat sh.pid)"; }
done

# Ctrl-C typed while the command runs ends the command; the run goes on.
printf 'VX:"%s; sleep 60"\r\nT:after\r\n' "$group" > broken.txt
"$qzpack" pack broken.txt -o BROKEN.QZX
rm -f sh.pid dump.txt
"$qz" --headless --shell --clock real --keys '{wait 18}{Ctrl-C}' --screen-dump dump.txt broken \
  > /dev/null 2>&1 &
pid=$!
finish_within 10 $pid; rc=$?
[ "$rc" = 0 ] || fail "Ctrl-C: status $rc"
[ "$(head -2 dump.txt)" = $'^C\nafter' ] || fail "Ctrl-C: screen $(head -3 dump.txt)"
[ -s sh.pid ] && { group_gone sh.pid || fail "Ctrl-C: the command was left running"; }

if [ "$fails" -ne 0 ]; then echo "$fails check(s) failed"; exit 1; fi
echo "host shell checks passed"
