#!/usr/bin/env bash
# Line mode (--lines) from pipes and files: the text shown on standard output (the same as
# the transcript) while the screen dump and PNG are still written, the same run as a
# headless one with the same keys as a script, answers from a slow writer, prompts that
# reach a reader before it must answer, key polls that never block, input that is not UTF-8,
# the key script typed before standard input, and TERM=dumb choosing line mode.
set -uo pipefail
qz=$(realpath "$1")
work=$(mktemp -d)
cleanup() {
  exec 3>&- 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# A small quiz: two answers, then "Bye".
cat > quiz.txt <<'END'
T:What is 6 times 7?
A:
M:42
TY:Right!
TN:No.
T:Largest planet?
A:
Ms:jupiter
TY:Right!
TN:No.
T:Bye
END

# A pipe of answers goes through the quiz; standard output is the transcript.
printf '42\nJupiter\n' | "$qz" --lines --screen-dump s.txt --png p.png --transcript t.txt \
  --plain quiz.txt > out.txt 2> err.txt
status=$?
[ "$status" = 0 ] || fail "a piped quiz: status $status"
[ "$(grep -c '^Right!$' out.txt)" = 2 ] || fail "a piped quiz: not right twice: $(cat out.txt)"
[ "$(tail -1 out.txt)" = Bye ] || fail "a piped quiz did not end with Bye: $(cat out.txt)"
[ -s err.txt ] && fail "a piped quiz that ends by itself wrote on standard error: $(cat err.txt)"
cmp -s out.txt t.txt || fail "standard output is not the transcript"
grep -qx 'Jupiter' s.txt || fail "no screen dump with the answer"
[ "$(head -c 8 p.png | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a ] || fail "no PNG image"

# The same screen as a headless run given the same keys as a script.
"$qz" --headless --keys $'42\nJupiter\n' --screen-dump h.txt --plain quiz.txt > /dev/null 2>&1
cmp -s s.txt h.txt || fail "the line run's screen differs from the headless run's"

# End of input at a key read: the run ends there, its outputs written, a note, status 0.
printf '42\n' | "$qz" --lines --screen-dump e.txt --plain quiz.txt > out.txt 2> err.txt
status=$?
[ "$status" = 0 ] || fail "input ending mid-lesson: status $status"
[ "$(tail -1 out.txt)" = "Largest planet?" ] || fail "input ending: the text: $(cat out.txt)"
grep -q '^qz: standard input ended while the program waits for a key; run ended$' err.txt ||
  fail "input ending: no note: $(cat err.txt)"
grep -qx 'Largest planet?' e.txt || fail "input ending: no screen dump"
"$qz" --lines --plain quiz.txt < /dev/null > out.txt 2> err.txt || fail "empty input: status $?"
[ "$(cat out.txt)" = "What is 6 times 7?" ] || fail "empty input: $(cat out.txt)"

# A slow writer: each answer is read when it comes, and the run is the same.
{ sleep 0.3; printf '42\n'; sleep 0.3; printf 'Jupiter\n'; } |
  "$qz" --lines --plain quiz.txt > out.txt 2> err.txt
[ "$(grep -c '^Right!$' out.txt)" = 2 ] || fail "a slow writer: $(cat out.txt) $(cat err.txt)"

# A reader sees each prompt before it answers it: the answers are written only after the
# question has been read back from qz's standard output.
coproc QZ { "$qz" --lines --plain quiz.txt 2>&1; }
qz_pid=$QZ_PID
exec {from_qz}<&"${QZ[0]}" {to_qz}>&"${QZ[1]}"
answer() {  # PROMPT ANSWER: reads lines until PROMPT, then answers
  local line
  while IFS= read -r -t 10 line <&"$from_qz"; do
    [ "$line" = "$1" ] && { printf '%s\n' "$2" >&"$to_qz"; return 0; }
  done
  fail "the prompt '$1' never came"
  return 1
}
answer "What is 6 times 7?" 42 && answer "Largest planet?" Jupiter
exec {to_qz}>&-
rest=$(timeout 10 cat <&"$from_qz")
exec {from_qz}<&-
wait "$qz_pid" 2>/dev/null
grep -qx Bye <<<"$rest" || fail "a conversation through pipes did not end with Bye: $rest"

# A key poll (the built-in key) does not wait for input that has not come: the pipe stays
# open and empty, and the lesson goes on.
printf 'C:k=key(0)\nT:polled [#k]\n' > poll.txt
mkfifo fifo
exec 3<> fifo
timeout 10 "$qz" --lines --plain poll.txt < fifo > out.txt 2> err.txt
status=$?
exec 3>&-
[ "$status" = 0 ] || fail "a key poll on an open, empty pipe: status $status"
[ "$(cat out.txt)" = "polled [0]" ] || fail "a key poll: $(cat out.txt)"

# Bytes that are not UTF-8 are skipped, with a note; the rest is typed.
printf '4\3772\nJupiter\n' | "$qz" --lines --plain quiz.txt > out.txt 2> err.txt
[ "$(grep -c '^Right!$' out.txt)" = 2 ] || fail "a stray byte: $(cat out.txt)"
[ "$(grep -c 'skipped' err.txt)" = 1 ] || fail "a stray byte: no note: $(cat err.txt)"

# The key script is typed first, then standard input.
printf 'Jupiter\n' | "$qz" --lines --keys '42{Enter}' --plain quiz.txt > out.txt 2> err.txt
[ "$(grep -c '^Right!$' out.txt)" = 2 ] || fail "a key script before input: $(cat out.txt)"

# TERM=dumb without a front end named is line mode; a front end named keeps its own.
printf '42\nJupiter\n' | TERM=dumb "$qz" --plain quiz.txt > out.txt 2> err.txt
[ "$(grep -c '^Right!$' out.txt)" = 2 ] || fail "TERM=dumb is not line mode: $(cat out.txt)"
printf '42\nJupiter\n' | TERM=dumb "$qz" --headless --plain quiz.txt > out.txt 2> err.txt
[ -s out.txt ] && fail "TERM=dumb --headless wrote the text: $(cat out.txt)"
grep -q 'key script is used up' err.txt || fail "TERM=dumb --headless: $(cat err.txt)"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all line-mode checks passed"
