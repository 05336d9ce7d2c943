#!/usr/bin/env bash
# Starts the real tindral in a virtual X server with a PulseAudio server whose only output is a
# null sink, with a score for row 2 on its command line ("tindral - SCORE", as a file manager
# opens it), clicks Play, records what comes out of the sink, and closes the window while it
# plays, as a window manager does (WM_DELETE_WINDOW). Passes when the recording holds sound
# (given PEAK_RANGE, LOW:HIGH in dB full scale, with its peak in that range), the program then
# ends by itself, and the sink falls silent; on the way, row 2's label opens the score view,
# whose editor (编辑) takes a typed note and Ctrl+S saves it into (a copy of) the score.
# Leaves screenshots (main-window.png, score-view.png, score-editor.png) and the recording
# (capture.wav) in OUT_DIR.
#   play_under_xvfb.sh TINDRAL SCORE OUT_DIR WM_CLOSE [PEAK_RANGE]
set -euo pipefail
tindral=$1 score=$2 out=$3 wm_close=$4 peak_range=${5:-}
mkdir -p "$out"

# The window is found by its Chinese name, which Qt writes into the legacy WM_NAME property,
# the one xdotool matches, in the locale's encoding: with no locale at all (LANG unset, as on
# a fresh machine) it is mangled and never matches. The test sets the locale it needs.
export LC_ALL=C.UTF-8
find_window() {   # find_window SECONDS NAME_PATTERN: the first visible window's id, or nothing
  timeout "$1" xdotool search --sync --onlyvisible --name "$2" 2>/dev/null | head -n 1 || true
}

for tool in Xvfb xdotool pulseaudio pactl parecord sox import; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  pulseaudio -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A private runtime folder: our own PulseAudio server, whatever else runs on the machine.
export XDG_RUNTIME_DIR=$work/run HOME=$work
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset PULSE_SERVER
pulseaudio -n -D --exit-idle-time=-1 --disallow-exit --log-target=stderr --log-level=error \
  -L module-native-protocol-unix -L "module-null-sink sink_name=testnull" -L module-always-sink
for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl set-default-sink testnull

. "$(dirname "$0")/../support/start_xvfb.sh"

# Short latency, or stopping parecord drops what it still buffers.
parecord --latency-msec=20 -d testnull.monitor --file-format=wav "$out/capture.wav" &
recorder=$!
pids+=($recorder)
for _ in $(seq 100); do
  [ "$(stat -c %s "$out/capture.wav" 2>/dev/null || echo 0)" -gt 8192 ] && break
  sleep 0.1
done

# A copy of the score: the editor saves into it.
cp "$score" "$work/score.txt"
score=$work/score.txt
"$tindral" - "$score" 2>"$out/tindral.stderr" &
app=$!
pids+=($app)
wid=$(find_window 20 '^Tindral$')
[ -n "$wid" ] || { echo "FAIL: the main window did not appear"; exit 1; }
eval "$(xdotool getwindowgeometry --shell "$wid")"   # X, Y, WIDTH, HEIGHT of the client area
echo "window at $X,$Y size ${WIDTH}x$HEIGHT"
# The rows' 890 x 535 below the menu bar, which is about a line of text high, and above the two
# practice rows (64).
menu=$((HEIGHT - 535 - 64))
[ "$WIDTH" -eq 890 ] && [ "$menu" -gt 10 ] && [ "$menu" -lt 60 ] ||
  { echo "FAIL: window is ${WIDTH}x$HEIGHT"; exit 1; }
sleep 0.5

# Play (24, 494, 75 x 25 below the menu bar); row 2 holds the score.
xdotool mousemove $((X + 61)) $((Y + menu + 506)) click 1
sleep 4
import -window root "$out/main-window.png"

# Row 2's label (24, 99, 41 x 13 below the menu bar) opens the score view, which follows the
# music.
xdotool mousemove $((X + 44)) $((Y + menu + 105)) click 1
view=$(find_window 10 '^乐谱$')
[ -n "$view" ] || { echo "FAIL: the score view did not open"; exit 1; }
sleep 1
import -window "$view" "$out/score-view.png"

# 编辑 (the second button at the view's top left) shows the editor, which takes the keys: a
# note typed at the end of the text, Ctrl+S saves it in the file's own form.
eval "$(xdotool getwindowgeometry --shell "$view")"
xdotool mousemove $((X + 137)) $((Y + 23)) click 1
sleep 0.8
xdotool key ctrl+End
xdotool type --delay 50 ' 5'
xdotool key ctrl+s
for _ in $(seq 30); do [ "$(tail -c 2 "$score")" = " 5" ] && break; sleep 0.1; done
[ "$(tail -c 2 "$score")" = " 5" ] || { echo "FAIL: the editor did not save the typed note"; exit 1; }
import -window "$view" "$out/score-editor.png"

# Close while the tune still plays (it lasts about 12 s); the recording goes on.
closed_at=$(stat -c %s "$out/capture.wav")
"$wm_close" "$wid"
for _ in $(seq 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$app" 2>/dev/null; then echo "FAIL: tindral did not end 5 s after its window closed"; exit 1; fi
status=0; wait "$app" || status=$?
[ "$status" -eq 0 ] || { echo "FAIL: tindral ended with status $status"; exit 1; }
sleep 1.5
kill -INT "$recorder"; wait "$recorder" 2>/dev/null || true
echo "tindral said: $(cat "$out/tindral.stderr")"
# With a sound server, nothing went wrong that the user must hear of.
[ ! -s "$out/tindral.stderr" ] || { echo "FAIL: tindral wrote on standard error"; exit 1; }

# parecord writes 16-bit stereo at 44.1 kHz: 176400 bytes a second after a 44-byte header.
seconds=$(awk -v b="$closed_at" 'BEGIN { printf "%.3f", (b - 44) / 176400 }')
rms() { sox "$out/capture.wav" -n trim "$@" stat 2>&1 | awk '/RMS +amplitude/ {print $3}'; }
playing=$(rms 0 "$seconds")
after=$(rms "$(awk -v s="$seconds" 'BEGIN { print s + 0.5 }')")
echo "recorded RMS amplitude: $playing while playing, $after from 0.5 s after the close"
awk -v r="$playing" 'BEGIN { exit !(r > 0.001) }' || { echo "FAIL: no sound came out"; exit 1; }
awk -v r="$after" 'BEGIN { exit !(r < 0.0002) }' || { echo "FAIL: sound went on after the close"; exit 1; }
peak_db=$(sox "$out/capture.wav" -n trim 0 "$seconds" stat 2>&1 | awk '
  /^Maximum amplitude/ { high = $3 } /^Minimum amplitude/ { low = -$3 }
  END { p = (high > low) ? high : low; printf "%.2f", (p > 0) ? 20 * log(p) / log(10) : -999 }')
echo "recorded peak: $peak_db dB full scale"
if [ -n "$peak_range" ]; then
  awk -v d="$peak_db" -v lo="${peak_range%%:*}" -v hi="${peak_range#*:}" \
    'BEGIN { exit !(d >= lo && d <= hi) }' ||
    { echo "FAIL: the peak is outside ${peak_range%%:*} to ${peak_range#*:} dB full scale"; exit 1; }
fi
echo "PASS: sound came out of the window's Play at its level, the editor saved what was typed, and closing the window ended it"
