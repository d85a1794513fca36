#!/usr/bin/env bash
# The command line: start-up messages with their exact bytes, the status and the line on
# standard error of a start-up that fails, program sizes, the memory form, names typed as
# files, option errors and the headless outputs.
set -uo pipefail
qz=$(realpath "$1") qzpack=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fails=0
check() {  # name expected actual
  if [ "$2" != "$3" ]; then
    echo "FAIL $1: expected $(printf %q "$2"), got $(printf %q "$3")"; fails=$((fails + 1))
  fi
}
# Runs qz and gives its standard output with a marker, so trailing newlines are kept.
out() { "$qz" --headless "$@" 2>/dev/null; echo "rc=$?"; }
# Runs qz and gives its standard error.
err() { "$qz" --headless "$@" 2>&1 >/dev/null; }

# A start-up that fails shows its message, says on standard error what was tried and ends
# with status 1.
check "no name" $'V4.4\nMissing name\nrc=1' "$(out)"
check "no name says why" 1 "$(err | grep -c '^qz: Missing name: ')"
check "missing" $'Not found\nrc=1' "$(out nosuch)"
check "missing says what was tried" \
  "qz: Not found: tried nosuch.QZX (no such file); QZPATH is not set" "$(err nosuch)"
: > empty.QZX
check "empty" $'Not found\nrc=1' "$(out empty)"
check "empty says so" "qz: Not found: tried empty.QZX (empty or unreadable); QZPATH is not set" \
  "$(err empty)"
mkdir -p lessons
check "QZPATH entries tried" \
  "qz: Not found: tried nosuch.QZX (no such file); along QZPATH $work/lessons\\nosuch.QZX ($work/lessons/nosuch.QZX: no such file), \\nosuch.QZX (nosuch.QZX: no such file), L:\\nosuch.QZX ($work/lessons/nosuch.QZX: no such file)" \
  "$(QZPATH="$work/lessons;;L:" err --drive L="$work/lessons" nosuch)"

# Program sizes: the default block takes programs shorter than 32767 bytes.
make_program() {  # bytes file: a T: line, then remark lines up to exactly `bytes`
  python3 - "$1" "$2" <<'PY'
import sys
n, name = int(sys.argv[1]), sys.argv[2]
body = b"T:sized\r\n"
line = lambda size: b"R:" + b"x" * (size - 4) + b"\r\n"
while n - len(body) > 208:
    body += line(104)
rest = n - len(body)
body += line(rest // 2) + line(rest - rest // 2)
assert len(body) == n
open(name, "wb").write(body)
PY
}
make_program 32766 ok.txt && "$qzpack" pack ok.txt -o OK.QZX
make_program 32767 big.txt && "$qzpack" pack big.txt -o BIG.QZX
check "32766 runs" "rc=0" "$(out --screen-dump ok.screen ok)"
check "32766 screen" "sized" "$(head -1 ok.screen)"
check "32767 refused" $'Prog too long\nrc=1' "$(out big)"
check "too long says the limit" 1 "$(err big | grep -c '^qz: Prog too long: big.QZX .*shorter than 32767 bytes')"
check "size 9 takes it" "rc=0" "$(out big 9)"
check "size 1 refuses 8191" $'Prog too long\nrc=1' "$(make_program 8191 s.txt; "$qzpack" pack s.txt -o S.QZX; out s 1)"
check "size 1 takes 8190" "rc=0" "$(make_program 8190 s.txt; "$qzpack" pack s.txt -o S.QZX; out s 1)"

# The memory form copies from memory; a length at or above the maximum is refused.
check "memory form too long" $'Prog too long\nrc=1' "$(out 1234 0 40000)"
check "memory form runs" "rc=0" "$(out 1234 0 500)"
check "two numbers are the file form" $'Not found\nrc=1' "$(out 1234 0)"

# Plain lessons with LF-only line ends, names without regard to case, drive letters.
printf 'T:one\nT:two\n' > plain.txt
check "plain" "rc=0" "$(out --plain --screen-dump p.screen plain.txt)"
check "plain screen" $'one\ntwo' "$(head -2 p.screen)"
mkdir -p Sub && printf 'T:in sub\r\n' > sub.txt && "$qzpack" pack sub.txt -o Sub/Lesson.Qzx
check "drive and case" "rc=0" "$(out --drive L="$work/Sub" --screen-dump d.screen 'L:LESSON')"
check "drive screen" "in sub" "$(head -1 d.screen)"
check "path with backslash" "rc=0" "$(out --screen-dump b.screen 'sub\lesson')"
check "backslash screen" "in sub" "$(head -1 b.screen)"

# A name typed as an existing file runs that file: NAME.QZX scrambled, NAME.txt and NAME.qzl
# as plain text. The lesson's command line still begins with the name as typed.
printf 'T:[#%%b]\n' > args.txt && "$qzpack" pack args.txt -o Args.QZX && cp args.txt args.qzl
for name in Args.QZX args.qzx args.txt args.qzl ARGS.TXT; do
  check "name typed as a file: $name" "rc=0" "$(out --screen-dump n.screen "$name" 4 x)"
  check "command line of $name" "[$name 4 x ]" "$(head -1 n.screen)"
done
check "a .QZX name that is no file" $'Not found\nrc=1' "$(out Other.QZX)"
check "it tries NAME.QZX.QZX" 1 "$(err Other.QZX | grep -c 'tried Other.QZX.QZX (no such file)')"
check "a .txt name that is no file" $'Not found\nrc=1' "$(out other.txt)"
printf 'T:plain file\r\n' > both.txt && "$qzpack" pack both.txt -o both.txt.QZX
check "the existing file comes first" "rc=0" "$(out --screen-dump f.screen both.txt)"
check "the existing file's screen" "plain file" "$(head -1 f.screen)"

# A run that started exits with status 0 however it ends: Ctrl-C at the stop prompt writes
# the key word and ends it.
printf 'Q:bad\r\nT:never\r\n' > stop.txt && "$qzpack" pack stop.txt -o STOP.QZX
check "ctrl-c" "2e03,rc=0" "$(out --keys '{Ctrl-C}' stop)"
# A used-up key script ends the run at the key wait with a note on standard error.
"$qz" --headless --screen-dump u.screen stop > u.out 2> u.err; rc=$?
check "used up status" 0 "$rc"
check "used up note" 1 "$(grep -c 'key script' u.err)"
check "used up dump" "op code error  in following line:" "$(sed -n 2p u.screen)"

# Transcript: every character shown, a carriage return as a line feed.
printf 'T:A\xC9\xCD\xBB\r\n' > tr.txt && "$qzpack" pack tr.txt -o TR.QZX
out --transcript tr.out tr > /dev/null
check "transcript bytes" "$(printf 'A\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97\n')" "$(cat tr.out)"

# Option errors exit with status 2.
# A key file is read up to 16 MiB: one that never ends (a device) is refused at once.
for bad in "--bogus" "--keys" "--clock sometimes x" "--drive nonsense x" "--keys {Nope} x" \
           "--keys-file /nonexistent/keys x" "--keys-file /dev/zero x"; do
  # shellcheck disable=SC2086
  timeout 20 "$qz" $bad > /dev/null 2> err.txt; rc=$?
  check "option error status: $bad" 2 "$rc"
  check "option error usage: $bad" 1 "$(grep -c '^usage: qz' err.txt)"
done
check "key file too large" 1 "$(grep -c "key file '/dev/zero' is larger than 16 MiB" err.txt)"
check "help" 0 "$("$qz" --help > /dev/null; echo $?)"
check "version" "qz" "$("$qz" --version | cut -d' ' -f1)"
check "double dash" $'Not found\nrc=1' "$(out -- --notanoption)"

if [ "$fails" -ne 0 ]; then echo "$fails check(s) failed"; exit 1; fi
echo "all start-up checks passed"
