#!/usr/bin/env bash
# Every C++ source of the repository is laid out as the repository's .clang-format says.
set -euo pipefail
clang_format=$1; root=$2
cd "$root"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  # Tracked files and new ones not yet added; a deleted file is not there to check.
  git ls-files -z --cached --others --exclude-standard -- '*.cpp' '*.hpp' '*.h' |
    while IFS= read -r -d '' file; do if [ -e "$file" ]; then printf '%s\0' "$file"; fi; done
else
  find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.hpp' -o -name '*.h' \) -print0
fi | xargs -0 -r -n 40 -P "$(nproc)" "$clang_format" --dry-run -Werror
echo "sources are formatted"
