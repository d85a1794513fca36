#!/usr/bin/env bash
# tests/run-lesson-examples, which checks the guide's examples and the example lessons,
# finds what it is there to find: a screen that differs, a picture that differs, a qz block
# that belongs to no example, a lesson without a screen, an example lesson that reports an
# error or is left waiting for keys; it runs modules of an example and its keys and
# arguments, and a course of several files; and QZ_BLESS=1 writes the screens into the
# chapter.
set -euo pipefail
qz=$(realpath "$1") qzpack=$(realpath "$2")
runner=$(realpath "$(dirname "$0")/../run-lesson-examples")
command -v python3 > /dev/null || { echo "SKIP: no python3"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fence='```'

check() {  # expected-status chapter-file text-the-output-must-hold
  local status=0
  python3 "$runner" "$qz" "$qzpack" guide "$2" > out.txt 2>&1 || status=$?
  if [ "$status" -ne "$1" ] || ! grep -qF -- "$3" out.txt; then
    echo "--- $2: status $status, expected $1 and '$3' in:"; cat out.txt; exit 1
  fi
}

# A right example with keys, arguments and a module passes.
cat > good.md <<EOT
${fence}qz example=mod file=GREET.QZX
T:in the module
E:
${fence}

${fence}qz example=mod keys="Ada{Enter}" args="x y"
A:
T:#%b  and #(wrd(%b,1))
U:greet
${fence}

${fence}screen
Ada
Ada and Ada
in the module
${fence}
EOT
check 0 good.md 'ok   good.md:6 (example mod)'

# A screen that differs fails, saying how.
sed 's/^Ada and Ada$/Ada or Ada/' good.md > differs.md
check 1 differs.md '-Ada or Ada'
# A qz block that is no example, and an example without a screen, are refused.
printf '%sqz\nT:never run\n%s\n' "$fence" "$fence" > stray.md
check 1 stray.md 'a qz block without example=NAME is never run'
printf '%sqz example=alone\nT:x\n%s\n' "$fence" "$fence" > alone.md
check 1 alone.md 'has neither a screen block nor a picture'
# The arguments reach the lesson: %b holds them.
printf '%sqz example=args args="x y"\nT:[#%%b]\n%s\n\n%sscreen\n[lesson.txt x y ]\n%s\n' \
  "$fence" "$fence" "$fence" "$fence" > args.md
check 0 args.md 'ok   args.md:1 (example args)'

# Blessing writes the run's screen into an empty screen block, and then it passes.
printf '%sqz example=b\nT:blessed\n%s\n\n%sscreen\n%s\nafter\n' "$fence" "$fence" "$fence" "$fence" > bless.md
QZ_BLESS=1 python3 "$runner" "$qz" "$qzpack" guide bless.md > /dev/null
grep -qx 'blessed' bless.md && grep -qx 'after' bless.md
check 0 bless.md 'ok   bless.md:1 (example b)'

# A picture is compared dot by dot: the same lesson passes, another colour fails.
mkdir images
printf '%sqz example=p picture=images/p.png\nTs:m13\nG: c 4 g 0,0 b 10,10\n%s\n' "$fence" "$fence" > pic.md
QZ_BLESS=1 python3 "$runner" "$qz" "$qzpack" guide pic.md > /dev/null
check 0 pic.md 'ok   pic.md:1 (example p)'
sed -i 's/c 4 g/c 5 g/' pic.md
check 1 pic.md 'picture differs first at pixel 0,0'

# Example lessons: a lesson, and a course whose files are packed, pass; one that reports an
# error, or whose keys run out while it waits, fails.
mkdir -p ex/examples/course
printf 'T:hello\n' > ex/examples/one.txt
printf 'x' > ex/examples/one.keys
printf 'hello\n' > ex/examples/one.screen
printf 'T:menu\nU:part\n' > ex/examples/course/course.txt
printf 'T:part\nE:\n' > ex/examples/course/part.txt
printf ' ' > ex/examples/course.keys
printf 'menu\npart\n' > ex/examples/course.screen
printf 'C:a=(\n' > ex/examples/bad.txt
printf ' ' > ex/examples/bad.keys
: > ex/examples/bad.screen
printf 'A:\nA:\n' > ex/examples/waits.txt
printf 'x' > ex/examples/waits.keys
: > ex/examples/waits.screen
example() {  # expected-status name text-the-output-must-hold
  local status=0
  python3 "$runner" "$qz" "$qzpack" example ex/examples "$2" > out.txt 2>&1 || status=$?
  if [ "$status" -ne "$1" ] || { [ -n "$3" ] && ! grep -qF -- "$3" out.txt; }; then
    echo "--- example $2: status $status, expected $1 and '$3' in:"; cat out.txt; exit 1
  fi
}
example 0 one ''
example 0 course ''
example 1 bad 'the lesson reported an error'
example 1 waits 'the lesson did not run to its end'
echo ok
