#!/usr/bin/env bash
# The conversation page on generated Claude Code transcripts of 8,000
# lines (a realistic one of about 41 MiB with screenshots and whole-file
# reads, and one of about 29 MiB whose tool outputs stay within 8 KiB), on
# Xvfb with openbox and Mesa's llvmpipe: time from the page's making to the
# first frame showing the last block (goal: 200 ms) and the memory the open
# page adds; with every entry loaded, the frame intervals of a scroll from
# the bottom towards the top by xdotool's wheel, 60 turns a second for a
# minute a pass (goals: 95 %
# within 17 ms, 99 % within 34 ms), the worst frame and the rows made for
# it, the most rows alive (goal: 80) and the memory after a second scroll
# against the first (goal: 5 MiB more at most); and the main thread's time
# from one appended entry to its frame (goal at 8,000 entries: 25 ms) with
# the rows made again for it (goal: none).
set -euo pipefail
build=${BUILD:?set BUILD to a release build folder}
program=$build/bench/brimlatch_conversation_page_bench
[ -x "$program" ] || { echo "missing $program"; exit 1; }
for tool in Xvfb openbox xdotool; do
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
DISPLAY=$display QT_QPA_PLATFORM=xcb LIBGL_ALWAYS_SOFTWARE=1 "$program" "$@"
