#!/usr/bin/env bash
# What the glance watcher costs the main thread: ten finished sessions in the
# windows of a tmux server on a private socket, its client in xterm "shown",
# another xterm "cover", on a private display (Xvfb with openbox) and session
# bus. Goals: one look at most 20 ms of main-thread time (p95 of 60), the
# main thread never held over 200 ms while the tmux server is stopped, and no
# look in 30 s while the terminal in front hosts no unread finish. Skips
# without Xvfb, openbox, xterm, xdotool or tmux.
#
# BUILD is a release build folder (scripts/bench sets it).
set -euo pipefail

build=${BUILD:?set BUILD to a release build folder}
bench=$build/bench/glance_bench
[ -x "$bench" ] || { echo "missing $bench"; exit 1; }
for tool in Xvfb openbox xterm xdotool tmux dbus-run-session; do
  command -v "$tool" >/dev/null || { echo "skipped: no $tool"; exit 0; }
done

work=$(mktemp -d)
chmod 700 "$work"
cleanup() {
  tmux -S "$work/tmux" kill-server 2>/dev/null || true
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/home" "$work/run"
chmod 700 "$work/home" "$work/run"

Xvfb -displayfd 3 -screen 0 1024x768x24 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
display=:$(cat "$work/display")

cat >"$work/inside.sh" <<'INSIDE'
set -euo pipefail
bench=$1 work=$2
unset TMUX TMUX_PANE
socket=$work/tmux
openbox >/dev/null 2>&1 &
tmux -S "$socket" -f /dev/null new-session -d -s main -x 120 -y 40 \
  "printf 'agent 0 line one\nagent 0 line two\nagent 0 line three\n'; exec sleep 600"
tmux -S "$socket" set -g set-titles on
for n in 1 2 3 4 5 6 7 8 9; do
  tmux -S "$socket" new-window -d -t main \
    "printf 'agent $n line one\nagent $n line two\nagent $n line three\n'; exec sleep 600"
done
xterm -title shown -e tmux -S "$socket" attach -t main &
shown_pid=$!
for _ in $(seq 100); do
  [ -n "$(tmux -S "$socket" list-clients)" ] && break
  sleep 0.1
done
xterm -title cover -e sleep 600 &
cover_pid=$!
shown= cover=
for _ in $(seq 100); do
  shown=$(xdotool search --pid "$shown_pid" 2>/dev/null | head -1 || true)
  cover=$(xdotool search --pid "$cover_pid" 2>/dev/null | head -1 || true)
  [ -n "$shown" ] && [ -n "$cover" ] && break
  sleep 0.1
done
[ -n "$shown" ] && [ -n "$cover" ] || { echo "the xterms did not come up"; exit 1; }
status=0
"$bench" "$socket" "$shown" "$cover" || status=$?
kill "$shown_pid" "$cover_pid" 2>/dev/null || true
exit "$status"
INSIDE

env DISPLAY="$display" LANG=C.UTF-8 GSETTINGS_BACKEND=memory HOME="$work/home" \
  XDG_RUNTIME_DIR="$work/run" dbus-run-session -- bash "$work/inside.sh" "$bench" "$work"
