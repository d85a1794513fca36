# The frame of a table of program cases written by hand: each row becomes a case folder that
# run-program-case checks as it checks any other. Sourced by the table scripts, which are
# called as
#   SCRIPT QZ QZPACK      run the cases
#   SCRIPT --write DIR    only write the case folders into DIR (fuzz seeds)

# Reads the script's arguments: sets runner, write_only, work (and qz, qzpack), failed.
table_begin() {
  runner=$(dirname "$(realpath "$0")")/../run-program-case
  if [ "${1:-}" = --write ]; then
    write_only=1 work=$2
  else
    write_only=0 qz=$1 qzpack=$2 work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
  fi
  unset QZ_BLESS  # the rows are written by hand: always compare
  failed=()
}

# Writes the files the case expects after its run: each argument is NAME=TEXT (TEXT a printf
# format), or !NAME for a file that must not exist.
expected_files() {
  local dir=$1 file
  shift
  for file in "$@"; do
    if [ "${file:0:1}" = '!' ]; then
      printf '%s\n' "${file:1}" >> "$dir/absent-files"
      continue
    fi
    mkdir -p "$(dirname "$dir/expected-files/${file%%=*}")"
    # shellcheck disable=SC2059  # the file's text is given as a format
    printf "${file#*=}" > "$dir/expected-files/${file%%=*}"
  done
}

# Splits the row's text on standard input at its "--- screen" line into the lesson and the
# expected screen, then runs the case (unless only writing).
run_row() {
  local name=$1 dir=$2
  awk -v lesson="$dir/lesson.txt" -v screen="$dir/expected.screen" '
    /^--- screen$/ { in_screen = 1; next }
    { print > (in_screen ? screen : lesson) }'
  [ "$write_only" = 1 ] && return
  echo "== $name"
  "$runner" "$qz" "$qzpack" "$dir" || failed+=("$name")
}

# Ends the table: its status, and WHAT passed.
table_end() {
  [ "$write_only" = 1 ] && exit 0
  if [ ${#failed[@]} -ne 0 ]; then
    echo "failed: ${failed[*]}"
    exit 1
  fi
  echo "all $1 passed"
}
