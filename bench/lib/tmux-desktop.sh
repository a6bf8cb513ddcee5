# Sourced by the benchmarks that drive terminals on a desktop of their own:
# checks the tools, makes a private work folder (tmux's socket, a home and a
# runtime folder), starts Xvfb, and runs the caller's script on that display
# under a session bus of its own with openbox started and tmux's variables
# cleared. The caller sets `bench` (the program) and calls
# `run_on_tmux_desktop SCRIPT ARGS...`; SCRIPT receives the program, the work
# folder (whose "tmux" is the socket to use) and ARGS.
for tool in Xvfb openbox xterm xdotool tmux dbus-run-session; do
  command -v "$tool" >/dev/null || { echo "skipped: no $tool"; exit 0; }
done
[ -x "$bench" ] || { echo "missing $bench"; exit 1; }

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

run_on_tmux_desktop() {
  local script=$1
  shift
  {
    printf 'set -euo pipefail\nunset TMUX TMUX_PANE\nopenbox >/dev/null 2>&1 &\n'
    cat "$script"
  } >"$work/inside.sh"
  env DISPLAY="$display" LANG=C.UTF-8 GSETTINGS_BACKEND=memory HOME="$work/home" \
    XDG_RUNTIME_DIR="$work/run" dbus-run-session -- bash "$work/inside.sh" "$bench" "$work" "$@"
}
