#!/usr/bin/env bash
# The build lays the programs out as the application bundle.
set -euo pipefail
bundle=$1
grep -q '<string>app.brimlatch.Brimlatch</string>' "$bundle/Contents/Info.plist"
[ -x "$bundle/Contents/MacOS/spindrel" ]
echo "bundle laid out"
