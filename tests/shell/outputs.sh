#!/usr/bin/env bash
# The run's outputs: a destination that cannot be created is an error before the run (status
# 2, one line, no usage); a write that fails at the end is one line on standard error while
# every other output is still written; the printer file's failure is said once; records
# appended by two lessons at once stay whole.
set -euo pipefail
qz=$(realpath "$1") qzpack=$(realpath "$2")
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
cd "$work"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

printf 'S:1,4\r\nP:p\r\nT:one\r\nT:two\r\nK:record\r\n' > lesson.qzl
run() { status=0; "$qz" --headless --plain "$@" lesson.qzl > .out 2> .err || status=$?; }

# Destinations that cannot be created: found before the run.
for option in --transcript --screen-dump --wav --printer; do
  for dest in missing/out "$work/lesson.qzl/out"; do
    run "$option" "$dest"
    [ "$status" = 2 ] || fail "$option $dest: status $status, expected 2"
    [ "$(wc -l < .err)" = 1 ] || fail "$option $dest: not one line: $(cat .err)"
    grep -q "usage" .err && fail "$option $dest: the usage text is shown"
    [ -e k.rec ] && fail "$option $dest: the lesson ran" && rm -f k.rec
  done
done
if [ "$(id -u)" != 0 ]; then
  mkdir readonly && chmod a-w readonly
  run --screen-dump readonly/screen.txt
  [ "$status" = 2 ] || fail "a read-only folder: status $status"
else
  echo "outputs: running as root, the read-only folder case is skipped"
fi

# A full disk at the end: each output on its own, one line each, the others still written.
if [ -w /dev/full ]; then
  for option in --transcript --screen-dump --wav; do
    others=(--transcript t.txt --screen-dump s.txt --wav w.wav)
    rm -f t.txt s.txt w.wav
    run "${others[@]}" "$option" /dev/full
    [ "$status" = 0 ] || fail "$option /dev/full: status $status"
    [ "$(wc -l < .err)" = 1 ] || fail "$option /dev/full: $(cat .err)"
    grep -q "No space left" .err || fail "$option /dev/full: no reason given: $(cat .err)"
    for f in t.txt s.txt w.wav; do
      case "$option" in --transcript) skip=t.txt ;; --screen-dump) skip=s.txt ;; *) skip=w.wav ;; esac
      [ "$f" = "$skip" ] || [ -s "$f" ] || fail "$option /dev/full: $f was not written"
    done
  done
  run --printer /dev/full
  [ "$status" = 0 ] || fail "--printer /dev/full: status $status"
  [ "$(grep -c 'printer file' .err)" = 1 ] || fail "printer failure not said once: $(cat .err)"
else
  echo "outputs: no /dev/full, the full-disk cases are skipped"
fi

# Two lessons appending to one record file at once keep every record whole.
rm -f k.rec
printf 'P:kshared.rec\r\nC:i=0\r\n*more K:"lesson A writes record number "!!str(i)!!" of this run"\r\nC:i=i+1\r\nJ(i<3000):more\r\n' > a.qzl
sed 's/lesson A/lesson B/' a.qzl > b.qzl
"$qz" --headless --plain a.qzl 2>/dev/null & "$qz" --headless --plain b.qzl 2>/dev/null & wait
lines=$(wc -l < shared.rec)
whole=$(grep -cE '^lesson [AB] writes record number [0-9]+ of this run'$'\r''$' shared.rec || true)
[ "$lines" = 6000 ] || fail "records: $lines lines, expected 6000"
[ "$whole" = 6000 ] || fail "records: $whole whole records of $lines"

[ "$failures" = 0 ] || exit 1
echo "outputs: all checks passed"
