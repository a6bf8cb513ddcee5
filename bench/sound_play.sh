#!/usr/bin/env bash
# The sound player's main-thread costs on a private sound server with a null
# sink. BUILD is a release build folder with the benchmarks (scripts/bench
# sets it). Goals: a first play costs at most 20 ms, a replay at most 1 ms.
set -euo pipefail
build=${BUILD:?set BUILD to a release build folder}
bench="$build/bench/brimlatch_sound_bench"
[ -x "$bench" ] || { echo "missing $bench"; exit 1; }
scratch=$(mktemp -d)
mkdir "$scratch/run"
HOME="$scratch" XDG_RUNTIME_DIR="$scratch/run" pulseaudio -n --daemonize=no --exit-idle-time=-1 \
  -L "module-null-sink sink_name=brimlatch_bench" \
  -L "module-native-protocol-unix socket=$scratch/server auth-anonymous=1" \
  >"$scratch/server.log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$scratch"' EXIT
for _ in $(seq 100); do
  PULSE_SERVER="unix:$scratch/server" pactl info >/dev/null 2>&1 && break
  sleep 0.05
done
PULSE_SERVER="unix:$scratch/server" QT_QPA_PLATFORM=offscreen "$bench" "$@"
