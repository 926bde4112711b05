#!/usr/bin/env bash
# Runs decoding.test.mjs with node; 77 (skipped) when node is not installed.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
if ! command -v node >/dev/null 2>&1; then
    echo "SKIP  node is not installed; tools/setup.sh installs it"
    exit 77
fi
exec node "$here/decoding.test.mjs" "$@"
