#!/usr/bin/env bash
# Runs a Windows program under Wine, quietly, in a prefix of the project's own, so that nothing
# asks for add-ons and a user's own Wine set-up is left alone. The program's machine picks the
# prefix: 32-bit programs run in build/wine (win32), 64-bit ones in build/wine64 (win64) with
# Debian's wine64 loader. Each prefix is made once.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# The PE header's machine field: 8664 for x86-64, 14c for i386.
machine() {
    local pe
    pe=$(od -An -tu4 -j60 -N4 "$1" 2>/dev/null | tr -d ' ') || return 0
    [ -n "$pe" ] && od -An -tx2 -j$((pe + 4)) -N2 "$1" 2>/dev/null | tr -d ' '
}

if [ -f "${1:-}" ] && [ "$(machine "$1")" = 8664 ]; then
    export WINEPREFIX="${HALVERN_WINEPREFIX64:-$root/build/wine64}"
    export WINEARCH=win64
    wine=/usr/lib/wine/wine64
    export WINELOADER=$wine
else
    export WINEPREFIX="${HALVERN_WINEPREFIX:-$root/build/wine}"
    export WINEARCH=win32
    wine=wine
fi
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
# wineboot writes system.reg long before the prefix is usable, so a program started meanwhile
# would fail at once, silently (WINEDEBUG hides why): the prefix counts as made only once this
# marker is there, written after wineboot and the wineserver have finished.
ready="$WINEPREFIX/.halvern-prefix-ready"
if [ ! -f "$ready" ]; then
    mkdir -p "$(dirname "$WINEPREFIX")"
    # Tests may start several Wine programs at once; only one of them makes the prefix.
    (
        flock 9
        if [ ! -f "$ready" ]; then
            echo "Preparing a $WINEARCH Wine prefix in ${WINEPREFIX#"$root"/} (first run only) ..." >&2
            "$wine" wineboot --init >/dev/null 2>&1 || true
            wineserver --wait || true
            touch "$ready"
        fi
    ) 9>"$WINEPREFIX.lock"
fi
exec "$wine" "$@"
