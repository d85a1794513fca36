#!/usr/bin/env bash
# --record-keys: a lesson played in the terminal (a tmux pane) writes the keys typed as a key
# script, and that script replayed headless with --keys-file ends on the same screen: the
# answers typed at A: (written without times), a key that cuts a pause short and one that
# stops a loop polling the built-in key (both written with their {wait N}), so that the
# replay counts the loop's rounds exactly as the terminal run did.
# Usage: bash tests/shell/record_keys.sh <path-to-qz> <path-to-qzpack>
# Exits 0 on success, 1 on failure, 77 when it cannot run.

NEEDS="diff"
source "$(dirname "$0")/lib/tmux_pane.sh"

printf '%s\r\n' 'T:What is your name?' 'A:' 'T:Hello #%b' 'T:Press a key during the pause' \
  'W:200' 'T:Pause over' 'T:Press a key to stop counting' 'C:n=0' '*count C:n=n+1' \
  'J(key(0)=0):count' 'T:Counted #n' 'T:Type a word:' 'A:' 'T:You typed #%b' >"$WORK/lesson.txt"

cat >"$WORK/run.sh" <<EOF
cd "$WORK" && "$QZ" --tty --plain --record-keys keys.txt --screen-dump tty.dump lesson.txt
echo "QZ_EXIT=\$?"
exec sleep 60
EOF
start_pane "$WORK/run.sh"

# type_keys KEY...: each key on its own, as a person types.
type_keys() {
  for key in "$@"; do
    tmx send-keys -t qz "$key"
    sleep 0.1
  done
}

wait_for "What is your name?" || give_up "the lesson did not start"
type_keys A d a Enter
wait_for "Press a key during the pause" || give_up "the first answer was not taken"
sleep 0.5
type_keys x
wait_for "Press a key to stop counting" || give_up "the key did not end the pause"
sleep 0.5
type_keys z
wait_for "Type a word:" || give_up "the key did not stop the loop"
type_keys d o g Enter
wait_for "QZ_EXIT=" || give_up "the run did not end"
grep -qF "QZ_EXIT=0" <<<"$(capture)" || fail "qz did not exit with status 0"

KEYS=$(cat "$WORK/keys.txt")
[[ "$KEYS" == $'Ada\n{wait '[0-9]*'}x{wait '[0-9]*'}zdog' ]] ||
  fail "the recorded key script is not as expected: $(cat -A "$WORK/keys.txt")"

(cd "$WORK" && "$QZ" --headless --plain --keys-file keys.txt --screen-dump replay.dump lesson.txt \
  >replay.out 2>replay.err) || fail "the replay failed: $(cat "$WORK/replay.err")"
[ -s "$WORK/replay.err" ] && fail "the replay did not use its keys as recorded: $(cat "$WORK/replay.err")"
grep -q "^Counted [0-9]" "$WORK/tty.dump" || fail "the terminal run did not count: $(cat "$WORK/tty.dump")"
diff -u "$WORK/tty.dump" "$WORK/replay.dump" >"$WORK/diff" ||
  fail "the replay ends on another screen: $(cat "$WORK/diff")"

if [ "$FAILURES" -ne 0 ]; then
  echo "$FAILURES check(s) failed" >&2
  exit 1
fi
