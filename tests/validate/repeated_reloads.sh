#!/usr/bin/env bash
# repeated_reloads.sh RUNS CALLS WINE ATSHOST_EXE PLUGIN.dll...: the robustness run of each plug-in,
# RUNS times with CALLS random calls and a different seed each time, must end with its verdict
# every time: no run may hang (each is given 300 s) or report a call that gave no answer, though
# every fault loads the plug-in afresh (hundreds of times for a plug-in that faults on every NaN
# speed). By hand, the long form: repeated_reloads.sh 20 20000 tools/wine.sh dist/x64/atshost.exe
# build/windows64/faulty/nan_crash.dll build/windows64/faulty/busy_thread.dll
set -uo pipefail
runs=$1 calls=$2 wine=$3 exe=$4
shift 4
failed=0
for plugin in "$@"; do
    for ((seed = 1; seed <= runs; ++seed)); do
        out=$(timeout 300 "$wine" "$exe" validate "$plugin" --check robustness --calls "$calls" \
            --seed "$seed" 2>&1)
        status=$?
        line=$(grep -E '^(PASS|WARN|FAIL|SKIP)  robustness' <<<"$out" | cut -c1-200)
        if [ "$status" -eq 124 ] || [ -z "$line" ] || grep -q "no answer in" <<<"$line"; then
            echo "$(basename "$plugin") seed $seed: exit $status: ${line:-no robustness line}"
            failed=$((failed + 1))
        fi
    done
done
echo "$failed of $((runs * $#)) runs did not end with their verdict"
[ "$failed" -eq 0 ]
