#!/usr/bin/env bash
# No process of a host command (qz --shell) outlives the command or qz, however the run
# ends: a child that ignores SIGTERM, one that leaves the process group for a session of
# its own, a command that ends with a child still running, and qz itself killed outright.
# Timed keys reach a running command in a headless run on the virtual clock, so a scripted
# Ctrl-C ends a command that would run for long.
set -uo pipefail
qz=$(realpath "$1") qzpack=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fails=0
fail() { echo "FAIL: $*"; fails=$((fails + 1)); }

# Waits for PID to end, killing it after SECONDS so a fault cannot hang the test; gives its
# status.
finish_within() {
  local tries=$(($1 * 20))
  while [ "$tries" -gt 0 ] && kill -0 "$2" 2>/dev/null; do sleep 0.05; tries=$((tries - 1)); done
  kill -KILL "$2" 2>/dev/null
  wait "$2" 2>/dev/null  # (no word from the shell on a killed job)
}
# A live process has MARKER in its command line (zombies have none).
marker_alive() {
  grep -sqaF -- "$1" /proc/[0-9]*/cmdline
}
# Waits (up to 5 s) until processes carrying each MARKER run.
wait_for_markers() {
  local marker
  for marker; do
    for _ in $(seq 100); do marker_alive "$marker" && continue 2; sleep 0.05; done
    return 1
  done
}
# Within 2 s no process is left that carries MARKER; ends those that are, so that a fault
# leaves nothing behind either.
marker_gone() {
  for _ in $(seq 40); do marker_alive "$1" || return 0; sleep 0.05; done
  pkill -KILL -f -- "$1" 2>/dev/null
  return 1
}

# Each row: NAME, the command (M1 and M2 stand for unique sleep times, whose text marks the
# command's processes), how the run is ended (TERM or KILL: that signal to qz once the
# command runs; keys: the key script; end: the command ends by itself), the key script,
# the status and the first lines of the screen expected (KILL: none).
rows=(
  "ignores-term|(trap '' TERM; exec sleep M1) & sleep M2|TERM||0|started"
  "ignores-term-ctrl-c|(trap '' TERM; exec sleep M1) & sleep M2|keys|{wait 18}{Ctrl-C}|0|started ^C after"
  "ignores-term-killed|(trap '' TERM; exec sleep M1) & sleep M2|KILL||137|"
  "sleep-killed|sleep M1|KILL||137|"
  "own-session-killed|setsid sleep M1 & sleep M2|KILL||137|"
  "own-session-term|setsid sleep M1 & sleep M2|TERM||0|started"
  "left-running|(trap '' TERM; exec sleep M1) & echo ended|end||0|started ended after"
)
i=0
for row in "${rows[@]}"; do
  IFS='|' read -r name command end keys status screen <<< "$row"
  i=$((i + 1))
  m1="10${i}1.$$" m2="10${i}2.$$"
  command=${command//M1/$m1}
  command=${command//M2/$m2}
  printf 'T:started\r\nVX:"%s"\r\nT:after\r\n' "$command" > "row$i.txt"
  "$qzpack" pack "row$i.txt" -o "ROW$i.QZX" || { fail "$name: cannot pack"; continue; }
  rm -f dump.txt
  if [ "$end" = keys ]; then
    "$qz" --headless --shell --keys "$keys" --screen-dump dump.txt "row$i" > /dev/null 2>&1 &
  else
    "$qz" --headless --shell --clock real --screen-dump dump.txt "row$i" > /dev/null 2>&1 &
  fi
  pid=$!
  case $end in
    TERM | KILL)
      running=("$m1")
      [[ $command = *"$m2"* ]] && running+=("$m2")
      if wait_for_markers "${running[@]}"; then
        # (with the shell's word on the killed job kept out of the log)
        { kill -"$end" $pid; sleep 0.1; } 2>/dev/null
      else
        fail "$name: the command did not start"
      fi
      ;;
  esac
  finish_within 5 $pid; rc=$?
  [ "$rc" = "$status" ] || fail "$name: status $rc, not $status"
  if [ -n "$screen" ]; then
    got=$(head -3 dump.txt 2>/dev/null | sed 's/ *$//' | tr '\n' ' ' | sed 's/ *$//')
    [ "$got" = "$screen" ] || fail "$name: screen '$got', not '$screen'"
  fi
  marker_gone "$m1" || fail "$name: sleep $m1 was left running"
  marker_gone "$m2" || fail "$name: sleep $m2 was left running"
done

# A scripted Ctrl-C ends a command that would run for 8 s well before then, on the virtual
# clock; the run goes on.
marker="8.0$$"
printf 'VX:"sleep %s"\r\nT:after\r\n' "$marker" > eight.txt
"$qzpack" pack eight.txt -o EIGHT.QZX
rm -f dump.txt
start=$(date +%s%N)
"$qz" --headless --shell --keys '{wait 18}{Ctrl-C}' --screen-dump dump.txt eight > /dev/null 2>&1 &
pid=$!
finish_within 10 $pid; rc=$?
took=$((($(date +%s%N) - start) / 1000000))
[ "$rc" = 0 ] || fail "timed Ctrl-C: status $rc"
[ "$took" -lt 5000 ] || fail "timed Ctrl-C: the command ran for $took ms"
[ "$(head -2 dump.txt)" = $'^C\nafter' ] || fail "timed Ctrl-C: screen $(head -3 dump.txt)"
marker_gone "$marker" || fail "timed Ctrl-C: sleep $marker was left running"

if [ "$fails" -ne 0 ]; then echo "$fails check(s) failed"; exit 1; fi
echo "host command leftover checks passed"
