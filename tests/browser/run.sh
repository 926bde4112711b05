#!/usr/bin/env bash
# Runs check-page.mjs with node; 77 (skipped) when node or the packages are not installed.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
if ! command -v node >/dev/null 2>&1; then
    echo "SKIP  node is not installed; tools/setup.sh installs it"
    exit 77
fi
mkdir -p "${4:?usage: run.sh DEMO.html DEMO.csv FAILING.html SHOTS_DIR [OPTIONS]}"
exec node "$here/check-page.mjs" "$@"
