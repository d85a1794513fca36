#!/usr/bin/env bash
# scripts/check-layers fails on an upward use, whether it comes through an include or through
# a function declared by hand (found in the object files), and passes a downward one. It runs
# on a small copy of the layout: two folders, one object file each.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
for tool in git nm c++filt "${CXX:-c++}"; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed" >&2; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/scripts" "$work/src/console" "$work/src/interp"
cp "$repo/scripts/check-layers" "$work/scripts/"
objects=$work/build-test/CMakeFiles/qzcore.dir/src
mkdir -p "$objects/console" "$objects/interp"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Writes the two sources, builds their objects and runs the check: expect STATUS, and each
# further argument in its output.
check() {
  local status=$1; shift
  (cd "$work" && git init -q . && git add -A src)
  "${CXX:-c++}" -I "$work/src" -c -x c++ "$work/src/console/accept.cpp" -o "$objects/console/accept.cpp.o"
  "${CXX:-c++}" -c -x c++ "$work/src/interp/use.cpp" -o "$objects/interp/use.cpp.o"
  local got=0 out
  out=$("$work/scripts/check-layers" 2>&1) || got=$?
  [ "$got" -eq "$status" ] || fail "status $got, not $status: $out"
  for text in "$@"; do
    [[ "$out" == *"$text"* ]] || fail "no \"$text\" in: $out"
  done
}

# Downward: interp calls console.
printf 'namespace qz { void accept_answer() {} }\n' >"$work/src/console/accept.cpp"
printf 'namespace qz { void accept_answer(); void use_statement() { accept_answer(); } }\n' \
  >"$work/src/interp/use.cpp"
check 0

# Upward through a declaration by hand: only the objects show it.
printf 'namespace qz { void use_statement(); void accept_answer() { use_statement(); } }\n' \
  >"$work/src/console/accept.cpp"
check 1 "console/accept.cpp.o uses qz::use_statement() from interp (console may not use it)"

# Upward through an include.
printf 'namespace qz { void use_statement(); }\n' >"$work/src/interp/handlers.h"
printf '#include "interp/handlers.h"\nnamespace qz { void accept_answer() {} }\n' \
  >"$work/src/console/accept.cpp"
check 1 "src/console/accept.cpp includes interp/handlers.h (console may not use interp)"

# Without objects the symbol check says that it is skipped.
out=$("$work/scripts/check-layers" "$work/nowhere" 2>&1) && fail "passed an upward include" || true
[[ "$out" == *"the symbol check is skipped"* ]] || fail "no notice of the skipped check: $out"

[ "$failures" -eq 0 ] && echo "check-layers: all checks behave"
exit $((failures != 0))
