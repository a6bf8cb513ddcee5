#!/usr/bin/env bash
# Core code must build headless: no Qt header may be on its include path.
set -euo pipefail
commands=$1; root=$2
python3 - "$commands" "$root" <<'PY'
import json, sys, os
commands, root = sys.argv[1], sys.argv[2]
core = ("Shared/", "Core/", "Ingestion/", "Adapters/", "Actions/", "Bridge/", "Remote/",
        "Conversation/", "Usage/", "Platform/", "spindrel/")
bad = []
for entry in json.load(open(commands)):
    rel = os.path.relpath(entry["file"], root)
    if rel.startswith(core) and ("Qt" in entry.get("command", "") or "qt6" in entry.get("command", "")):
        bad.append(rel)
if bad:
    print("core sources compiled with Qt on the include path:", *bad, sep="\n  ")
    sys.exit(1)
print("core compiles without Qt")
PY
