#!/usr/bin/env bash
# The terminal front end in a pseudo-terminal (tmux): the screen with its box characters,
# keys at the stop prompt, Ctrl-C ending the run, and the terminal given back afterwards.
# Usage: bash tests/shell/terminal.sh <path-to-qz> <path-to-qzpack>
# Exits 0 on success, 1 on failure, 77 when it cannot run.

set -u

if [ $# -lt 1 ]; then
  echo "usage: $0 <path-to-qz> <path-to-qzpack>" >&2
  exit 77
fi
QZ=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
if [ ! -x "$QZ" ]; then
  echo "SKIP: $1 is not executable" >&2
  exit 77
fi
if ! command -v tmux >/dev/null 2>&1; then
  echo "SKIP: tmux is not installed, so there is no pseudo-terminal to test in" >&2
  exit 77
fi
for tool in mktemp grep sleep stty; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool not available" >&2
    exit 77
  fi
done

WORK=$(mktemp -d) || exit 77
SOCKET=qztest-$$
unset TMUX
tmx() { tmux -u -L "$SOCKET" -f /dev/null "$@"; }
cleanup() {
  tmx kill-server >/dev/null 2>&1
  rm -rf "$WORK"
}
trap cleanup EXIT

FAILURES=0
fail() {
  echo "FAIL: $*" >&2
  FAILURES=$((FAILURES + 1))
}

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

if ! tmx new-session -d -x 80 -y 25 -s qz "bash --noprofile --norc $WORK/run.sh"; then
  echo "SKIP: tmux cannot start a session here" >&2
  exit 77
fi

capture() { tmx capture-pane -p -t qz "$@" 2>/dev/null; }

# wait_for TEXT: polls the pane until TEXT shows, for up to about 5 seconds.
wait_for() {
  local end=$((SECONDS + 5))
  while [ "$SECONDS" -le "$end" ]; do
    if capture | grep -qF -- "$1"; then return 0; fi
    sleep 0.05
  done
  return 1
}

# give_up WHAT: the run cannot go on; shows the pane and fails.
give_up() {
  fail "$1; the pane shows:"
  capture >&2
  echo "$FAILURES check(s) failed" >&2
  exit 1
}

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

if [ "$FAILURES" -ne 0 ]; then
  echo "$FAILURES check(s) failed" >&2
  exit 1
fi
echo "terminal front end: all checks passed"
exit 0
