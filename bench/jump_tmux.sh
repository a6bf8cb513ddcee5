#!/usr/bin/env bash
# A jump from the press to the landing: an agent in pane %2 of a tmux server
# on a private socket, shown by xterm B while xterm A covers it, on a private
# display (Xvfb with openbox) and session bus. The goal is a 95th percentile
# of at most 400 ms over 20 jumps; the script fails when a jump misses its
# pane or terminal or the figure is over the goal. Skips without Xvfb,
# openbox, xterm, xdotool or tmux.
#
# BUILD is a release build folder (scripts/bench sets it).
set -euo pipefail

build=${BUILD:?set BUILD to a release build folder}
bench=$build/bench/jump_bench
source "$(dirname "$0")/lib/tmux-desktop.sh"

run_on_tmux_desktop <(cat <<'INSIDE'
bench=$1 work=$2
socket=$work/tmux
tmux -S "$socket" -f /dev/null new-session -d -s main -x 120 -y 40 "exec sleep 600"
tmux -S "$socket" split-window -t main "exec sleep 600"
tmux -S "$socket" split-window -t main "exec sleep 600"
agent=$(tmux -S "$socket" display-message -p -t %2 '#{pane_pid}')
xterm -title B -e tmux -S "$socket" attach -t main &
shown=$!
for _ in $(seq 100); do
  [ -n "$(tmux -S "$socket" list-clients)" ] && break
  sleep 0.1
done
xterm -title A -e sleep 600 &
covers=$!
cover=
for _ in $(seq 100); do
  cover=$(xdotool search --name "^A$" 2>/dev/null | head -1 || true)
  [ -n "$cover" ] && break
  sleep 0.1
done
[ -n "$cover" ] || { echo "xterm did not come up"; exit 1; }
status=0
"$bench" "$socket" "$agent" "$shown" "$cover" 20 || status=$?
kill "$shown" "$covers" 2>/dev/null || true
exit "$status"
INSIDE
)
