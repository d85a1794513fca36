#!/usr/bin/env bash
# Command-line tests of qzpack.
# Usage: bash tests/shell/qzpack.sh <path-to-qz> <path-to-qzpack>
# Exits 0 on success, 1 on failure, 77 when it cannot run.

set -u

if [ $# -lt 2 ]; then
  echo "usage: $0 <path-to-qz> <path-to-qzpack>" >&2
  exit 77
fi
QZPACK=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
if [ ! -x "$QZPACK" ]; then
  echo "SKIP: $2 is not executable" >&2
  exit 77
fi
for tool in od cmp mktemp head wc tr seq find sed; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool not available" >&2
    exit 77
  fi
done

WORK=$(mktemp -d) || exit 77
trap 'chmod -R u+w "$WORK" 2>/dev/null; rm -rf "$WORK"' EXIT
cd "$WORK" || exit 1

FAILURES=0
fail() {
  echo "FAIL: $*" >&2
  FAILURES=$((FAILURES + 1))
}

# run ARGS...: runs qzpack, leaving STATUS, OUT (stdout) and ERR (stderr).
run() {
  "$QZPACK" "$@" >"$WORK/.out" 2>"$WORK/.err"
  STATUS=$?
  OUT=$(cat "$WORK/.out")
  ERR=$(cat "$WORK/.err")
}

# expect_ok DESCRIPTION: the last run succeeded silently.
expect_ok() {
  [ "$STATUS" -eq 0 ] || fail "$1: status $STATUS (stderr: $ERR)"
  [ -z "$OUT" ] || fail "$1: printed on stdout: $OUT"
  [ -z "$ERR" ] || fail "$1: printed on stderr: $ERR"
}

# expect_error DESCRIPTION [TEXT]: the last run failed with status 1 and one
# "qzpack: ..." line on stderr, mentioning TEXT if given.
expect_error() {
  [ "$STATUS" -eq 1 ] || fail "$1: status $STATUS, expected 1"
  [ -z "$OUT" ] || fail "$1: printed on stdout: $OUT"
  local lines
  lines=$(wc -l <"$WORK/.err")
  [ "$lines" -eq 1 ] || fail "$1: $lines lines on stderr, expected 1: $ERR"
  case "$ERR" in
    qzpack:*) ;;
    *) fail "$1: stderr does not start with 'qzpack:': $ERR" ;;
  esac
  if [ $# -ge 2 ]; then
    case "$ERR" in
      *"$2"*) ;;
      *) fail "$1: stderr does not mention '$2': $ERR" ;;
    esac
  fi
}

# expect_usage_error DESCRIPTION: status 1, a usage line on stderr, nothing on stdout.
expect_usage_error() {
  [ "$STATUS" -eq 1 ] || fail "$1: status $STATUS, expected 1"
  [ -z "$OUT" ] || fail "$1: printed on stdout: $OUT"
  case "$ERR" in
    *usage*) ;;
    *) fail "$1: no usage line on stderr: $ERR" ;;
  esac
}

hex() { od -An -v -tx1 "$1" | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'; }

size() { wc -c <"$1" | tr -d ' '; }

no_temporaries() {
  local leftovers
  leftovers=$(find "$1" -name '*.qzpack-*' | head -n 1)
  [ -z "$leftovers" ] || fail "temporary file left behind: $leftovers"
}

# --- Round trip with default destination names ------------------------------
printf 'AT 1,1\r\nWRITE "Hello"\r\n' >lesson.txt
run pack lesson.txt
expect_ok "pack lesson.txt"
[ -f lesson.QZX ] || fail "pack lesson.txt did not create lesson.QZX"
[ "$(size lesson.QZX)" = "$(size lesson.txt)" ] || fail "lesson.QZX size differs from the text"
cmp -s lesson.txt lesson.QZX && fail "lesson.QZX is not scrambled"

run unpack lesson.QZX
expect_ok "unpack lesson.QZX"
[ -f lesson.qzl ] || fail "unpack lesson.QZX did not create lesson.qzl"
cmp -s lesson.txt lesson.qzl || fail "unpack did not give the text back"

# --- A pinned example of the scrambled format -------------------------------
# "AB\r\nZ": key = (5 AND 0x7F3C) XOR 0xA5C3 = 0xA5C7; words become (w - 1) XOR key.
printf 'AB\r\nZ' >vector.txt
run pack vector.txt -o vector.QZX
expect_ok "pack vector.txt"
[ "$(hex vector.QZX)" = "87 e7 cb af 5a" ] || fail "scrambled bytes: $(hex vector.QZX)"

# --- LF-only and mixed line ends gain CR ------------------------------------
printf 'line one\nline two\n' >lf.txt
run pack lf.txt
expect_ok "pack lf.txt"
[ "$(size lf.QZX)" = "$(($(size lf.txt) + 2))" ] || fail "lf.QZX has the wrong size"
run unpack lf.QZX -o lf.out
expect_ok "unpack lf.QZX"
printf 'line one\r\nline two\r\n' >lf.expected
cmp -s lf.out lf.expected || fail "LF-only text did not come back with CR LF: $(hex lf.out)"

printf '\na\r\nb\nc\r\rd' >mixed.txt
run pack mixed.txt -o mixed.QZX
expect_ok "pack mixed.txt"
run unpack mixed.QZX -o mixed.out
expect_ok "unpack mixed.QZX"
printf '\r\na\r\nb\r\nc\r\rd' >mixed.expected
cmp -s mixed.out mixed.expected || fail "mixed line ends: $(hex mixed.out)"

# --- Empty and one-byte files -----------------------------------------------
: >empty.txt
run pack empty.txt
expect_ok "pack empty.txt"
if [ ! -f empty.QZX ] || [ "$(size empty.QZX)" != 0 ]; then fail "empty.QZX is missing or not empty"; fi
printf 'X' >one.txt
run pack one.txt
expect_ok "pack one.txt"
cmp -s one.txt one.QZX || fail "a one-byte file changed"

# --- -o, in either position -------------------------------------------------
mkdir out
run pack -o out/first.QZX lesson.txt
expect_ok "pack -o before SRC"
cmp -s out/first.QZX lesson.QZX || fail "-o before SRC wrote different bytes"
run pack lesson.txt -o out/second.bin
expect_ok "pack -o after SRC"
cmp -s out/second.bin lesson.QZX || fail "-o after SRC wrote different bytes"
run unpack out/second.bin -o out/back.txt
expect_ok "unpack -o"
cmp -s out/back.txt lesson.txt || fail "unpack -o did not give the text back"

# Overwriting an existing destination replaces it completely.
printf 'much longer old contents that must disappear\r\n' >out/old.QZX
run pack lesson.txt -o out/old.QZX
expect_ok "pack over an existing file"
cmp -s out/old.QZX lesson.QZX || fail "existing destination not replaced"
no_temporaries "$WORK"

# --- Default destination names ----------------------------------------------
mkdir -p my.dir
printf 'A\r\n' >my.dir/lesson
run pack my.dir/lesson
expect_ok "pack without extension"
[ -f my.dir/lesson.QZX ] || fail "my.dir/lesson did not give my.dir/lesson.QZX"
[ -e my.QZX ] && fail "a dot in a directory name was taken for an extension"
printf 'A\r\n' >my.dir/two.parts.txt
run pack my.dir/two.parts.txt
expect_ok "pack with two dots"
[ -f my.dir/two.parts.QZX ] || fail "two.parts.txt did not give two.parts.QZX"
run unpack my.dir/lesson.QZX
expect_ok "unpack in a directory"
[ -f my.dir/lesson.qzl ] || fail "my.dir/lesson.QZX did not give my.dir/lesson.qzl"
cmp -s my.dir/lesson my.dir/lesson.qzl || fail "my.dir/lesson.qzl differs"
cp lesson.QZX noext
run unpack noext
expect_ok "unpack without extension"
cmp -s noext.qzl lesson.txt || fail "noext did not give noext.qzl"

# --- Errors -----------------------------------------------------------------
run pack missing.txt
expect_error "missing file" "missing.txt"
[ -e missing.QZX ] && fail "a destination was created for a missing file"

run unpack missing.QZX
expect_error "missing file (unpack)" "missing.QZX"

run pack lesson.txt -o no/such/dir/out.QZX
expect_error "destination in a missing directory" "no/such/dir/out.QZX"

mkdir target.QZX
run pack target.txt
expect_error "unreadable source" "target.txt"
printf 'A\r\n' >target.txt
run pack target.txt
expect_error "destination is a directory" "target.QZX"
[ -d target.QZX ] || fail "the directory destination was replaced"
no_temporaries "$WORK"

run pack my.dir
expect_error "source is a directory" "my.dir"

if [ "$(id -u)" -ne 0 ]; then
  mkdir locked
  chmod a-w locked
  run pack lesson.txt -o locked/out.QZX
  expect_error "unwritable directory" "locked/out.QZX"
  [ -e locked/out.QZX ] && fail "a file appeared in an unwritable directory"
  chmod u+w locked
fi

# A destination that stays intact when the write fails.
cp lesson.QZX keep.QZX
run pack missing.txt -o keep.QZX
expect_error "failed pack over an existing file" "missing.txt"
cmp -s keep.QZX lesson.QZX || fail "a failed run touched the destination"

# Packing a scrambled file without -o would overwrite the source.
cp lesson.QZX self.QZX
run pack self.QZX
expect_error "default destination equal to the source" "self.QZX"
cmp -s self.QZX lesson.QZX || fail "the source was overwritten"

# --- Length limit: programs must be shorter than 65535 bytes -----------------
head -c 65534 /dev/zero | tr '\0' 'A' >fits.txt
run pack fits.txt
expect_ok "pack of 65534 bytes"
run unpack fits.QZX -o fits.out
expect_ok "unpack of 65534 bytes"
cmp -s fits.txt fits.out || fail "65534-byte round trip"

head -c 65535 /dev/zero | tr '\0' 'A' >long.txt
run pack long.txt
expect_error "pack of 65535 bytes" "long.txt"
[ -e long.QZX ] && fail "a destination was created for a too-long file"
run unpack long.txt -o long.out
expect_error "unpack of 65535 bytes" "long.txt"
[ -e long.out ] && fail "a destination was created for a too-long file (unpack)"

# 65000 bytes with 600 LF line ends grow past the limit once CR is added.
{
  for _ in $(seq 600); do
    head -c 107 /dev/zero | tr '\0' 'B'
    printf '\n'
  done
  head -c $((65000 - 600 * 108)) /dev/zero | tr '\0' 'C'
} >grows.txt
[ "$(size grows.txt)" = 65000 ] || fail "test setup: grows.txt has $(size grows.txt) bytes"
run pack grows.txt
expect_error "pack too long after CR LF conversion" "grows.txt"

# A source that never ends (a device) is refused once it passes the limit.
for command in pack unpack; do
  timeout 20 "$QZPACK" "$command" /dev/zero -o zero.out >"$WORK/.out" 2>"$WORK/.err"
  STATUS=$?
  OUT=$(cat "$WORK/.out")
  ERR=$(cat "$WORK/.err")
  expect_error "$command of /dev/zero" "too long to be a program"
  [ -e zero.out ] && fail "a destination was created for /dev/zero ($command)"
done

# --- Destinations that are not plain files ---------------------------------
printf 'T:linked\n' >linked.txt
ln -s linked-target.QZX through.QZX
run pack linked.txt -o through.QZX
expect_ok "pack through a symlink to a missing file"
[ -L through.QZX ] || fail "the symlink destination was replaced by a file"
[ "$(size linked-target.QZX)" = 10 ] || fail "the symlink's target did not get the program"
mkdir -p sub && ln -s ../linked-target.QZX sub/rel.QZX
run pack lesson.txt -o sub/rel.QZX
expect_ok "pack through a relative symlink"
[ -L sub/rel.QZX ] && [ "$(size linked-target.QZX)" = "$(size lesson.QZX)" ] ||
  fail "a relative symlink was not written through"
for dest in /dev/null sub; do
  run pack lesson.txt -o "$dest"
  expect_error "pack to $dest, which is not a regular file" "not a regular file"
done
[ -c /dev/null ] || fail "/dev/null is no longer a device"
[ -d sub ] || fail "the directory destination was touched"

# --- Usage ------------------------------------------------------------------
run
expect_usage_error "no arguments"
run frobnicate lesson.txt
expect_usage_error "unknown command"
run pack
expect_usage_error "missing SRC"
run pack lesson.txt -o
expect_usage_error "-o without a value"
run pack lesson.txt extra.txt
expect_usage_error "extra argument"
run unpack lesson.QZX --bogus
expect_usage_error "unknown option"

run --help
[ "$STATUS" -eq 0 ] || fail "--help: status $STATUS"
case "$OUT" in
  *usage*pack*unpack*) ;;
  *) fail "--help: no usage on stdout: $OUT" ;;
esac
[ -z "$ERR" ] || fail "--help printed on stderr: $ERR"

no_temporaries "$WORK"

if [ "$FAILURES" -ne 0 ]; then
  echo "$FAILURES check(s) failed" >&2
  exit 1
fi
echo "qzpack: all checks passed"
exit 0
