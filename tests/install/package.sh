#!/usr/bin/env bash
# Builds the Debian package from a build tree that is already built (cpack, as make package
# does, without building again), and checks it: its control fields and declared
# dependencies, its file list, the desktop file and the MIME type, and that the qz and
# qzpack it holds, unpacked with dpkg -x, run the turtle lesson headless to its expected
# screen. Run as root with QZ_TEST_INSTALL=1, it also installs the package with apt-get,
# runs the installed /usr/bin/qz the same way and purges the package again (not when a
# package qz is installed already).
# Usage: bash tests/install/package.sh BUILD-DIR SOURCE-DIR
# Exits 0 on success, 1 on failure, 77 when it cannot run.

set -u

if [ $# -ne 2 ]; then
  echo "usage: $0 BUILD-DIR SOURCE-DIR" >&2
  exit 77
fi
BUILD=$(cd "$1" && pwd)
SOURCE=$(cd "$2" && pwd)
for tool in cpack dpkg-deb dpkg-shlibdeps dpkg python3 gzip cmp; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is not installed (dpkg-shlibdeps: Debian package dpkg-dev)" >&2
    exit 77
  fi
done
if [ ! -f "$BUILD/CPackConfig.cmake" ] || [ ! -x "$BUILD/qz" ]; then
  echo "SKIP: $BUILD is not a built build tree" >&2
  exit 77
fi

WORK=$(mktemp -d) || exit 77
trap 'rm -rf "$WORK"' EXIT
FAILURES=0
fail() {
  echo "FAIL: $*" >&2
  FAILURES=$((FAILURES + 1))
}

# --- Build the package.
if ! cpack --config "$BUILD/CPackConfig.cmake" -B "$WORK/package" >"$WORK/cpack.log" 2>&1; then
  cat "$WORK/cpack.log" >&2
  fail "cpack could not build the package"
  exit 1
fi
VERSION=$(sed -n 's/^project(qz VERSION \([0-9.]*\).*/\1/p' "$SOURCE/CMakeLists.txt")
ARCH=$(dpkg --print-architecture)
DEB="$WORK/package/qz_${VERSION}_${ARCH}.deb"
if [ ! -f "$DEB" ]; then
  fail "no package qz_${VERSION}_${ARCH}.deb; cpack made: $(ls "$WORK/package")"
  exit 1
fi

# --- Control fields.
field() { dpkg-deb --field "$DEB" "$1"; }
[ "$(field Package)" = qz ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$VERSION" ] || fail "Version is '$(field Version)', not $VERSION"
[ "$(field Architecture)" = "$ARCH" ] || fail "Architecture is '$(field Architecture)'"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Description)" ] || fail "no Description"
# The libraries qz and qzpack are linked with must be declared, and SDL 2, which qz loads
# for its window and sound, recommended.
DEPENDS=$(field Depends)
for library in libc6 libpng16-16 libx86emu; do
  case "$DEPENDS" in
    *"$library"*) ;;
    *) fail "Depends lacks $library: '$DEPENDS'" ;;
  esac
done
case "$(field Recommends)" in
  *libsdl2-2.0-0*) ;;
  *) fail "Recommends lacks libsdl2-2.0-0: '$(field Recommends)'" ;;
esac

# --- Files.
dpkg-deb --contents "$DEB" | awk '{print $6}' | sed 's|^\./|/|' >"$WORK/files"
expect_file() {
  grep -qxF "$1" "$WORK/files" || fail "the package lacks $1"
}
for path in /usr/bin/qz /usr/bin/qzpack /usr/share/man/man1/qz.1.gz \
            /usr/share/man/man1/qzpack.1.gz /usr/share/doc/qz/README.md \
            /usr/share/applications/qz.desktop /usr/share/mime/packages/qz.xml \
            /usr/share/icons/hicolor/scalable/apps/qz.svg \
            /usr/share/doc/qz/examples/fonts/PROP13.QZF; do
  expect_file "$path"
done
for chapter in "$SOURCE"/docs/guide/*.md "$SOURCE"/docs/guide/images/*; do
  expect_file "/usr/share/doc/qz/docs/guide/${chapter#"$SOURCE/docs/guide/"}"
done
for lesson in "$SOURCE"/examples/*.txt "$SOURCE"/examples/*.keys "$SOURCE"/examples/course/*.txt; do
  expect_file "/usr/share/doc/qz/examples/${lesson#"$SOURCE/examples/"}"
done
if grep -v '^/usr/' "$WORK/files" | grep -q .; then
  fail "files outside /usr: $(grep -v '^/usr/' "$WORK/files" | tr '\n' ' ')"
fi
if grep -qi -e '\.QZX$' -e '\.rec$' -e '/man/.*\.1$' "$WORK/files"; then
  fail "leftovers of runs, or uncompressed man pages: $(grep -i -e '\.QZX$' -e '\.rec$' -e '/man/.*\.1$' "$WORK/files")"
fi

ROOT="$WORK/root"
dpkg-deb --extract "$DEB" "$ROOT" || { fail "dpkg-deb cannot extract the package"; exit 1; }
for page in qz qzpack; do
  gzip -dc "$ROOT/usr/share/man/man1/$page.1.gz" | cmp -s - "$SOURCE/docs/man/$page.1" ||
    fail "the man page $page.1.gz is not docs/man/$page.1"
done
for program in qz qzpack; do
  [ -x "$ROOT/usr/bin/$program" ] || fail "/usr/bin/$program is not executable"
done

# --- The desktop file opens the MIME type of .QZX files in qz's window.
DESKTOP="$ROOT/usr/share/applications/qz.desktop"
if command -v desktop-file-validate >/dev/null 2>&1; then
  desktop-file-validate "$DESKTOP" >"$WORK/validate" 2>&1 || fail "desktop-file-validate: $(cat "$WORK/validate")"
else
  echo "note: desktop-file-validate is not installed (desktop-file-utils): not run" >&2
fi
grep -qx 'Exec=qz --window %f' "$DESKTOP" || fail "qz.desktop does not run qz --window %f"
grep -qx 'MimeType=application/x-qz-program;' "$DESKTOP" ||
  fail "qz.desktop does not handle application/x-qz-program"
python3 - "$ROOT/usr/share/mime/packages/qz.xml" "$ROOT/usr/share/icons/hicolor/scalable/apps/qz.svg" <<'EOF' || fail "the MIME type or the icon is not as expected"
import sys
import xml.etree.ElementTree as tree
ns = '{http://www.freedesktop.org/standards/shared-mime-info}'
types = {t.get('type'): [g.get('pattern') for g in t.iter(ns + 'glob')]
         for t in tree.parse(sys.argv[1]).getroot().iter(ns + 'mime-type')}
assert types.get('application/x-qz-program') == ['*.qzx'], types
assert types.get('text/x-qz-program') == ['*.qzl'], types
assert tree.parse(sys.argv[2]).getroot().tag == '{http://www.w3.org/2000/svg}svg'
EOF
if command -v update-mime-database >/dev/null 2>&1; then
  mkdir -p "$WORK/mime/packages"
  cp "$ROOT/usr/share/mime/packages/qz.xml" "$WORK/mime/packages/"
  update-mime-database "$WORK/mime" >/dev/null 2>&1 || fail "update-mime-database refuses qz.xml"
  grep -q '^50:application/x-qz-program:\*\.qzx$' "$WORK/mime/globs2" ||
    fail "the MIME database does not map *.qzx: $(cat "$WORK/mime/globs2")"
else
  echo "note: update-mime-database is not installed (shared-mime-info): not run" >&2
fi

# --- The programs of the package run the turtle lesson to its expected screen, as plain
# text and packed.
trimmed() { sed -e :a -e '/^\n*$/{$d;N;ba' -e '}' "$1"; }
run_turtle() {  # run_turtle QZ QZPACK EXAMPLES DESCRIPTION
  local qz=$1 qzpack=$2 examples=$3 what=$4 dir="$WORK/run-$RANDOM"
  mkdir -p "$dir" && cp "$examples/turtle.txt" "$dir/" || return
  (cd "$dir" && "$qz" --headless --plain --keys-file "$examples/turtle.keys" \
     --screen-dump plain.screen turtle.txt) 2>"$dir/err" || fail "$what: qz failed: $(cat "$dir/err")"
  diff <(trimmed "$dir/plain.screen") <(trimmed "$examples/turtle.screen") >"$dir/diff" ||
    fail "$what: the turtle lesson ends with another screen:"$'\n'"$(cat "$dir/diff")"
  (cd "$dir" && "$qzpack" pack turtle.txt && "$qz" --headless --keys-file "$examples/turtle.keys" \
     --screen-dump packed.screen turtle) 2>"$dir/err" || fail "$what: packed: $(cat "$dir/err")"
  cmp -s "$dir/plain.screen" "$dir/packed.screen" ||
    fail "$what: the packed turtle lesson ends with another screen"
}
run_turtle "$ROOT/usr/bin/qz" "$ROOT/usr/bin/qzpack" "$ROOT/usr/share/doc/qz/examples" "dpkg -x"
[ "$("$ROOT/usr/bin/qz" --version)" = "qz $VERSION" ] || fail "qz --version: $("$ROOT/usr/bin/qz" --version)"

# --- Installing it for real.
if [ "${QZ_TEST_INSTALL:-}" = 1 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "note: QZ_TEST_INSTALL=1 needs root: the package was not installed" >&2
  elif dpkg-query -W -f='${Status}' qz 2>/dev/null | grep -q "install ok installed"; then
    echo "note: a package qz is installed already: the package was not installed" >&2
  else
    export DEBIAN_FRONTEND=noninteractive
    if apt-get install -y -q "$DEB" >"$WORK/apt.log" 2>&1; then
      run_turtle /usr/bin/qz /usr/bin/qzpack /usr/share/doc/qz/examples "apt-get install"
      echo "installed with apt-get: /usr/bin/qz ran the turtle lesson"
      man -w qz >/dev/null 2>&1 || ! command -v man >/dev/null || fail "man does not find qz(1)"
      apt-get purge -y -q qz >>"$WORK/apt.log" 2>&1 || fail "apt-get purge qz failed: $(cat "$WORK/apt.log")"
      [ ! -e /usr/bin/qz ] || fail "/usr/bin/qz is left after apt-get purge"
    else
      fail "apt-get install failed: $(cat "$WORK/apt.log")"
    fi
  fi
fi

if [ "$FAILURES" -gt 0 ]; then
  echo "$FAILURES failure(s)" >&2
  exit 1
fi
exit 0
