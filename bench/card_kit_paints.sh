#!/usr/bin/env bash
# The card kit's paints over 30 s on Xvfb with openbox: 50 working rings and
# 50 running clocks repaint nothing after their first frame but each clock
# once a second, on one ticker timer. Prints the paint count and the
# process's processor time; fails when an item repaints beyond that.
set -euo pipefail
build=${BUILD:?set BUILD to a release build folder}
program=$build/bench/card_kit_paints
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
DISPLAY=$display QT_QPA_PLATFORM=xcb "$program" "${SECONDS_TO_RUN:-30}"
