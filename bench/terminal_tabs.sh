#!/usr/bin/env bash
# Reading a 20-tab GNOME Terminal's tabs over the accessibility bus: a private
# display (Xvfb with openbox) and session bus, from which the accessibility
# bus and the terminal start on demand as on a desktop. The goal is at most
# 20 ms for the tab list and every tab's title; the script fails when the
# median reading takes longer. Skips without Xvfb, openbox, GNOME Terminal or
# the accessibility bus launcher.
#
# BUILD is a release build folder (scripts/bench sets it).
set -euo pipefail

build=${BUILD:?set BUILD to a release build folder}
bench=$build/bench/terminal_tabs_bench
[ -x "$bench" ] || { echo "missing $bench"; exit 1; }
for tool in Xvfb openbox gnome-terminal xdotool dbus-run-session /usr/libexec/at-spi-bus-launcher; do
  command -v "$tool" >/dev/null || { echo "skipped: no $tool"; exit 0; }
done

work=$(mktemp -d)
cleanup() {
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
openbox >/dev/null 2>&1 &
dbus-update-activation-environment DISPLAY LANG GSETTINGS_BACKEND HOME XDG_RUNTIME_DIR
arguments=()
for i in $(seq 1 20); do
  if [ "$i" = 1 ]; then arguments+=(--window); else arguments+=(--tab); fi
  arguments+=(--title "tab $i" -e "sh -c 'exec sleep 600'")
done
gnome-terminal "${arguments[@]}" 2>/dev/null
pid=
for _ in $(seq 100); do
  pid=$(xdotool search --name "^tab 1$" getwindowpid 2>/dev/null || true)
  [ -n "$pid" ] && break
  sleep 0.1
done
[ -n "$pid" ] || { echo "GNOME Terminal did not come up"; exit 1; }
sleep 1  # the tabs publish themselves once drawn
status=0
"$bench" "$pid" 50 || status=$?
kill "$pid" 2>/dev/null || true
exit "$status"
INSIDE

env DISPLAY="$display" LANG=C.UTF-8 GSETTINGS_BACKEND=memory HOME="$work/home" \
  XDG_RUNTIME_DIR="$work/run" dbus-run-session -- bash "$work/inside.sh" "$bench" "$work"
