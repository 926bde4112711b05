#!/usr/bin/env bash
# Runs every test: installs what is missing, builds both sides, then runs the whole suite with
# ctest (native tests, the same tests under sanitizers, the DLL under Wine). Non-zero on failure.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cd "$root"
tools/setup.sh
tools/build.sh
ctest --preset native -j "$(nproc)" "$@"
