#!/usr/bin/env bash
# The terminal front end in a graphics mode (tmux): a drawing in mode 19 shown with
# half-block cells in its colours (24-bit and 256-colour), the hint line at the bottom, and
# a clean text screen after the lesson goes back to a text mode.
# Usage: bash tests/shell/terminal_graphics.sh <path-to-qz> [<path-to-qzpack>]
# Exits 0 on success, 1 on failure, 77 when it cannot run.

NEEDS="tail"
source "$(dirname "$0")/lib/tmux_pane.sh"

# Mode 19: a yellow (14) line one pixel high across the middle and a light blue (9) line
# one pixel wide down the middle, poked into A000h; a key; then mode 3 with a line of text
# and another key.
printf '%s\r\n' 'Ts:m19' 'C:%a=40960' \
  'C:i=0' '*h Px:32000+i,14' 'C:i=i+1' 'J(i<320):h' \
  'C:i=0' '*v Px:i*320+160,9' 'C:i=i+1' 'J(i<200):v' \
  'A:' 'Ts:m3' 'T:back in text' 'A:' >"$WORK/lesson.txt"

# The lesson runs twice: with 24-bit colour, then (after a line typed at the shell) with the
# 256-colour palette.
cat >"$WORK/run.sh" <<EOF
QZ_COLORS=truecolor "$QZ" --tty --plain "$WORK/lesson.txt"
echo "FIRST_EXIT=\$?"
read -r _
QZ_COLORS=256 "$QZ" --tty --plain "$WORK/lesson.txt"
echo "SECOND_EXIT=\$?"
exec sleep 60
EOF

start_pane "$WORK/run.sh"

HINT="graphics shown approximately; qz --window shows the picture exactly"

# check_picture WHAT YELLOW BLUE: the picture is shown, with the escapes selecting the
# yellow foreground and the light blue background of the lines.
check_picture() {
  wait_for "$HINT" || give_up "$1: the hint line never appeared"
  # The last of the lines may still be on its way: wait for both.
  local end=$((SECONDS + 5)) colours
  while [ "$SECONDS" -le "$end" ]; do
    colours=$(capture -e)
    if grep -qF -- "$2" <<<"$colours" && grep -qF -- "$3" <<<"$colours"; then break; fi
    sleep 0.05
  done
  local screen
  screen=$(capture)
  grep -qF "▀▀▀▀▀▀▀▀▀▀" <<<"$screen" || fail "$1: no row of half-block cells for the yellow line"
  grep -qF -- "$2" <<<"$colours" || fail "$1: the yellow line's colour ($2) is not in the pane"
  grep -qF -- "$3" <<<"$colours" || fail "$1: the blue line's colour ($3) is not in the pane"
  # The hint is on the last row, dim, and the picture does not reach it.
  tail -n 1 <<<"$screen" | grep -qF "$HINT" || fail "$1: the hint is not on the last row"
  tail -n 1 <<<"$colours" | grep -qF $'\e[2m' || fail "$1: the hint is not dim"
  tail -n 1 <<<"$screen" | grep -qF "▀" && fail "$1: the picture covers the hint row"
  # Back to the text mode: only the text, no picture and no hint left.
  tmx send-keys -t qz Enter
  wait_for "back in text" || give_up "$1: the text mode never showed"
  sleep 0.2
  screen=$(capture)
  grep -qF "▀" <<<"$screen" && fail "$1: half-block cells stayed after the switch to text"
  grep -qF "$HINT" <<<"$screen" && fail "$1: the hint stayed after the switch to text"
  tmx send-keys -t qz Enter
}

check_picture "24-bit colour" "38;2;255;255;85" "48;2;85;85;255"
wait_for "FIRST_EXIT=0" || give_up "the first run did not end with status 0"
tmx send-keys -t qz Enter
check_picture "256 colours" "38;5;227" "48;5;63"
wait_for "SECOND_EXIT=0" || give_up "the second run did not end with status 0"

if [ "$FAILURES" -ne 0 ]; then
  echo "$FAILURES check(s) failed" >&2
  exit 1
fi
echo "terminal graphics: all checks passed"
exit 0
