#!/usr/bin/env bash
# Runs a Windows program under Wine, quietly, in a 32-bit prefix of the project's own, so that
# nothing asks for add-ons and a user's own Wine set-up is left alone. The prefix is made once.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export WINEPREFIX="${HALVERN_WINEPREFIX:-$root/build/wine}"
export WINEARCH=win32
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$(dirname "$WINEPREFIX")"
    # Tests may start several Wine programs at once; only one of them makes the prefix.
    (
        flock 9
        if [ ! -f "$WINEPREFIX/system.reg" ]; then
            echo "Preparing a Wine prefix in ${WINEPREFIX#"$root"/} (first run only) ..." >&2
            wineboot --init >/dev/null 2>&1 || true
            wineserver --wait || true
        fi
    ) 9>"$WINEPREFIX.lock"
fi
exec wine "$@"
