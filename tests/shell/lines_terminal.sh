#!/usr/bin/env bash
# Line mode at a terminal (tmux): keys are read a character at a time without the
# terminal's echo, so each answer shows once (the lesson's own echo); Backspace is a key of
# the answer's editing; a key cuts a W: pause short; Ctrl-C ends the run with status 0 and
# the terminal modes are given back; TERM=dumb chooses line mode by itself.
# Usage: bash tests/shell/lines_terminal.sh <path-to-qz> <path-to-qzpack>
# Exits 0 on success, 1 on failure, 77 when it cannot run.

NEEDS="stty"
source "$(dirname "$0")/lib/tmux_pane.sh"

cat >"$WORK/quiz.txt" <<'END'
T:What is 6 times 7?
A:
M:42
TY:Right!
TN:No.
T:Largest planet?
A:
Ms:jupiter
TY:Right planet!
TN:No planet.
T:Press a key.
W:600
T:One more?
A:
T:never shown
END

# The pane runs the quiz, records how it ended and the modes left, then runs a lesson under
# TERM=dumb without naming a front end.
printf 'T:dumb terminal\nA:\nT:[#%%b] done\n' >"$WORK/dumb.txt"
cat >"$WORK/run.sh" <<EOF
cd "$WORK"
"$QZ" --lines --plain quiz.txt
echo "QZ_EXIT=\$?"
stty -a >stty.txt 2>&1
echo "STTY_DONE"
TERM=dumb "$QZ" --plain dumb.txt
echo "DUMB_EXIT=\$?"
exec sleep 60
EOF

start_pane "$WORK/run.sh"
wait_for "What is 6 times 7?" || give_up "the first question never appeared"
tmx send-keys -t qz 4 2 Enter
wait_for "Right!" || give_up "the first answer was not taken"
[ "$(capture | grep -c '^42$')" = 1 ] || fail "the answer does not show exactly once"

# Backspace (DEL from the terminal) edits the answer.
tmx send-keys -t qz j u p x BSpace i t e r Enter
wait_for "Right planet!" || give_up "Backspace did not edit the answer"

# A 60-second W: pause ends at a key.
wait_for "Press a key." || give_up "the pause never came"
tmx send-keys -t qz x
wait_for "One more?" || give_up "a key did not cut the W: pause short"

tmx send-keys -t qz C-c
if wait_for "STTY_DONE"; then
  SCREEN=$(capture)
  grep -qF "QZ_EXIT=0" <<<"$SCREEN" || fail "qz did not exit with status 0 after Ctrl-C"
  grep -qF "never shown" <<<"$SCREEN" && fail "the lesson went on after Ctrl-C"
  STTY=$(cat "$WORK/stty.txt")
  grep -qw -- "icanon" <<<"$STTY" && ! grep -qw -- "-icanon" <<<"$STTY" ||
    fail "canonical mode was not restored: $STTY"
  grep -qw -- "echo" <<<"$STTY" && ! grep -qw -- "-echo" <<<"$STTY" ||
    fail "echo was not restored: $STTY"
else
  give_up "Ctrl-C did not end the run"
fi

wait_for "dumb terminal" || give_up "TERM=dumb did not run the lesson"
tmx send-keys -t qz o k Enter
wait_for "DUMB_EXIT=0" || give_up "the TERM=dumb run did not end"
grep -qF "[ok] done" <<<"$(capture)" || fail "TERM=dumb: the answer was not taken in line mode"

if [ "$FAILURES" -ne 0 ]; then
  echo "$FAILURES check(s) failed" >&2
  exit 1
fi
echo "all line-mode terminal checks passed"
