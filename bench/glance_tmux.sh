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
source "$(dirname "$0")/lib/tmux-desktop.sh"

run_on_tmux_desktop <(cat <<'INSIDE'
bench=$1 work=$2
socket=$work/tmux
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
)
