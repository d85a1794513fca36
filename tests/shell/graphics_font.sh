#!/usr/bin/env bash
# The example graphics font is what its script makes from the console font it names.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source=/usr/share/consolefonts/Lat15-Fixed13.psf.gz
command -v python3 > /dev/null && [ -f "$source" ] || exit 77
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$root/scripts/make-graphics-font" --source "$source" "$work/PROP13.QZF"
cmp "$work/PROP13.QZF" "$root/examples/fonts/PROP13.QZF"
