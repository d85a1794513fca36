#!/usr/bin/env bash
# The window front end on a virtual X display (Xvfb): a picture drawn into video memory shows
# in the window in its colours and at the 4:3 size, F12 saves it as a PNG file, typed keys
# reach the lesson, and the run ends with its outputs written, also when the window is
# closed or a stop signal comes while the lesson waits; and the keys typed in it are
# recorded as a key script that replays headless to the same screen.
# Usage: bash tests/shell/window.sh <path-to-qz> [<path-to-qzpack>]
# Exits 0 on success, 1 on failure, 77 when it cannot run.

set -u

if [ $# -lt 1 ]; then
  echo "usage: $0 <path-to-qz>" >&2
  exit 77
fi
QZ=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
HERE=$(cd "$(dirname "$0")" && pwd)
for tool in Xvfb xdotool xwd python3 timeout; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is not installed (scripts/install-deps --dev installs it)" >&2
    exit 77
  fi
done

WORK=$(mktemp -d) || exit 77
XVFB_PID=""
QZ_PID=""
cleanup() {
  [ -n "$QZ_PID" ] && kill -KILL "$QZ_PID" 2>/dev/null
  [ -n "$XVFB_PID" ] && kill -TERM "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

FAILURES=0
fail() {
  echo "FAIL: $*" >&2
  FAILURES=$((FAILURES + 1))
}
give_up() {
  fail "$1"
  for f in "$WORK"/*.err; do [ -s "$f" ] && { echo "--- $f" >&2; cat "$f" >&2; }; done
  echo "$FAILURES check(s) failed" >&2
  exit 1
}

# start_xvfb: starts an X server and points DISPLAY at it; false when it does not start.
# The server picks a free display number itself and writes it once it takes connections;
# -noreset keeps it from starting over when its last client leaves, which would drop a
# client connecting at that moment (the next qz).
start_xvfb() {
  rm -f "$WORK/display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$WORK/display" 2>"$WORK/xvfb.log" &
  XVFB_PID=$!
  for _ in $(seq 100); do
    [ -s "$WORK/display" ] && break
    kill -0 "$XVFB_PID" 2>/dev/null || break
    sleep 0.05
  done
  [ -s "$WORK/display" ] || return 1
  export DISPLAY=":$(head -n1 "$WORK/display")"
}
if ! start_xvfb; then
  echo "SKIP: Xvfb did not start: $(cat "$WORK/xvfb.log")" >&2
  exit 77
fi
unset WAYLAND_DISPLAY
export SDL_AUDIODRIVER=dummy  # no sound card here, and no sound wanted

cd "$WORK" || exit 1

# Mode 19: a red block (colour 4) at x 80-159, y 40-99 and a blue one (colour 1) beside it
# at x 160-239, poked into video memory; then a question and an answer.
cat >lesson.txt <<'EOF'
Ts:m19
C:%a=40960
C:y=40
*row C:x=80
*red Px:y*320+x,4
C:x=x+1
J(x<160):red
*blue Px:y*320+x,1
C:x=x+1
J(x<240):blue
C:y=y+1
J(y<100):row
T:Your name?
A:
T:Hello $%b
EOF

# A lesson that waits for an answer until something ends the run; in a graphics mode, where
# no blinking cursor wakes the wait, so that only the stop itself can.
printf 'Ts:m19\nT:waiting\nA:\nT:never\n' >wait.txt
# A lesson busy in one statement for hours.
printf 'Ts:m19\nT:working\nG: *32767(x 32767 y 32767 f 32767)\nT:never\n' >long.txt

# start_qz NAME LESSON [OPTION...]: runs qz in a window in the background (ended after 60 s
# whatever happens; only qz gets the signals sent to the timeout) and waits for its window;
# sets QZ_PID and WINDOW. qz shows its window once it is ready to draw in it.
start_qz() {
  timeout --foreground -s KILL 60 "$QZ" --window --plain --screen-dump "$1.screen" "${@:3}" "$2" \
    >"$1.out" 2>"$1.err" &
  QZ_PID=$!
  WINDOW=""
  # (xdotool's patterns do not match the dash, so the title is compared in full after.)
  for _ in $(seq 200); do
    WINDOW=$(xdotool search --onlyvisible --name "^qz .* ${2//./\\.}\$" 2>/dev/null | head -n1)
    [ -n "$WINDOW" ] && break
    kill -0 "$QZ_PID" 2>/dev/null || break
    sleep 0.05
  done
  [ -n "$WINDOW" ] || give_up "$1: no window for $2 appeared"
  local title
  title=$(xdotool getwindowname "$WINDOW")
  [ "$title" = "qz — $2" ] || fail "$1: the window is titled '$title'"
  xdotool windowfocus "$WINDOW" 2>/dev/null
}

# finish_qz NAME: waits up to 10 s for qz to end; fails unless it ended with status 0.
finish_qz() {
  for _ in $(seq 200); do
    kill -0 "$QZ_PID" 2>/dev/null || break
    sleep 0.05
  done
  if kill -0 "$QZ_PID" 2>/dev/null; then
    kill -KILL "$QZ_PID"
    QZ_PID=""
    give_up "$1: qz did not end"
  fi
  wait "$QZ_PID"
  local status=$?
  QZ_PID=""
  [ "$status" = 0 ] || fail "$1: qz ended with status $status"
}

# check_window ID: captures the window and checks, wherever the 4:3 picture lies in it, the
# inside of both blocks, the black around them and the blocks' size.
check_window() {
  xwd -silent -id "$1" >window.xwd 2>/dev/null || { fail "xwd cannot capture the window"; return 1; }
  python3 - window.xwd <<'PY'
import struct, sys
data = open(sys.argv[1], 'rb').read()
h = struct.unpack('>25I', data[:100])
header_size, depth, width, height = h[0], h[3], h[4], h[5]
bits_per_pixel, bytes_per_line, ncolors = h[11], h[12], h[19]
byte_order = h[7]
assert bits_per_pixel == 32, 'bits per pixel %d' % bits_per_pixel
pixels = data[header_size + 12 * ncolors:]
def at(x, y):
    o = y * bytes_per_line + 4 * x
    v = struct.unpack('<I' if byte_order == 0 else '>I', pixels[o:o + 4])[0]
    return '%02x%02x%02x' % ((v >> 16) & 255, (v >> 8) & 255, v & 255)
# The 320 x 200 picture fills the largest 4:3 rectangle, centred.
if width * 3 <= height * 4:
    vw, vh = width, width * 3 / 4
else:
    vw, vh = height * 4 / 3, height
x0, y0 = (width - vw) / 2, (height - vh) / 2
sx, sy = vw / 320, vh / 200
def win(px, py):
    return int(x0 + px * sx), int(y0 + py * sy)
errors = []
for name, (px, py), want in [('red block', (120, 70), 'aa0000'), ('blue block', (200, 70), '0000aa'),
                             ('above the blocks', (160, 20), '000000'),
                             ('below the blocks', (160, 120), '000000')]:
    got = at(*win(px, py))
    if got != want:
        errors.append('%s at %s is %s, expected %s' % (name, win(px, py), got, want))
# The red block's extent across and down, against 80 x 60 picture pixels scaled.
cx, cy = win(120, 70)
row = [at(x, cy) == 'aa0000' for x in range(width)]
col = [at(cx, y) == 'aa0000' for y in range(height)]
for what, line, want in [('width', row, 80 * sx), ('height', col, 60 * sy)]:
    got = sum(line)
    if abs(got - want) > 2:
        errors.append('the red block is %d pixels in %s, expected about %d' % (got, what, want))
if errors:
    print('window %dx%d: %s' % (width, height, '; '.join(errors)))
    sys.exit(1)
PY
}

# Checks a PNG file: FILE WIDTH HEIGHT, then "x,y=rrggbb" for each pixel to check.
check_png() { python3 "$HERE/lib/check_png.py" "$@"; }
# wait_for_window_picture ID: the lesson draws, then waits at A:; polls until the window
# shows the picture (about 5 s at most).
wait_for_window_picture() {
  for _ in $(seq 50); do
    check_window "$1" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  check_window "$1" || true
  return 1
}

# close_window ID: asks the window to close, as its close button does.
close_window() {
  python3 - "$1" <<'PY'
import ctypes, ctypes.util, sys
x = ctypes.CDLL('libX11.so.6')
x.XOpenDisplay.restype = ctypes.c_void_p
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
class ClientMessage(ctypes.Structure):
    _fields_ = [('type', ctypes.c_int), ('serial', ctypes.c_ulong), ('send_event', ctypes.c_int),
                ('display', ctypes.c_void_p), ('window', ctypes.c_ulong),
                ('message_type', ctypes.c_ulong), ('format', ctypes.c_int),
                ('data', ctypes.c_long * 5), ('pad', ctypes.c_long * 12)]
d = x.XOpenDisplay(None)
assert d, 'no display'
window = int(sys.argv[1])
e = ClientMessage()
e.type = 33  # ClientMessage
e.window = window
e.message_type = x.XInternAtom(d, b'WM_PROTOCOLS', 0)
e.format = 32
e.data[0] = x.XInternAtom(d, b'WM_DELETE_WINDOW', 0)
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x.XSendEvent(d, window, 0, 0, ctypes.byref(e))
x.XFlush.argtypes = [ctypes.c_void_p]
x.XFlush(d)
PY
}

# 1. The picture, a screenshot, typed keys, the end of the run.
start_qz main lesson.txt
wait_for_window_picture "$WINDOW" || fail "the window does not show the picture"

xdotool key --clearmodifiers F12
for _ in $(seq 50); do
  ls qz-screenshot-*.png >/dev/null 2>&1 && break
  sleep 0.1
done
SHOT=$(ls qz-screenshot-*.png 2>/dev/null | head -n1)
if [ -z "$SHOT" ]; then
  fail "F12 saved no screenshot"
else
  check_png "$SHOT" 320 200 120,70=aa0000 200,70=0000aa 120,20=000000 79,40=000000 \
    80,40=aa0000 239,99=0000aa 240,99=000000 || fail "the screenshot is not the picture"
  grep -qF "screenshot saved as $SHOT" main.err || fail "F12 did not say where the screenshot went"
fi

xdotool type --delay 20 "Ada"
xdotool key --clearmodifiers Return
finish_qz main
grep -qF "Hello Ada" main.screen || fail "the typed answer did not reach the lesson: $(cat main.screen)"
grep -qx "Hello Ada" main.screen || fail "F12 or another key reached the lesson as well: $(cat main.screen)"

# 2. Closing the window ends the run as a stop does: the outputs are written; also while one
# long statement runs (a G: line of some 36 hours).
start_qz close wait.txt
sleep 0.3
close_window "$WINDOW" || fail "cannot ask the window to close"
finish_qz close
grep -qF "waiting" close.screen || fail "closing the window: no screen dump"
grep -qF "never" close.screen && fail "closing the window: the lesson went on"

start_qz close_long long.txt
sleep 0.3
close_window "$WINDOW" || fail "cannot ask the window to close"
finish_qz close_long
grep -qF "working" close_long.screen || fail "closing the window in a long line: no screen dump"
grep -qF "never" close_long.screen && fail "closing the window in a long line: the line went on"

# 3. A stop signal wakes the window's wait and ends the run cleanly.
start_qz signal wait.txt
sleep 0.3
kill -TERM "$QZ_PID"
finish_qz signal
grep -qF "waiting" signal.screen || fail "a stop signal: no screen dump"

# 4. Keys typed in the window and recorded (--record-keys) replay headless to the same
# screen: the answers at A:, a key that ends a pause and one that stops a loop polling the
# built-in key, the last two with the clock ticks they came at.
printf '%s\n' 'T:Your name?' 'A:' 'T:Hello #%b' 'W:200' 'T:Pause over' 'C:n=0' \
  '*count C:n=n+1' 'J(key(0)=0):count' 'T:Counted #n' 'A:' 'T:You typed #%b' >record.txt
start_qz record record.txt --record-keys record.keys
sleep 0.3
xdotool type --delay 20 "Ada"
xdotool key --clearmodifiers Return
sleep 0.5
xdotool type "x"
sleep 0.5
xdotool type "z"
sleep 0.3
xdotool type --delay 20 "dog"
xdotool key --clearmodifiers Return
finish_qz record
# Keys typed in quick succession may reach qz in separate polls on a busy machine: then
# they are recorded with a wait between them (of 0 ticks too), and replay the same.
wait_re='\{wait [0-9]+\}'
[[ "$(cat record.keys)" =~ ^Ada$'\n'${wait_re}x${wait_re}z(${wait_re})?d(${wait_re})?o(${wait_re})?g$ ]] ||
  fail "the keys typed in the window are recorded as: $(cat -A record.keys)"
grep -q "^Counted [0-9]" record.screen || fail "the recorded run did not count: $(cat record.screen)"
"$QZ" --headless --plain --keys-file record.keys --screen-dump replay.screen record.txt \
  >replay.out 2>replay.err || fail "the replay of the window's keys failed"
[ -s replay.err ] && fail "the replay did not use its keys as recorded: $(cat replay.err)"
diff -u record.screen replay.screen >record.diff ||
  fail "the replay of the window's keys ends on another screen: $(cat record.diff)"

# 5. The X server going away is a closed window: the run ends with every output written and
# status 0, whether the lesson waits for a key or runs without waiting.
printf 'Ts:m19\nT:busy\n*a C:x=x+1\nJ:a\n' >busy.txt
for case in lesson busy; do
  [ -n "$XVFB_PID" ] || start_xvfb || give_up "Xvfb did not start again"
  start_qz "lost-$case" "$case.txt" --png "lost-$case.png"
  if [ "$case" = lesson ]; then
    wait_for_window_picture "$WINDOW" || fail "lost-$case: the window does not show the picture"
  else
    sleep 0.3
  fi
  kill -TERM "$XVFB_PID"
  wait "$XVFB_PID" 2>/dev/null
  XVFB_PID=""
  finish_qz "lost-$case"
  grep -qF "connection to the display was lost" "lost-$case.err" ||
    fail "lost-$case: no note of the lost display: $(cat "lost-$case.err")"
  if [ "$case" = lesson ]; then
    grep -qF "Your name?" lost-lesson.screen || fail "lost-$case: no screen dump"
    check_png lost-lesson.png 320 200 120,70=aa0000 200,70=0000aa ||
      fail "lost-$case: the PNG is not the picture"
  else
    grep -qF "busy" lost-busy.screen || fail "lost-$case: no screen dump"
    check_png lost-busy.png 320 200 || fail "lost-$case: no PNG"
  fi
done

if [ "$FAILURES" -ne 0 ]; then
  echo "$FAILURES check(s) failed" >&2
  exit 1
fi
echo "window checks passed"
