#!/usr/bin/env bash
# Ctrl-C ends the run wherever the program waits or loops, with status 0, the screen as it
# was and the break shown on standard output: at an answer (the key word of the key read,
# "2e03,"), at a stop prompt (likewise) and at a break check while the program runs or
# waits, also inside one long statement ("^C").
#
# A table of program cases (see tests/run-program-case), one call of `row` each:
#   row NAME KEYS STDOUT <<'END'      STDOUT is a printf format
#   lesson lines
#   --- screen
#   the expected screen (trailing blank rows left out)
#   END
# Each row becomes a case folder that run-program-case checks as it checks any other.
#   tests/programs/ctrl_c.sh QZ QZPACK     run the cases
#   tests/programs/ctrl_c.sh --write DIR   only write the case folders into DIR (fuzz seeds)
set -euo pipefail
# shellcheck source=../case-table.sh
source "$(dirname "$(realpath "$0")")/../case-table.sh"
table_begin "$@"

row() {
  local name=$1 dir=$work/$1
  mkdir "$dir"
  printf '%s' "$2" > "$dir/keys"
  # shellcheck disable=SC2059  # the expected output is given as a format
  printf "$3" > "$dir/expected.stdout"
  run_row "$name" "$dir"
}

row accept_ctrl_c 'ab{Ctrl-C}' '2e03,' <<'END'
R: Ctrl-C typed into an answer ends the run
T:answer:
A:
T:never shown
--- screen
answer:
ab
END

row accept_ctrl_c_timed '{wait 3}{Ctrl-C}' '2e03,' <<'END'
R: Ctrl-C ends a timed single-key answer before its time is up
P:t10
T:answer:
As:
T:never shown
--- screen
answer:
END

row ctrl_c_at_prompt '{Ctrl-C}' '2e03,' <<'END'
R: Ctrl-C at the prompt after an error report ends the run
T:before
Z:stop here
T:never shown
--- screen
before

op code error  in following line:
Z:stop here
Press Ctrl-C to stop program,
or press any other key to go on.
END

row execute_ctrl_c '{wait 3}{Ctrl-C}' '^C\n' <<'END'
R: a Ctrl-C typed while a line of X: runs itself ends the run
D:s$(10)
C:s$="X:s$"
T:looping
X:s$
T:not reached
--- screen
looping
END

row jump_ctrl_c '{wait 3}{Ctrl-C}' '^C\n' <<'END'
R: a Ctrl-C typed while a loop of jumps runs ends the run
T:looping
*l J:l
--- screen
looping
END

row wait_ctrl_c '{wait 9}{Ctrl-C}' '^C\n' <<'END'
R: a Ctrl-C typed during W: ends the wait and the run
T:waiting
W:50
T:never shown
--- screen
waiting
END

row tune_ctrl_c '{wait 9}{Ctrl-C}' '^C\n' <<'END'
R: a Ctrl-C typed while a long tune plays ends the tune and the run
T:playing
S: *100(100,5)
T:never shown
--- screen
playing
END

row graphics_repeat_ctrl_c '{wait 9}{Ctrl-C}' '^C\n' <<'END'
R: a Ctrl-C typed while a G: repeat group runs ends the line and the run
Ts:m19
T:drawing
G: *1000(w 1 f 1)
T:never shown
--- screen
drawing
END

table_end "ctrl-c cases"
