#!/usr/bin/env bash
# Installs the browser tests' node packages (puppeteer-core) into tests/browser/node_modules,
# exactly as package-lock.json pins them; quiet and quick when they are already there. It drives
# Debian's chromium and downloads no browser of its own.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
# shellcheck source=../../tools/progress.sh
source "$root/tools/progress.sh"
stamp="$here/node_modules/.installed-from-lock"
lock_sum=$(sha256sum "$here/package-lock.json" | cut -d' ' -f1)
[ -f "$stamp" ] && [ "$(cat "$stamp")" = "$lock_sum" ] && exit 0
log="$root/build/setup.log"
mkdir -p "$root/build"
export PUPPETEER_SKIP_DOWNLOAD=1
if ! phase "Installing the browser tests' node packages" "$log" \
    npm ci --prefix "$here" --no-audit --no-fund --loglevel=error; then
    tail -n 20 "$log" >&2
    echo "npm ci failed; the whole log is build/setup.log." >&2
    exit 1
fi
echo "$lock_sum" >"$stamp"
