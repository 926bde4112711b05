#!/usr/bin/env bash
# Runs bench.sh in its quick mode and checks that it finishes and that every figure it prints has
# its expected form. The values themselves are for people to read, not a pass mark: nothing here
# compares a count or a time with a limit.
#
# Usage: check_figures.sh   (exit 0 all parse, 1 something missing or malformed, 77 no valgrind)
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
command -v valgrind >/dev/null || { echo "SKIP valgrind is not installed"; exit 77; }

output=$("$root/bench.sh" --quick 2>&1)
status=$?
echo "$output"
[ "$status" = 0 ] || { echo "FAIL bench.sh --quick exited with $status"; exit 1; }

failed=0
expect() {  # PATTERN WHAT
    grep -Eq "$1" <<<"$output" || { echo "FAIL no line for $2 (expected /$1/)"; failed=1; }
}
number='[0-9]+(\.[0-9]+)?'
for drive in idle steady overspeed unpowered busy restart; do
    expect "^elapse instructions per frame, $drive: [0-9]+ \(floor [0-9]+, ratio $number\)$" \
        "the $drive drive"
done
expect "^elapse worst ratio: $number$" "the worst ratio"
expect "^dll size: [0-9]+ bytes$" "the DLL's size"
expect "^host memory, [0-9]+ h / [0-9]+ h drive: $number$" "the host's memory on a long drive"
expect "^host memory, [0-9a-z ]+ / [0-9]+ expectations: $number$" \
    "the host's memory with many expectations"
expect "^dll bytes by section: headers [0-9]+(, \.[a-z]+ [0-9]+)+$" "the DLL's sections"
for drive in steady busy; do
    expect "^recorder instructions per elapse, $drive: [0-9]+$" "the recorder's instructions, $drive"
    expect "^recorder bytes per frame, $drive: $number$" "the recorder's bytes per frame, $drive"
done
[ "$(tail -n 1 <<<"$output")" = "$(grep -E '^elapse worst ratio: ' <<<"$output")" ] ||
    { echo "FAIL the worst ratio is not the last line"; failed=1; }
# Every line is a figure "NAME: VALUE"; anything else would be noise in a report.
stray=$(grep -Ev '^[a-z0-9 ,/-]+: .+$' <<<"$output")
[ -z "$stray" ] || { echo "FAIL lines that are no figure:"$'\n'"$stray"; failed=1; }
exit "$failed"
