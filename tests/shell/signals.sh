#!/usr/bin/env bash
# SIGTERM, SIGHUP and SIGINT end a run cleanly: the screen dump and transcript are written,
# the record file holds every whole record, and the status is 0; also in the middle of one
# long statement (a DOS command's copy or output, a G: repeat group, fills, a tune), within
# a fraction of a second. A second signal soon after the first loses nothing.
set -uo pipefail
qz=$(realpath "$1") qzpack=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fails=0
fail() { echo "FAIL: $*"; fails=$((fails + 1)); }

# Waits (up to 20 s, for a loaded machine) until FILE exists.
wait_for_file() {
  for _ in $(seq 400); do [ -s "$1" ] && return 0; sleep 0.05; done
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

# Long work inside one statement, each shape x {TERM, HUP}: all runs start at once, each in
# a folder of its own, and write k.rec just before their long statement; half a second after
# every one has, each gets its signal and must end within 2 s (the lessons would run for
# hours), with status 0 and its screen dump written.
# A file of 1 TiB that takes no room (1 GiB where the file system cannot hold such a size).
make_huge() { truncate -s 1T "$1" 2>/dev/null || truncate -s 1G "$1"; }
# name|lines before the lesson shows "working"|the long statement
shapes=(
  'type_to_screen||VX:"type huge.dat"'
  'type_redirected||VX:"type huge.dat >> nul"'
  'copy||VX:"copy huge.dat nul"'
  'graphics_repeat|Ts:m19|G: *32767(x 32767 y 32767 f 32767)'
  'fill_repeat|Ts:m18|G: *32767(p 1 p 2)'
  'tune||S: *32767(100,255;200,255)'
)
cases=()
for shape in "${shapes[@]}"; do
  IFS='|' read -r name setup work_line <<<"$shape"
  for sig in TERM HUP; do
    dir=long-$name-$sig
    mkdir "$dir"
    make_huge "$dir/huge.dat"
    { printf 'K:"started"\r\n'
      [ -n "$setup" ] && printf '%s\r\n' "$setup"
      printf 'T:working\r\n%s\r\nT:never\r\n' "$work_line"; } > "$dir/lesson.txt"
    (cd "$dir" && exec "$qz" --headless --clock real --plain --screen-dump dump.txt lesson.txt \
      > out.txt 2>&1) &
    cases+=("$dir $sig $!")
  done
done
for c in "${cases[@]}"; do
  set -- $c
  wait_for_file "$1/k.rec" || fail "$1: the run did not start"
done
sleep 0.5
for c in "${cases[@]}"; do
  set -- $c
  kill -"$2" "$3"
done
# Every run must have ended 4 s after its signal (it takes a fraction of a second on an idle
# machine; the margin is for a loaded one).
for _ in $(seq 80); do
  running=0
  for c in "${cases[@]}"; do set -- $c; kill -0 "$3" 2>/dev/null && running=1; done
  [ "$running" = 0 ] && break
  sleep 0.05
done
for c in "${cases[@]}"; do
  set -- $c
  dir=$1
  if kill -0 "$3" 2>/dev/null; then
    fail "$dir: still running 4 s after SIG$2"
    kill -KILL "$3"
    wait "$3" 2>/dev/null
    continue
  fi
  wait "$3"; rc=$?
  [ "$rc" = 0 ] || fail "$dir: status $rc"
  # (The screen dump of a file typed onto the screen shows only what the file holds.)
  if [[ $dir = *type_to_screen* ]]; then
    [ -s "$dir/dump.txt" ] || fail "$dir: no screen dump ($(cat "$dir/out.txt"))"
  else
    grep -q working "$dir/dump.txt" || fail "$dir: no screen dump ($(cat "$dir/out.txt"))"
  fi
  grep -q never "$dir/dump.txt" && fail "$dir: the long statement came to its end"
done

# A second signal soon after the first (a double Ctrl-C, a repeated SIGTERM) loses nothing:
# the run ends and writes its outputs. The two arrive together, while qz is held stopped.
printf 'K:"before"\r\nTs:m19\r\nT:drawing\r\nG: *32767(x 32767 y 32767 f 32767)\r\n' > graphics.txt
for lesson in waiting graphics; do
  rm -f k.rec dump2.txt
  "$qz" --headless --clock real --plain --screen-dump dump2.txt "$lesson.txt" > /dev/null 2>&1 &
  pid=$!
  wait_for_file k.rec
  kill -STOP $pid; kill -TERM $pid; kill -HUP $pid; kill -CONT $pid
  finish_within 10 $pid; rc=$?
  [ "$rc" = 0 ] || fail "second signal, $lesson: status $rc"
  grep -q "started\|drawing" dump2.txt || fail "second signal, $lesson: no screen dump"
done

if [ "$fails" -ne 0 ]; then echo "$fails check(s) failed"; exit 1; fi
echo "signal checks passed"
