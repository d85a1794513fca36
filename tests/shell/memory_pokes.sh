#!/usr/bin/env bash
# Programs that write the BIOS data area and the interpreter's own data segment (P x:, the
# segment in %a) where the machine and the interpreter keep values they rely on. Each must
# run to its end or end cleanly: status 0, no sanitizer report, no hang. Run with the
# sanitizer build when there is one ($3), else with the build under test.
set -euo pipefail
qz=$(realpath "$1")
if [ -n "${3:-}" ] && [ -x "$3/qz" ]; then
  qz=$(realpath "$3/qz")
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:halt_on_error=1
  export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
else
  echo "memory_pokes: no sanitizer build; running the programs with $qz"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
failures=0

# name | what the program writes (lines joined by ";") | text the screen must show after it
cases=(
  "video geometry|C:%a=64;PX:73,4;PX:74,255;PX:132,200;T:after the pokes;TS:m1;T:after a mode change|after a mode change"
  "text page size|C:%a=64;PX:76,255;PX:77,255;PX:78,255;PX:79,255;T:after the pokes|after the pokes"
  "cursor position|C:%a=64;PX:80,250;PX:81,250;T:after the pokes|after the pokes"
  "use frame segment and length|U:sub;T:back;E:;*sub C:%a=256;PX:816,255;PX:817,255;PX:820,255;PX:821,255;E:|"
  "keyboard ring pointers|C:%a=64;PX:26,1;PX:28,7;PX:128,0;PX:130,0;T:after the pokes|after the pokes"
  "keyboard ring outside itself|C:%a=64;PX:26,200;PX:27,0;PX:28,202;PX:29,0;A:;T:typed \$%b|typed abc"
  "label and variable tables|C:%a=256;C:i=0;*more PX:i+1100,255;C:i=i+1;J(i<600):more;J:more;T:done|"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name lines expect <<< "$entry"
  printf '%s\r\n' "${lines//;/$'\r\n'}" > lesson.qzl
  status=0
  timeout 20 "$qz" --headless --plain --keys 'abc{Enter}' --screen-dump screen.txt lesson.qzl \
    > out.txt 2> err.txt || status=$?
  if [ "$status" != 0 ]; then
    echo "FAIL: $name: status $status"; cat err.txt; failures=$((failures + 1)); continue
  fi
  if [ -n "$expect" ] && ! grep -qF "$expect" screen.txt; then
    echo "FAIL: $name: the screen does not show '$expect':"; cat screen.txt
    failures=$((failures + 1))
  fi
done
[ "$failures" = 0 ] || exit 1
echo "memory_pokes: all programs ran to their end"
