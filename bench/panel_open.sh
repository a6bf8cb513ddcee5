#!/usr/bin/env bash
# The release application on an X display (Xvfb with openbox) with 200 and
# 2000 restored sessions: the time from a real click on the collapsed bar,
# which opens the panel on the session list, to the first frame painted
# after it, and the longest the main thread then went without painting while
# the panel opened, and when its main thread settled (no processor time for
# 300 ms, not counted); beside them, the main thread's processor time and the
# growth of resident memory over the opening, which show how much the click
# built. Goal: the first frame in tens of milliseconds, and no long wait.
#
# Frames are taken from Qt's render loop timing log, stamped on the
# monotonic clock the click is stamped on. BUILD is a release build folder
# (scripts/bench sets it); COUNTS and RUNS narrow the runs; LIMIT (seconds,
# 120 by default) is how long one opening is waited for before the run is
# reported as blocked. As in app_sessions.sh every run happens in a private
# mount namespace whose home folder is a fresh temporary folder; skips when
# no such namespace, Xvfb, openbox or xdotool can be had.
set -euo pipefail

build=${BUILD:?set BUILD to a release build folder}
app=$build/Brimlatch.app/Contents/MacOS/Brimlatch
runs=${RUNS:-3}
counts=${COUNTS:-200 2000}
limit=${LIMIT:-120}
[ -x "$app" ] || { echo "missing $app"; exit 1; }
for tool in Xvfb openbox xdotool; do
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
app=$1 runs=$2 work=$3 counts=$4 limit=$5 logs=$6
home=$(getent passwd "$(id -u)" | cut -d: -f6)
mkdir -p "$work/home"
mount --bind "$work/home" "$home"
export HOME="$home"
export CLAUDE_CONFIG_DIR="$home/.claude" CODEX_HOME="$home/.codex" QWEN_HOME="$home/.qwen"
export GEMINI_CLI_HOME="$home"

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
# The pointer rests away from the bar, which hovering would open.
xdotool mousemove 1900 1060

source "$work/restored-sessions.sh"
save_demo_sessions

# One line per rendered frame, stamped with the seconds since boot: the
# monotonic clock, which the click is stamped on too.
export QT_LOGGING_RULES="qt.scenegraph.time.renderloop.debug=true"
export QT_MESSAGE_PATTERN="%{time boot} %{category} %{message}"
frames() { awk '/qt.scenegraph.time.renderloop/ && /[Ff]rame rendered/ { print $1 }' "$1"; }
now() { python3 -c "import time; print(f\"{time.monotonic():.6f}\")"; }

# User and system time of the process's first (main) thread, in ms.
main_cpu_ms() {
  awk -v hz="$(getconf CLK_TCK)" '{ sub(/.*\) /, ""); printf "%d", ($12 + $13) * 1000 / hz }' "/proc/$1/task/$1/stat"
}

# A blocked application answers no TERM until its main thread is free.
stop() {
  kill -TERM "$1" 2>/dev/null || true
  for _ in $(seq 1 500); do
    kill -0 "$1" 2>/dev/null || break
    sleep 0.01
  done
  kill -KILL "$1" 2>/dev/null || true
  wait "$1" || true
}

for count in $counts; do
  for run in $(seq 1 "$runs"); do
    grow "$count"
    log="$work/run.log"
    "$app" >"$log" 2>&1 &
    pid=$!
    for _ in $(seq 1 3000); do
      [ -n "$(frames "$log")" ] && break
      sleep 0.005
    done
    sleep 3
    # The collapsed bar is the top middle of the panel window.
    window=""
    for candidate in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
      eval "$(xdotool getwindowgeometry --shell "$candidate")"
      if [ "$Y" -le 2 ] && [ "$WIDTH" -ge 100 ]; then window=$candidate; break; fi
    done
    [ -n "$window" ] || { echo "no panel window found"; stop "$pid"; exit 1; }
    x=$((X + WIDTH / 2)) y=$((Y + ${BAR_Y:-12}))
    # The resident memory and the main thread's processor time show that the
    # click built the cards.
    rss_before=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status")
    cpu_before=$(main_cpu_ms "$pid")
    # Hovering opens the bar too, later: the pointer comes and clicks at once.
    clicked=$(now)
    xdotool mousemove "$x" "$y" click 1
    first=""
    for _ in $(seq 1 $((limit * 100))); do
      first=$(frames "$log" | awk -v from="$clicked" '$1 > from { print; exit }')
      [ -n "$first" ] && break
      sleep 0.01
    done
    # Frames alone do not tell a blocked thread from an idle one: the opening
    # has settled once the main thread has used no processor time for 300 ms.
    settled=""
    last_cpu=$(main_cpu_ms "$pid") quiet=0
    for _ in $(seq 1 $((limit * 20))); do
      sleep 0.05
      cpu=$(main_cpu_ms "$pid")
      if [ "$cpu" = "$last_cpu" ]; then
        quiet=$((quiet + 1))
        if [ "$quiet" -ge 6 ]; then settled=$(now); break; fi
      else
        quiet=0 last_cpu=$cpu
      fi
    done
    # The longest the main thread went without a frame from the click until
    # it settled.
    longest=$(frames "$log" | awk -v from="$clicked" -v to="${settled:-0}" '
      $1 > from && (to == 0 || $1 <= to) { gap = $1 - last; if (gap > most) most = gap; last = $1 }
      BEGIN { last = from } END { printf "%d", most * 1000 }')
    grown=$(( ($(awk '/^VmRSS/ {print $2}' "/proc/$pid/status") - rss_before) / 1024 ))
    worked=$(( $(main_cpu_ms "$pid") - cpu_before ))
    stop "$pid"
    if [ -n "$logs" ]; then cp "$log" "$logs/panel-open-$count-$run.log"; fi
    if [ -z "$first" ]; then
      echo "$count sessions, run $run: no frame within ${limit} s of the click (blocked)"
    else
      ms=$(python3 -c "print(round(($first - $clicked) * 1000))")
      calm=$([ -n "$settled" ] && python3 -c "print(round(($settled - $clicked) * 1000 - 300))" || echo "over ${limit} s")
      echo "$count sessions, run $run: click to first frame ${ms} ms; settled after ${calm} ms;" \
        "longest frame gap ${longest} ms (main thread busy ${worked} ms, memory grew ${grown} MiB)"
    fi
  done
done
INSIDE
"${namespace[@]}" bash "$work/inside.sh" "$app" "$runs" "$work" "$counts" "$limit" "${LOGS:-}"
