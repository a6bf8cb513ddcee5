#!/usr/bin/env bash
# The companions' costs (bench/Companions/CompanionBench.cpp): a cold and a
# warm load of Wick's clips, 26 animated tiles and a hidden companion, each
# span SECONDS_TO_RUN (30) long, offscreen with the software renderer. The
# program sits beside the application, whose characters it loads; it fails
# when a hidden companion's timer fires.
set -euo pipefail
build=${BUILD:?set BUILD to a release build folder}
program=$build/Brimlatch.app/Contents/MacOS/brimlatch_companion_bench
[ -x "$program" ] || { echo "missing $program"; exit 1; }
"$program" "$@"
