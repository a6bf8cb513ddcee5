#!/usr/bin/env bash
# Whole-process cost of one observed hook event in the hook helper, with no
# application listening and with one listening, against a trivial program
# that only reads standard input. Prints each ratio; the goal is at most 3x.
#
# BUILD is a release build folder (scripts/bench sets it). The release helper
# uses the account's real data folder, so this script never touches one that is
# in use: it skips when the application is listening in any of the helper's
# socket places, or when a recorded application is missing (the helper would
# start its removal clock). Its own listener sits in a runtime folder of its own.
set -euo pipefail

build=${BUILD:?set BUILD to a release build folder}
helper=$build/Brimlatch.app/Contents/MacOS/spindrel
reader=$build/bench/spindrel_stdin_reader
runs=${RUNS:-1000}
for program in "$helper" "$reader"; do
  [ -x "$program" ] || { echo "missing $program"; exit 1; }
done

# The helper tries its socket candidates in order; the first is the runtime
# folder named here, so the listener below is the one it reaches.
home=${HOME:-$(getent passwd "$(id -u)" | cut -d: -f6)}
support="${XDG_DATA_HOME:-$home/.local/share}/Brimlatch"
for candidate in "${XDG_RUNTIME_DIR:-/nowhere}" "/run/user/$(id -u)" "$support"; do
  candidate="${candidate%/Brimlatch}/Brimlatch/notch.sock"
  if [ -e "$candidate" ]; then
    echo "skipped: something already listens on $candidate"
    exit 0
  fi
done
runtime=$(mktemp -d)
export XDG_RUNTIME_DIR=$runtime
socket="$runtime/Brimlatch/notch.sock"
if [ -s "$support/app-path" ] && [ ! -e "$(cat "$support/app-path")" ]; then
  echo "skipped: $support/app-path names a missing application"
  exit 0
fi

work=$(mktemp -d)
listener_pid=
cleanup() {
  if [ -n "$listener_pid" ]; then
    kill "$listener_pid" 2>/dev/null || true
    wait "$listener_pid" 2>/dev/null || true
  fi
  rm -f "$socket"
  rm -rf "$work" "$runtime"
}
trap cleanup EXIT

payload="$work/event.json"
cat > "$payload" <<'JSON'
{"session_id":"bench-1","transcript_path":"/tmp/bench.jsonl","cwd":"/tmp","hook_event_name":"PreToolUse","tool_name":"Bash","tool_input":{"command":"ls -la","description":"List files"}}
JSON

# Mean wall time of one run of each program, in microseconds, as
# "helper reader". The two alternate in blocks so that a change in the
# machine's load falls on both alike.
time_both() {
  local rounds=$((runs / 50)) helper_ns=0 reader_ns=0 start
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    "${helper_command[@]}" < "$payload" > /dev/null
    "$reader" < "$payload" > /dev/null
  done
  for ((round = 0; round < rounds; round++)); do
    start=$(date +%s%N)
    for ((i = 0; i < 50; i++)); do "${helper_command[@]}" < "$payload" > /dev/null; done
    helper_ns=$((helper_ns + $(date +%s%N) - start))
    start=$(date +%s%N)
    for ((i = 0; i < 50; i++)); do "$reader" < "$payload" > /dev/null; done
    reader_ns=$((reader_ns + $(date +%s%N) - start))
  done
  echo "$((helper_ns / (rounds * 50) / 1000)) $((reader_ns / (rounds * 50) / 1000))"
}

report() {
  local label=$1 helper_us=$2 reader_us=$3
  awk -v l="$label" -v h="$helper_us" -v r="$reader_us" \
    'BEGIN { printf "%-28s helper %5d us  reader %5d us  ratio %.2fx (goal <= 3x)\n", l, h, r, h / r }'
}

helper_command=("$helper" --engine claude --decide-on PermissionRequest)
read -r helper_us reader_us < <(time_both)
report "observed, no listener" "$helper_us" "$reader_us"

# A listener that reads each envelope to its end, as the application does.
mkdir -p "$(dirname "$socket")"
perl -MIO::Socket::UNIX -e '
  my $server = IO::Socket::UNIX->new(Type => SOCK_STREAM(), Local => $ARGV[0], Listen => 128)
    or die "listen: $!";
  while (my $client = $server->accept) { local $/; my $envelope = <$client>; close $client; }
' "$socket" &
listener_pid=$!
for _ in $(seq 100); do [ -S "$socket" ] && break; sleep 0.02; done
[ -S "$socket" ] || { echo "the listener did not start"; exit 1; }

read -r helper_us reader_us < <(time_both)
report "observed, with a listener" "$helper_us" "$reader_us"
