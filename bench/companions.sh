#!/usr/bin/env bash
# The companions' costs (bench/Companions/CompanionBench.cpp): a cold and a
# warm load of Wick's clips, the bar's companion animating, covered and
# still (the reference), one and 26 animated tiles, and a hidden companion,
# each span SECONDS_TO_RUN (30) long, on Xvfb with openbox and Mesa's
# llvmpipe behind Qt Quick's OpenGL renderer, as the application draws. The
# program sits beside the application, whose characters it loads; it fails
# when a hidden companion's timer fires.
set -euo pipefail
build=${BUILD:?set BUILD to a release build folder}
program=$build/Brimlatch.app/Contents/MacOS/brimlatch_companion_bench
[ -x "$program" ] || { echo "missing $program"; exit 1; }
for tool in Xvfb openbox; do
  command -v "$tool" >/dev/null || { echo "skipped: no $tool"; exit 0; }
done
display=:$((200 + RANDOM % 500))
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true' EXIT
sleep 1
DISPLAY=$display openbox >/dev/null 2>&1 &
openbox=$!
trap 'kill "$openbox" "$xvfb" 2>/dev/null || true' EXIT
sleep 1
DISPLAY=$display QT_QPA_PLATFORM=xcb "$program" "$@"
