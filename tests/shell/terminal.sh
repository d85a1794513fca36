#!/usr/bin/env bash
# The terminal front end in a pseudo-terminal (tmux): the screen with its box characters,
# keys at the stop prompt, Ctrl-C ending the run (at a prompt and inside a long statement),
# and the terminal given back afterwards.
# Usage: bash tests/shell/terminal.sh <path-to-qz> <path-to-qzpack>
# Exits 0 on success, 1 on failure, 77 when it cannot run.

NEEDS="stty"
source "$(dirname "$0")/lib/tmux_pane.sh"

# A lesson that types a question and a line of box characters (code page 437 bytes), stops
# on a bad statement, types a line, stops again, and would type one more line.
printf 'T:What is the capital of France?\n' >"$WORK/lesson.txt"
printf 'T:\xC9\xCD\xCD\xCD\xBB\n' >>"$WORK/lesson.txt"
printf 'Q:x\nT:After the first stop\nQ:y\nT:Never shown\n' >>"$WORK/lesson.txt"

# The pane runs qz, then records how it ended and the terminal modes it left behind.
cat >"$WORK/run.sh" <<EOF
QZ_COLORS=256 "$QZ" --tty --plain "$WORK/lesson.txt"
echo "QZ_EXIT=\$?"
stty -a >"$WORK/stty.txt" 2>&1
echo "STTY_DONE"
exec sleep 60
EOF

start_pane "$WORK/run.sh"

if wait_for "Press Ctrl-C to stop program"; then
  SCREEN=$(capture)
  grep -qF "What is the capital of France?" <<<"$SCREEN" || fail "the question is not shown"
  grep -qF "╔═══╗" <<<"$SCREEN" || fail "the box characters are not shown as ╔═══╗"
  grep -qF "Q:x" <<<"$SCREEN" || fail "the stop prompt does not show the bad line"
  # The light grey text in the 256-colour palette.
  capture -e | grep -qF "38;5;248" || fail "no 256-colour foreground in the pane"
else
  give_up "the first stop prompt never appeared"
fi

# Escape (a lone ESC, told from a sequence by its timeout) goes on past the prompt.
tmx send-keys -t qz Escape
wait_for "After the first stop" || give_up "the key did not go on past the first stop prompt"
wait_for "Q:y" || give_up "the second stop prompt never appeared"


# Ctrl-C at the second prompt ends the run.
tmx send-keys -t qz C-c
if wait_for "STTY_DONE"; then
  SCREEN=$(capture)
  grep -qF "QZ_EXIT=0" <<<"$SCREEN" || fail "qz did not exit with status 0"
  grep -qF "2e03," <<<"$SCREEN" || fail "the key word 2e03, was not written after the screen"
  grep -qF "Never shown" <<<"$SCREEN" && fail "the lesson went on after Ctrl-C"
  # The terminal was given back: the lesson's last screen is printed once as plain text,
  # and the key word follows it.
  [ "$(grep -cF "What is the capital" <<<"$SCREEN")" = 1 ] ||
    fail "the lesson's last screen was not printed once after the run"
  grep -A30 -F "What is the capital" <<<"$SCREEN" | grep -qF "2e03," ||
    fail "the key word did not follow the lesson's last screen"
  [ "$(tmx display-message -p -t qz '#{cursor_flag}')" = "1" ] || fail "the cursor was left hidden"
  STTY=$(cat "$WORK/stty.txt")
  grep -qw -- "icanon" <<<"$STTY" && ! grep -qw -- "-icanon" <<<"$STTY" ||
    fail "canonical mode was not restored: $STTY"
  grep -qE "(^| )echo( |$)" <<<"$STTY" || fail "echo was not restored: $STTY"
  grep -qE "(^| )icrnl( |$)" <<<"$STTY" || fail "icrnl was not restored: $STTY"
  grep -qF "intr = ^C" <<<"$STTY" || fail "the interrupt character was not restored: $STTY"
else
  give_up "the run did not end on Ctrl-C"
fi

# Ctrl-C typed while one long statement runs (a G: line of some 36 hours) is seen by DOS's
# break check there: the run ends with status 0 and its screen dump written.
tmx kill-session -t qz
printf 'K:"started"\nTs:m19\nT:working\nG: *32767(x 32767 y 32767 f 32767)\nT:never\n' \
  >"$WORK/long.txt"
cat >"$WORK/long.sh" <<EOF
cd "$WORK" && "$QZ" --tty --plain --screen-dump long.dump long.txt
echo "QZ_EXIT=\$?"
exec sleep 60
EOF
start_pane "$WORK/long.sh"
for _ in $(seq 100); do [ -s "$WORK/k.rec" ] && break; sleep 0.05; done
sleep 0.3
tmx send-keys -t qz C-c
if wait_for "QZ_EXIT="; then
  SCREEN=$(capture)
  grep -qF "QZ_EXIT=0" <<<"$SCREEN" || fail "a long line: qz did not exit with status 0"
  grep -qF "^C" <<<"$SCREEN" || fail "a long line: the break was not shown as ^C"
  grep -qF "working" "$WORK/long.dump" || fail "a long line: no screen dump"
  grep -qF "never" "$WORK/long.dump" && fail "a long line: the lesson went on"
else
  give_up "Ctrl-C did not end a long G: line"
fi

if [ "$FAILURES" -ne 0 ]; then
  echo "$FAILURES check(s) failed" >&2
  exit 1
fi
echo "terminal front end: all checks passed"
exit 0
