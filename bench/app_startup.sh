#!/usr/bin/env bash
# Whole-process start-up of the application with 200 restored sessions: the
# time from launch until its event loop runs, and its resident memory once
# started. The event loop is known to run when the application answers
# SIGTERM by quitting through its termination handler, so each run sends
# SIGTERM as soon as the hook socket exists and times launch to exit (an
# upper bound that includes saving the 200 sessions); the time to the
# socket is printed beside it.
#
# BUILD is a release build folder (scripts/bench sets it). The release
# application uses the account's real home, so every run happens in a
# private mount namespace whose home folder is a fresh temporary folder: the
# real support folder is never touched. Skips when no such namespace can be
# made.
set -euo pipefail

build=${BUILD:?set BUILD to a release build folder}
app=$build/Brimlatch.app/Contents/MacOS/Brimlatch
runs=${RUNS:-10}
[ -x "$app" ] || { echo "missing $app"; exit 1; }

if [ "$(id -u)" = 0 ]; then
  namespace=(unshare --mount)
else
  namespace=(unshare --mount --map-root-user)
fi
if ! "${namespace[@]}" true 2>/dev/null; then
  echo "skipped: no private mount namespace here (unshare)"
  exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Inside the namespace: a fresh home mounted over the account's home folder,
# 200 saved sessions made from the demo sessions, then the timed runs.
cat >"$work/inside.sh" <<'INSIDE'
set -euo pipefail
app=$1 runs=$2 work=$3
home=$(getent passwd "$(id -u)" | cut -d: -f6)
mkdir -p "$work/home"
mount --bind "$work/home" "$home"
export HOME=$home
unset XDG_DATA_HOME XDG_CONFIG_HOME
export XDG_RUNTIME_DIR=$work/run
mkdir -m 700 -p "$XDG_RUNTIME_DIR"
support="$home/.local/share/Brimlatch"
socket_path="$XDG_RUNTIME_DIR/Brimlatch/notch.sock"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
# Agent folders named outright: no login shell is asked.
export CLAUDE_CONFIG_DIR="$home/.claude" CODEX_HOME="$home/.codex" QWEN_HOME="$home/.qwen"
export GEMINI_CLI_HOME="$home"

now_ms() { date +%s%3N; }
wait_for_socket() {
  for _ in $(seq 1 2000); do
    [ -S "$socket_path" ] && return 0
    sleep 0.005
  done
  return 1
}

# The demo sessions, saved once, grown to 200 with fresh identifiers.
"$app" --mock-data 2>/dev/null &
pid=$!
wait_for_socket
sleep 1.5
kill -TERM "$pid"; wait "$pid"
# A saved session comes back only while its terminal's owner may still run:
# this shell stands in for every one.
python3 - "$support/sessions.json" "$$" <<'PY'
import json, sys
path, owner = sys.argv[1], int(sys.argv[2])
demo = json.load(open(path))
grown = []
for n in range(200):
    session = json.loads(json.dumps(demo[n % len(demo)]))
    session["id"] = f'{session["id"]}-{n}'
    session["terminal"]["ownerPID"] = owner
    grown.append(session)
json.dump(grown, open(path + ".200", "w"))
PY

for run in $(seq 1 "$runs"); do
  cp "$support/sessions.json.200" "$support/sessions.json"
  start=$(now_ms)
  "$app" 2>/dev/null &
  pid=$!
  wait_for_socket
  socket=$(now_ms)
  kill -TERM "$pid"; wait "$pid"
  end=$(now_ms)
  saved=$(python3 -c 'import json,sys; print(len(json.load(open(sys.argv[1]))))' "$support/sessions.json")
  echo "run $run: hook socket after $((socket - start)) ms; event loop answered and quit after $((end - start)) ms; $saved sessions saved"
done

# Resident memory once started and settled.
cp "$support/sessions.json.200" "$support/sessions.json"
"$app" 2>/dev/null &
pid=$!
wait_for_socket
sleep 3
echo "resident memory with 200 sessions: $(( $(awk '/^VmRSS/ {print $2}' "/proc/$pid/status") / 1024 )) MiB"
# At rest only the periodic checks run (the hook leases' 2 s tick, the 15 s
# process scan, the 30 s screen-sharing check).
rest=${REST_SECONDS:-30}
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
before=$(ticks)
sleep "$rest"
after=$(ticks)
echo "CPU at rest: $(( (after - before) * 1000 / $(getconf CLK_TCK) )) ms over $rest s"
kill -TERM "$pid"; wait "$pid"
INSIDE
"${namespace[@]}" bash "$work/inside.sh" "$app" "$runs" "$work"
