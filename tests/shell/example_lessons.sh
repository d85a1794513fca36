#!/usr/bin/env bash
# The example lessons run to their end without an error message.
set -euo pipefail
qz=$(realpath "$1")
examples=$(realpath "$(dirname "$0")/../../examples")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

"$qz" --headless --plain --keys '{Enter}' --transcript turtle.txt "$examples/turtle.txt"
grep -q 'A house in the sun' turtle.txt
if grep -q 'error' turtle.txt; then cat turtle.txt; exit 1; fi
echo ok
