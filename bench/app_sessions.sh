#!/usr/bin/env bash
# The release application on an X display (Xvfb with openbox) with 0, 200 and
# 2000 restored sessions, panels up: the time from launch to its first
# painted frame (the collapsed bar, the first frame any panel window draws)
# and its resident memory once settled. Goals: at 200 sessions 400 ms and
# 160 MiB, at 2000 sessions 1 s and 250 MiB.
#
# The first frame is taken from Qt's own render loop timing log, stamped with
# the wall clock and set against the launch. BUILD is a release build folder
# (scripts/bench sets it); COUNTS and RUNS narrow the runs. First, as the
# machine's floor, an empty Qt Quick window (bench/reference) is timed the
# same way. As in
# app_startup.sh every run happens in a private mount namespace whose home
# folder is a fresh temporary folder; skips when no such namespace or no
# Xvfb can be had.
set -euo pipefail

build=${BUILD:?set BUILD to a release build folder}
app=$build/Brimlatch.app/Contents/MacOS/Brimlatch
runs=${RUNS:-3}
counts=${COUNTS:-0 200 2000}
[ -x "$app" ] || { echo "missing $app"; exit 1; }
for tool in Xvfb openbox; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 0; }
done

if [ "$(id -u)" = 0 ]; then
  namespace=(unshare --mount)
else
  namespace=(unshare --mount --map-root-user)
fi
if ! "${namespace[@]}" true 2>/dev/null; then
  echo "skipped: no private mount namespace here (unshare)"
  exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The inside runs from the work folder: it takes the shared part along.
cp "$(dirname "$0")/lib/restored-sessions.sh" "$work/"
cat >"$work/inside.sh" <<'INSIDE'
set -euo pipefail
app=$1 runs=$2 work=$3 counts=$4 floor=$5
home=$(getent passwd "$(id -u)" | cut -d: -f6)
mkdir -p "$work/home"
mount --bind "$work/home" "$home"
export HOME="$home"
# Agent folders named outright: no login shell is asked.
export CLAUDE_CONFIG_DIR="$home/.claude" CODEX_HOME="$home/.codex" QWEN_HOME="$home/.qwen"
export GEMINI_CLI_HOME="$home"

# A display of its own: the first free number from 90.
display=90
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do
  display=$((display + 1))
done
Xvfb ":$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=":$display"
for _ in $(seq 1 200); do
  [ -e "/tmp/.X11-unix/X$display" ] && break
  sleep 0.02
done
openbox >/dev/null 2>&1 &
wm=$!
trap 'kill "$wm" "$xvfb" 2>/dev/null || true' EXIT
export QT_QPA_PLATFORM=xcb LIBGL_ALWAYS_SOFTWARE=1

source "$work/restored-sessions.sh"
save_demo_sessions

# Qt writes one line per frame it renders, with the time its rendering and
# swapping took; the first that drew anything is the first paint. Its lines
# carry the wall clock: Qt's own "process" time starts at its first message,
# not at launch, so the launch is stamped here on the same clock.
export TZ=UTC
export QT_LOGGING_RULES="qt.scenegraph.time.renderloop.debug=true"
export QT_MESSAGE_PATTERN="%{time HH:mm:ss.zzz} %{category} %{message}"
first_frame_ms() {
  awk -v epoch="$2" 'BEGIN { launched = epoch % 86400 }
  /qt.scenegraph.time.renderloop/ && /[Ff]rame rendered/ {
    render = $0; sub(/.*render=/, "", render); sub(/[^0-9].*/, "", render)
    swap = $0; sub(/.*swap=/, "", swap); sub(/[^0-9].*/, "", swap)
    if (render + swap > 0) {
      split($1, t, ":"); at = t[1] * 3600 + t[2] * 60 + t[3]
      if (at < launched) at += 86400
      printf "%d", (at - launched) * 1000; exit
    }
  }' "$1"
}

# Starts a program with its log in $log, lets it settle for three seconds
# and reads its first painted frame from the log: sets `pid` and `first`
# (empty when none came). The log is read once, afterwards: polling it
# while the program starts takes processor time from the start it measures
# (a tenth of a second and more on a small machine).
launch() {
  log="$work/run.log"
  # The shell's own clock: a program run to read the time would delay the
  # launch after its stamp.
  launched=$EPOCHREALTIME
  "$1" >"$log" 2>&1 &
  pid=$!
  sleep 3
  first=$(first_frame_ms "$log" "$launched")
}

# The machine's floor: the bare window has nothing of the application.
if [ -x "$floor" ]; then
  for run in $(seq 1 "$runs"); do
    launch "$floor"
    kill -TERM "$pid"; wait "$pid" || true
    echo "an empty Qt Quick window, run $run: first painted frame after ${first:-?} ms"
  done
fi

for count in $counts; do
  for run in $(seq 1 "$runs"); do
    grow "$count"
    launch "$app"
    rss=$(( $(awk '/^VmRSS/ {print $2}' "/proc/$pid/status") / 1024 ))
    kill -TERM "$pid"; wait "$pid" || true
    echo "$count sessions, run $run: first painted frame after ${first:-?} ms; resident memory ${rss} MiB"
  done
done
INSIDE
"${namespace[@]}" bash "$work/inside.sh" "$app" "$runs" "$work" "$counts" "$build/bench/bare_quick_window"
