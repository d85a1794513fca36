#!/usr/bin/env bash
# qz --check: each fault of tests/check/faults.txt reported exactly, whether the program is
# plain text, scrambled, or named without an extension; lines that lose characters; the
# exit status; and silence on every example and guide lesson (tests/check-lessons).
# Usage: bash tests/shell/check.sh <path-to-qz> <path-to-qzpack>
# Exits 0 on success, 1 on failure, 77 when it cannot run.

set -u

if [ $# -lt 2 ]; then
  echo "usage: $0 <path-to-qz> <path-to-qzpack>" >&2
  exit 77
fi
QZ=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
QZPACK=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
SOURCE=$(cd "$(dirname "$0")/../.." && pwd)
if [ ! -x "$QZ" ] || [ ! -x "$QZPACK" ]; then
  echo "SKIP: $1 or $2 is not executable" >&2
  exit 77
fi
for tool in diff mktemp sed python3; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool not available" >&2
    exit 77
  fi
done

WORK=$(mktemp -d) || exit 77
trap 'rm -rf "$WORK"' EXIT
cd "$WORK" || exit 1

FAILURES=0
fail() {
  echo "FAIL: $*" >&2
  FAILURES=$((FAILURES + 1))
}

# run ARGS...: runs qz, leaving STATUS, OUT (stdout) and ERR (stderr).
run() {
  "$QZ" "$@" >"$WORK/.out" 2>"$WORK/.err"
  STATUS=$?
  OUT=$(cat "$WORK/.out")
  ERR=$(cat "$WORK/.err")
}

# expect_findings NAME EXPECTED-FILE: qz --check NAME (in the work folder) reports exactly
# the expected findings, with faults.txt read as NAME, and exits with status 1.
expect_findings() {
  run --check "$1"
  [ "$STATUS" = 1 ] || fail "--check $1 exits with status $STATUS, not 1"
  sed "s/^faults\.txt:/$1:/" "$2" >"$WORK/.expected"
  diff -u "$WORK/.expected" "$WORK/.out" >"$WORK/.diff" ||
    fail "--check $1 reports other findings:\n$(cat "$WORK/.diff")"
}

# Every fault of the fixture, as plain text, scrambled, and scrambled without an extension
# (told by its content); the module beside it in each form too.
cp "$SOURCE/tests/check/faults.txt" "$SOURCE/tests/check/present.txt" .
expect_findings faults.txt "$SOURCE/tests/check/faults.expected"
"$QZPACK" pack faults.txt -o FAULTS.QZX && "$QZPACK" pack present.txt -o PRESENT.QZX &&
  rm present.txt || fail "qzpack could not pack the fixture"
expect_findings FAULTS.QZX "$SOURCE/tests/check/faults.expected"
cp FAULTS.QZX faults
expect_findings faults "$SOURCE/tests/check/faults.expected"

# A carriage return without its line feed loses the character after it, in a plain
# program and in a scrambled one alike.
printf 'T:one\rT:two\r\nT:three\r\n' >cr.txt
"$QZPACK" pack cr.txt -o CR.QZX || fail "qzpack could not pack cr.txt"
for name in cr.txt CR.QZX; do
  run --check "$name"
  [ "$STATUS" = 1 ] && [ "$OUT" = "$name:1: a carriage return without a line feed: the first character of the next line is lost" ] ||
    fail "a lone carriage return in $name is reported as: $OUT"
done

# A program without faults: nothing, status 0; several at once.
printf 'T:Hello\r\n*q A:\r\nM:yes\r\nJN:q\r\n' >clean.txt
run --check clean.txt
[ "$STATUS" = 0 ] && [ -z "$OUT$ERR" ] || fail "a clean program: status $STATUS, '$OUT$ERR'"
run --check clean.txt faults.txt
[ "$STATUS" = 1 ] && [ "$(grep -c '^faults.txt:' .out)" = "$(wc -l <"$SOURCE/tests/check/faults.expected")" ] &&
  ! grep -q '^clean.txt' .out || fail "two files: status $STATUS, '$OUT'"

# A file that cannot be read is a finding; --check without a file is an option error.
run --check missing.txt
[ "$STATUS" = 1 ] && [ "$OUT" = "missing.txt: cannot be read: No such file or directory" ] ||
  fail "a missing file: status $STATUS, '$OUT'"
run --check
[ "$STATUS" = 2 ] && grep -q "needs at least one program FILE" <<<"$ERR" ||
  fail "--check without files: status $STATUS, '$ERR'"

# A module along QZPATH (or a drive) is found as a run finds it.
mkdir -p lib && printf 'T:lib\r\nE:\r\n' >lib/libmod.txt && "$QZPACK" pack lib/libmod.txt -o lib/LIBMOD.QZX &&
  rm lib/libmod.txt
printf 'U:libmod\r\n' >uses.txt
run --check uses.txt
[ "$STATUS" = 1 ] || fail "a module that is nowhere is not reported"
QZPATH='C:\lib' run --check uses.txt
[ "$STATUS" = 0 ] && [ -z "$OUT" ] || fail "a module along QZPATH is not found: '$OUT'"

# Silence on the examples and on the guide's lessons.
python3 "$SOURCE/tests/check-lessons" "$QZ" "$QZPACK" "$SOURCE" >"$WORK/.lessons" 2>&1 ||
  fail "qz --check reports faults in lessons that have none:\n$(cat "$WORK/.lessons")"

if [ "$FAILURES" -ne 0 ]; then
  echo "$FAILURES check(s) failed" >&2
  exit 1
fi
