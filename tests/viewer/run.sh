#!/usr/bin/env bash
# Runs one of the page's Node tests (TEST.mjs beside this script) with its arguments; 77 (skipped)
# when node is not installed.
#   run.sh TEST.mjs ARGUMENTS...
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
if ! command -v node >/dev/null 2>&1; then
    echo "SKIP  node is not installed; tools/setup.sh installs it"
    exit 77
fi
test="${1:?usage: run.sh TEST.mjs ARGUMENTS...}"
shift
exec node "$here/$test" "$@"
