# Sourced by the tests that drive qz in a pseudo-terminal made by tmux, after setting NEEDS
# to the further tools the test uses. With the test's arguments (<path-to-qz> ...) it sets
# QZ, WORK and FAILURES, or ends the test with status 77 and the reason when qz, tmux or one
# of those tools cannot be had. It gives:
#   tmx ARGS...        tmux on a server of this test's own (ended, and WORK removed, at exit)
#   start_pane SCRIPT  runs bash SCRIPT in an 80 x 25 pane named qz
#   capture [-e]       the pane's text (with -e, with its escapes)
#   wait_for TEXT      polls the pane until TEXT shows, for up to about 5 seconds
#   fail WHAT          counts a failed check
#   give_up WHAT       the run cannot go on: shows the pane and fails

set -u

if [ $# -lt 1 ]; then
  echo "usage: $0 <path-to-qz> [<path-to-qzpack>]" >&2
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
for tool in mktemp grep sleep ${NEEDS:-}; do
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

start_pane() {
  if ! tmx new-session -d -x 80 -y 25 -s qz "bash --noprofile --norc $1"; then
    echo "SKIP: tmux cannot start a session here" >&2
    exit 77
  fi
}

capture() { tmx capture-pane -p -t qz "$@" 2>/dev/null; }

wait_for() {
  local end=$((SECONDS + 5))
  while [ "$SECONDS" -le "$end" ]; do
    if capture | grep -qF -- "$1"; then return 0; fi
    sleep 0.05
  done
  return 1
}

give_up() {
  fail "$1; the pane shows:"
  capture >&2
  echo "$FAILURES check(s) failed" >&2
  exit 1
}
