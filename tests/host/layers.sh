#!/usr/bin/env bash
# layers.sh SOURCE_DIR: no source of atshost includes one from a room above its own or beside it.
# The rooms, bottom to top (the README's Layout): host/platform, host/calls, host/hosts,
# host/scenario, host/run, host/outputs, then host/linked and host/win32, then each command's room
# under host/commands, then host/Main.cpp. What lies outside host/ (abi/, state/) is below them all.
set -euo pipefail
cd "$1"

# The rank of a room, from 1; rooms of one rank are peers that do not include each other.
rank() {
    case "$1" in
        host/platform) echo 1 ;;
        host/calls) echo 2 ;;
        host/hosts) echo 3 ;;
        host/scenario) echo 4 ;;
        host/run) echo 5 ;;
        host/outputs) echo 6 ;;
        host/linked | host/win32) echo 7 ;;
        host/commands/*) echo 8 ;;
        host) echo 9 ;;
        *) echo unknown ;;
    esac
}

failed=0
while IFS= read -r -d '' file; do
    room=$(dirname "$file")
    own=$(rank "$room")
    if [ "$own" = unknown ]; then
        echo "$file: in no room this check knows (add it to tests/host/layers.sh)"
        failed=1
        continue
    fi
    while IFS= read -r line; do
        number=${line%%:*}
        included=$(sed -E 's/.*#include "([^"]+)".*/\1/' <<<"$line")
        other=$(dirname "$included")
        [ "$other" = "$room" ] && continue
        theirs=$(rank "$other")
        if [ "$theirs" = unknown ] || [ "$theirs" -ge "$own" ]; then
            echo "$file:$number: includes $included, from $other, which is not below $room"
            failed=1
        fi
    done < <(grep -n '^#include "host/' "$file" || true)
done < <(find host \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z)
[ "$failed" = 0 ] && echo "every include of atshost's rooms comes from below"
exit "$failed"
