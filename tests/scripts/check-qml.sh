#!/usr/bin/env bash
# Every QML file of the repository passes qmllint with its warnings as errors,
# against the QML modules the build wrote, and is laid out as qmlformat writes it;
# the panels' and the design system's files pass its compiler checks too.
set -euo pipefail
tools=$1; modules=$2; root=$3
cd "$root"
mapfile -d '' files < <(find UI App Windows Onboarding -name '*.qml' -print0 2>/dev/null | sort -z)
[ ${#files[@]} -gt 0 ] || { echo "no QML files"; exit 0; }
status=0
# qmllint prints informational lines too; only its exit status decides.
if ! "$tools/qmllint" -I "$modules" "${files[@]}"; then
  echo "qmllint found warnings"; status=1
fi
# These folders' bindings all compile to C++ (none is left to the
# interpreter) and reuse the attached objects their parents already made.
compiled_folders=(UI/Latch UI/Notch UI/Edge UI/Morph Windows/Panel)
mapfile -d '' compiled < <(find "${compiled_folders[@]}" -name '*.qml' -print0 | sort -z)
if ! "$tools/qmllint" --compiler warning --multiple-attached-objects warning -I "$modules" \
  "${compiled[@]}"; then
  echo "qmllint found bindings that do not compile in ${compiled_folders[*]}"; status=1
fi
# Qt 6.4's compiler can read a property of an object held in a tested name as
# if the object were a value, which reads garbage at run time: no compiled
# binding of the build may hold such a lookup.
if grep -rlE --include='*_qml.cpp' \
  'initGetValueLookup\([0-9]+, \[\]\(\) \{ static const auto t = QMetaType::fromName\("[A-Za-z0-9_:]+\*"\)' \
  "$(dirname "$modules")"; then
  echo "the compiled QML above reads an object's property as a value's"; status=1
fi
for file in "${files[@]}"; do
  if ! "$tools/qmlformat" "$file" | diff -u "$file" - >/dev/null; then
    echo "$file is not laid out as qmlformat writes it (qmlformat -i $file)"; status=1
  fi
done
[ $status -eq 0 ] && echo "QML files pass qmllint and qmlformat"
exit $status
