#!/usr/bin/env bash
# recorder_table.sh TABLE SCENARIO DLL WORKDIR ATSHOST...: plays SCENARIO with the recorder DLL
# under every host of TABLE, expecting on the last frame the row's values in panel slots 0, 1,
# ... in order. Each row runs on its own, and every row is played even after one fails.
set -u
table="$1" scenario="$2" dll="$3" work="$4"
shift 4
mkdir -p "$work"
status=0
while read -r host values; do
    case "$host" in '' | '#'*) continue ;; esac
    expect="expect"
    slot=0
    for v in $values; do
        expect+=" panel[$slot]=$v"
        slot=$((slot + 1))
    done
    played="$work/recorder-$host.scenario"
    { echo "host $host"; cat "$scenario"; echo "$expect"; } >"$played"
    if output=$("$@" run "$played" --plugin "$dll" 2>&1); then
        echo "$host: as in the table"
    else
        printf '%s: differs from the table:\n%s\n' "$host" "${output//$'\r'/}"
        status=1
    fi
done <"$table"
exit "$status"
