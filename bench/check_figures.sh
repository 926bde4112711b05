#!/usr/bin/env bash
# Runs bench.sh in its quick mode and checks that it finishes and that every figure it prints has
# its expected form. The values themselves are for people to read, not a pass mark: nothing here
# compares a count or a time with a bound (docs/performance.md gives the bounds).
#
# Usage: check_figures.sh   (exit 0 all parse, 1 something missing or malformed, 77 skipped: no
#                            valgrind, or a build tree the figures need was not built)
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
command -v valgrind >/dev/null || { echo "SKIP valgrind is not installed"; exit 77; }
for needed in dist/Halvern_ats.dll dist/x64/Halvern_ats.dll dist/atshost.exe dist/x64/atshost.exe \
    build/windows/bench/bench_floor.dll build/windows64/bench/bench_floor.dll \
    build/native/dll_count32 build/native/host_ratio; do
    [ -e "$root/$needed" ] || { echo "SKIP $needed is not built (the four build trees make it)"; exit 77; }
done

output=$("$root/bench.sh" --quick 2>&1)
status=$?
echo "$output"
[ "$status" = 0 ] || { echo "FAIL bench.sh --quick exited with $status"; exit 1; }

failed=0
expect() {  # PATTERN WHAT
    grep -Eq "$1" <<<"$output" || { echo "FAIL no line for $2 (expected /$1/)"; failed=1; }
}
count='[0-9]+\.[0-9]{2}'  # instructions per frame, to two decimals
number='[0-9]+(\.[0-9]+)?'
for machine in "x64 " ""; do
    floor="elapse floor${machine:+, ${machine% }}"
    expect "^$floor: $count \([a-z0-9 ,-]+\)$" "the ${machine:-32-bit }floor and how it is made"
    for drive in idle steady overspeed unpowered busy restart; do
        expect "^elapse instructions per frame, $machine$drive: $count \(floor $count, ratio $count\)$" \
            "Elapse on the ${machine}$drive drive"
        expect "^dll instructions per frame, $machine$drive: $count$" \
            "every export on the ${machine}$drive drive"
    done
done
expect "^elapse worst ratio, x64: $number$" "the 64-bit DLL's worst ratio"
expect "^elapse worst ratio, 32-bit: $number$" "the 32-bit DLL's worst ratio"
expect "^elapse worst ratio: $number$" "the worst ratio"
expect "^dll size: [0-9]+ bytes$" "the DLL's size"
expect "^dll bytes by section: headers [0-9]+(, \.[a-z]+ [0-9]+)+$" "the DLL's sections"
expect "^host memory, [0-9]+ h / [0-9]+ h drive: $number$" "the host's memory on a long drive"
expect "^host memory, [0-9]+ h / [0-9]+ h drive, chart and page: $number$" \
    "the host's memory on a drive of days"
expect "^trace page size, [0-9]+ h: [0-9]+ bytes$" "the page of a drive of days"
expect "^host memory, [0-9a-z ]+ / [0-9]+ expectations: $number$" \
    "the host's memory with many expectations"
expect "^dll bytes by section: headers [0-9]+(, \.[a-z]+ [0-9]+)+$" "the DLL's sections"
for drive in steady busy; do
    expect "^recorder instructions per elapse, $drive: [0-9]+$" "the recorder's instructions, $drive"
    expect "^recorder bytes per frame, $drive: $number$" "the recorder's bytes per frame, $drive"
done
for variant in bare plain trace page; do
    expect "^host instructions per frame, $variant: $count$" "the host's instructions, $variant"
done
expect "^host trace bytes per frame: $count$" "the trace's bytes per frame"
expect "^host plain/bare: $count$" "the plain replay's CPU time against the bare loop's"
expect "^host trace/cp: $count$" "the trace's added time against a cp"
expect "^host plain/bare, wall clock: $count$" "the plain replay's wall time"
expect "^host trace/plain, wall clock: $count$" "the traced replay's wall time"
for host in wine32 wine64; do
    expect "^host $host/native: $count$" "the supervised run under Wine, $host"
    expect "^host time per frame, $host: $number ns$" "the supervised run's time per frame, $host"
done
expect "^host time per frame, native: $number ns$" "the native run's time per frame"
expect "^validate seconds: $count$" "validate of the 32-bit DLL"
expect "^validate seconds, x64: $count$" "validate of the 64-bit DLL"
[ "$(tail -n 1 <<<"$output")" = "$(grep -E '^elapse worst ratio: ' <<<"$output")" ] ||
    { echo "FAIL the worst ratio is not the last line"; failed=1; }
# Every line is a figure "NAME: VALUE"; anything else would be noise in a report.
stray=$(grep -Ev '^[a-z0-9 ,/-]+: .+$' <<<"$output")
[ -z "$stray" ] || { echo "FAIL lines that are no figure:"$'\n'"$stray"; failed=1; }
exit "$failed"
