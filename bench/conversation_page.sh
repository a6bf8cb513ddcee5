#!/usr/bin/env bash
# The conversation page opened on a generated Claude Code transcript of
# 8,000 entries (about 30 MiB), on Xvfb with openbox and Mesa's llvmpipe:
# time from the page's making to the first frame showing the last block
# (goal: 200 ms), the resident memory the open page adds, and the main
# thread's time from one appended entry to its frame.
set -euo pipefail
build=${BUILD:?set BUILD to a release build folder}
program=$build/bench/brimlatch_conversation_page_bench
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
DISPLAY=$display QT_QPA_PLATFORM=xcb LIBGL_ALWAYS_SOFTWARE=1 "$program" "$@"
