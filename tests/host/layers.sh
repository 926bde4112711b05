#!/usr/bin/env bash
# layers.sh SOURCE_DIR: no source of atshost includes one from a room above its own or beside it.
# The rooms, bottom to top (the README's Layout): host/platform and host/text; host/cli,
# host/calls and host/train; host/hosts and host/recording; host/scenario, host/run,
# host/outputs, then host/linked and host/win32, then each command's room under host/commands,
# then host/Main.cpp. A folder inside a room (host/outputs/chart) is part of that room. What lies
# outside host/ (abi/, state/, recorder/) is below them all.
set -euo pipefail
cd "$1"

# The room a folder belongs to: host/X, or host/commands/X for a command.
room_of() {
    case "$1" in
        host/commands/*) cut -d/ -f1-3 <<<"$1" ;;
        host/*) cut -d/ -f1-2 <<<"$1" ;;
        *) echo "$1" ;;
    esac
}

# The rank of a room, from 1; rooms of one rank are peers that do not include each other.
rank() {
    case "$1" in
        host/platform | host/text) echo 1 ;;
        host/cli | host/calls | host/train) echo 2 ;;
        host/hosts | host/recording) echo 3 ;;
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
    room=$(room_of "$(dirname "$file")")
    own=$(rank "$room")
    if [ "$own" = unknown ]; then
        echo "$file: in no room this check knows (add it to tests/host/layers.sh)"
        failed=1
        continue
    fi
    while IFS= read -r line; do
        number=${line%%:*}
        included=$(sed -E 's/.*#include "([^"]+)".*/\1/' <<<"$line")
        other=$(room_of "$(dirname "$included")")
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
