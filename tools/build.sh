#!/usr/bin/env bash
# Configures and builds both sides: the Windows programs (the plug-in DLL into dist/) and this
# machine's tools and tests. Compiler output stays in build/build.log unless something fails.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
mkdir -p build
log=build/build.log
: >"$log"
for preset in windows native fuzz; do
    # Configuring again is quick and picks up a changed preset in an existing build.
    if ! cmake --preset "$preset" >>"$log" 2>&1 || ! cmake --build --preset "$preset" >>"$log" 2>&1; then
        grep -E -B2 -A12 'error|FAILED|CMake Error' "$log" | head -n 80 >&2 || tail -n 40 "$log" >&2
        echo "The $preset build failed; the whole log is build/build.log." >&2
        exit 1
    fi
done
