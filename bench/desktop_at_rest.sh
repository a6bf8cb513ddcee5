#!/usr/bin/env bash
# The release application at rest on a real X11 desktop: Xvfb with openbox,
# without and with a compositing manager (xcompmgr), with 0 and 200 restored
# sessions. For each, the processor time the application uses over REST
# seconds (30) once started and settled, and its resident memory. Nothing
# animates at rest, so the goal is at most 300 ms of processor time in 30 s;
# the script fails when a run uses more.
#
# BUILD is a release build folder (scripts/bench sets it). As in
# app_startup.sh every run happens in a private mount namespace whose home
# folder is a fresh temporary folder; skips when none can be made, or when
# Xvfb or openbox is missing.
set -euo pipefail

build=${BUILD:?set BUILD to a release build folder}
app=$build/Brimlatch.app/Contents/MacOS/Brimlatch
[ -x "$app" ] || { echo "missing $app"; exit 1; }
for tool in Xvfb openbox xcompmgr; do
  command -v "$tool" >/dev/null || { echo "skipped: no $tool"; exit 0; }
done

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

cat >"$work/inside.sh" <<'INSIDE'
set -euo pipefail
app=$1 work=$2 rest=$3 limit=$4
home=$(getent passwd "$(id -u)" | cut -d: -f6)
mkdir -p "$work/home" "$work/run"
chmod 700 "$work/home" "$work/run"
mount --bind "$work/home" "$home"
export HOME="$home" XDG_RUNTIME_DIR="$work/run"
unset XDG_DATA_HOME XDG_CONFIG_HOME XDG_STATE_HOME XDG_CACHE_HOME DBUS_SESSION_BUS_ADDRESS
export CLAUDE_CONFIG_DIR="$home/.claude" CODEX_HOME="$home/.codex" QWEN_HOME="$home/.qwen"
export GEMINI_CLI_HOME="$home"
export QT_QPA_PLATFORM=xcb

helpers=()
finish() { for pid in "${helpers[@]}"; do kill "$pid" 2>/dev/null || true; done; }
trap finish EXIT

display=":$((90 + RANDOM % 400))"
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
helpers+=($!)
export DISPLAY=$display
for _ in $(seq 1 200); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
openbox >/dev/null 2>&1 &
helpers+=($!)
sleep 1

socket() { find "$home" "$work/run" -name notch.sock -type s 2>/dev/null | head -1; }
wait_for_socket() {
  for _ in $(seq 1 2000); do
    [ -n "$(socket)" ] && return 0
    sleep 0.01
  done
  return 1
}

# The demo sessions, saved once, grown to 200 with fresh identifiers; a saved
# session comes back only while its terminal's owner may still run, and this
# shell stands in for every one.
"$app" --mock-data 2>/dev/null &
pid=$!
wait_for_socket
sleep 1.5
kill -TERM "$pid"; wait "$pid"
saved=$(find "$home" -name sessions.json | head -1)
python3 - "$saved" "$$" <<'PY'
import json, sys
path, owner = sys.argv[1], int(sys.argv[2])
demo = json.load(open(path))
for count in (0, 200):
    grown = []
    for n in range(count):
        session = json.loads(json.dumps(demo[n % len(demo)]))
        session["id"] = f'{session["id"]}-{n}'
        session["terminal"]["ownerPID"] = owner
        grown.append(session)
    json.dump(grown, open(f"{path}.{count}", "w"))
PY

failed=0
compositor=
for composited in no yes; do
  if [ "$composited" = yes ]; then
    xcompmgr >/dev/null 2>&1 &
    compositor=$!
    helpers+=($compositor)
    sleep 1
  fi
  for count in 0 200; do
    cp "$saved.$count" "$saved"
    "$app" 2>/dev/null &
    pid=$!
    wait_for_socket
    sleep 3
    ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
    before=$(ticks)
    sleep "$rest"
    after=$(ticks)
    used=$(( (after - before) * 1000 / $(getconf CLK_TCK) ))
    memory=$(( $(awk '/^VmRSS/ {print $2}' "/proc/$pid/status") / 1024 ))
    verdict=ok
    if [ "$used" -gt "$limit" ]; then verdict="over $limit ms"; failed=1; fi
    echo "compositor $composited, $count sessions: CPU at rest $used ms over $rest s, resident $memory MiB: $verdict"
    kill -TERM "$pid"; wait "$pid"
  done
done
exit $failed
INSIDE
"${namespace[@]}" bash "$work/inside.sh" "$app" "$work" "${REST:-30}" "${LIMIT_MS:-300}"
