# Sourced by the benchmarks that restore many sessions into the app: the
# caller sets `app` (the program), `home` (the throw-away home it runs with)
# and `work` (a private folder). `save_demo_sessions` has one run of the app
# with its demo sessions save them; `grow N` then writes N sessions built
# from them where the app restores its sessions from.

# The saved sessions, wherever this build keeps them.
sessions_file() { find "$home" -name sessions.json -print -quit 2>/dev/null; }
wait_for_sessions_file() {
  for _ in $(seq 1 2000); do
    [ -n "$(sessions_file)" ] && return 0
    sleep 0.005
  done
  return 1
}

# The demo sessions, saved once by a run with them.
save_demo_sessions() {
  "$app" --mock-data >/dev/null 2>&1 &
  local pid=$!
  sleep 2
  kill -TERM "$pid"; wait "$pid" || true
  wait_for_sessions_file || { echo "the application saved no sessions"; exit 1; }
  saved=$(sessions_file)
  cp "$saved" "$work/demo.json"
}

# A saved session comes back only while its terminal's owner may still run:
# this shell stands in for every one.
grow() {
  python3 - "$work/demo.json" "$$" "$1" "$saved" <<'PY'
import json, sys
demo, owner, count, path = json.load(open(sys.argv[1])), int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
grown = []
for n in range(count):
    session = json.loads(json.dumps(demo[n % len(demo)]))
    session["id"] = f'{session["id"]}-{n}'
    session["terminal"]["ownerPID"] = owner
    grown.append(session)
json.dump(grown, open(path, "w"))
PY
}
