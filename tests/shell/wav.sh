#!/usr/bin/env bash
# --wav renders the speaker: S: notes and P j: port writes, with lengths from the clock and
# pitches from the timer count (checked by counting zero crossings).
set -euo pipefail
qz=$(realpath "$1") qzpack=$(realpath "$2")
command -v python3 > /dev/null || exit 77
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

lesson() { printf '%s\r\n' "$@" > lesson.txt; }

# Checks a WAV file: FILE then "seconds:hz" for each part (hz 0 for silence).
check() {
  python3 - "$@" << 'PY'
import struct, sys
path, parts = sys.argv[1], sys.argv[2:]
data = open(path, 'rb').read()
assert data[:4] == b'RIFF' and data[8:16] == b'WAVEfmt ', 'not a WAV file'
fmt, channels, rate, _, _, bits = struct.unpack('<HHIIHH', data[20:36])
assert (fmt, channels, rate, bits) == (1, 1, 44100, 16), (fmt, channels, rate, bits)
assert data[36:40] == b'data'
n = struct.unpack('<I', data[40:44])[0] // 2
samples = struct.unpack('<%dh' % n, data[44:44 + 2 * n])
want = sum(float(p.split(':')[0]) for p in parts)
assert abs(n / rate - want) < 0.002, 'length %.4f s, expected %.4f s' % (n / rate, want)
at = 0
for p in parts:
    secs, hz = map(float, p.split(':'))
    seg = samples[at:at + int(secs * rate)]
    at += int(secs * rate)
    if hz == 0:
        assert all(s == 0 for s in seg), 'rest is not silent'
        continue
    crossings = sum(1 for a, b in zip(seg, seg[1:]) if (a > 0) != (b > 0))
    got = crossings / 2 / secs
    assert abs(got - hz) / hz < 0.01, 'pitch %.1f Hz, expected %.1f Hz' % (got, hz)
PY
}

run() { "$qz" --headless --plain --wav "$1" lesson.txt > /dev/null; }

# Three notes of 4 units (55 ms each): 119318/v Hz.
lesson 'S:100,4;200;300'
run notes.wav
check notes.wav 0.22:1193.18 0.22:596.59 0.22:397.73

# Values are taken modulo 2048; rests between repeated notes are silence; trailing
# silence is not rendered.
lesson 'S:*2(2148,2;0,3)' 'W:10'
run repeat.wav
check repeat.wav 0.11:1193.18 0.165:0 0.11:1193.18

# The timer and speaker ports written directly: count 1193 (04A9h), speaker on for W:10
# (18 ticks), then off.
lesson 'Pj:67,182' 'Pj:66,169' 'Pj:66,4' 'Pj:97,3' 'W:10' 'Pj:97,0'
run ports.wav
check ports.wav 0.98865:1000.15

# No sound at all: an empty WAV file.
lesson 'T:quiet'
run quiet.wav
check quiet.wav

# A lesson that changes the tone without end keeps its memory flat: the sound goes to the
# file as it is rendered. Each runs two seconds, then a stop signal ends it; the WAV file
# is then complete, its sizes those of the file. (Kept in memory, the changes took about
# 40 MB a second.) The cases: S: notes in a loop, and machine code switching the speaker
# on and off through port 61h (in al,61h; xor al,3; out 61h,al; jmp back).
[ -r /proc/self/status ] || { echo "SKIP: no /proc"; exit 77; }
loop_cases=(
  $'*a S:100,1;200,1\r\nJ:a'
  $'DX:c$(8)\r\nC:c$=chr(228)!!chr(97)!!chr(52)!!chr(3)!!chr(230)!!chr(97)!!chr(235)!!chr(248)\r\nV:c$'
)
for i in "${!loop_cases[@]}"; do
  printf '%s\r\n' "${loop_cases[$i]}" > loop.txt
  "$qz" --headless --plain --wav loop.wav --screen-dump loop.screen loop.txt > /dev/null 2>&1 &
  pid=$!
  sleep 2
  peak=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status")
  kill -TERM "$pid"
  status=0
  wait "$pid" || status=$?
  [ "$status" = 0 ] || { echo "loop $i: status $status after a stop signal"; exit 1; }
  [ "${peak:-0}" -lt 32768 ] || { echo "loop $i: $peak kB of memory after two seconds"; exit 1; }
  [ -e loop.screen ] || { echo "loop $i: no screen dump"; exit 1; }
  python3 - loop.wav << 'PY' || { echo "loop $i: the WAV file is not complete"; exit 1; }
import os, struct, sys
data = open(sys.argv[1], 'rb').read()
assert data[:4] == b'RIFF' and data[8:16] == b'WAVEfmt ' and data[36:40] == b'data'
assert struct.unpack('<I', data[4:8])[0] == len(data) - 8, 'RIFF size'
assert struct.unpack('<I', data[40:44])[0] == len(data) - 44, 'data size'
assert len(data) > 44 + 44100, 'less than half a second of sound: %d bytes' % len(data)
PY
done

# A WAV file that cannot be created is found before the run: status 2 and one line.
lesson 'S:100'
status=0
"$qz" --headless --plain --wav /nonexistent-dir/x.wav lesson.txt > out.txt 2> err.txt || status=$?
[ "$status" = 2 ] || { echo "an unwritable WAV file: status $status"; exit 1; }
grep -q "cannot write the WAV file '/nonexistent-dir/x.wav'" err.txt ||
  { echo "no message: $(cat err.txt)"; exit 1; }
echo ok
