#!/usr/bin/env bash
# The shipped hook helper may load nothing but the C and C++ runtimes.
set -euo pipefail
program=$1
allowed='^(linux-vdso\.so|libc\.so|libm\.so|libstdc\+\+\.so|libgcc_s\.so|ld-linux-x86-64\.so|ld-linux-aarch64\.so|libpthread\.so|libdl\.so|librt\.so)'
bad=$(ldd "$program" | awk '{print $1}' | sed 's#.*/##' | grep -Ev "$allowed" || true)
if [ -n "$bad" ]; then
  echo "spindrel links against more than the runtimes:"; echo "$bad"; exit 1
fi
echo "spindrel links only runtimes"
