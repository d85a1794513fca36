#!/usr/bin/env bash
# Every example lesson (examples/NAME.txt, or a course in examples/NAME/) has the key script
# NAME.keys that plays it through and the screen NAME.screen it ends with, which the tests
# example/NAME run; and every key script and screen belongs to a lesson.
set -euo pipefail
examples=$(realpath "$(dirname "$0")/../../examples")
cd "$examples"
failed=0
for lesson in *.txt */; do
  name=${lesson%.txt}
  name=${name%/}
  [ "$name" = fonts ] && continue
  for part in keys screen; do
    if [ ! -f "$name.$part" ]; then echo "examples/$name has no $name.$part"; failed=1; fi
  done
done
for extra in *.keys *.screen *.png; do
  name=${extra%.*}
  if [ ! -f "$name.txt" ] && [ ! -d "$name" ]; then
    echo "examples/$extra belongs to no lesson"; failed=1
  fi
done
[ "$failed" -eq 0 ] && echo ok
exit "$failed"
