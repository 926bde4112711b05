#!/usr/bin/env bash
# Prints the plug-in's performance figures, one per line as "NAME: VALUE UNIT": instructions per
# Elapse counted by callgrind (repeatable on a busy machine) beside the floor of the stores a
# frame must make, Google Benchmark timings, and the size and imports of the DLL.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cd "$root"
tools/setup.sh
tools/build.sh

frames=200000
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

count() {  # mode function: instructions collected inside the function, per frame
    valgrind --tool=callgrind --callgrind-out-file="$scratch/$1.out" --toggle-collect="$2" \
        build/native/elapse_count "$1" "$frames" >"$scratch/$1.log" 2>&1
    awk -v n="$frames" '/Collected :/ {printf "%.0f", $NF / n}' "$scratch/$1.log"
}
floor=$(count floor FloorFrame)
for drive in steady busy; do
    per=$(count "$drive" Elapse)
    label=$([ "$drive" = steady ] && echo "steady drive" || echo "every cab function busy")
    awk -v p="$per" -v f="$floor" -v l="$label" \
        'BEGIN {printf "elapse instructions per frame, %s: %d (floor %d, ratio %.2f)\n", l, p, f, p / f}'
done

build/native/elapse_bench --benchmark_format=csv --benchmark_min_time=0.3 2>/dev/null >"$scratch/bench.csv"
awk -F, '
    $1 == "\"ElapseSteadyDrive\"" {printf "elapse time per frame, steady drive: %.1f ns\n", $4}
    $1 == "\"ElapseBusyCab\"" {printf "elapse time per frame, every cab function busy: %.1f ns\n", $4}
    $1 == "\"ScenarioReplay\"" {printf "atshost scenario replay: %.1f million frames per second\n", $7 / 1e6}
' "$scratch/bench.csv"

echo "dll size: $(stat -c %s dist/Halvern_ats.dll) bytes"
imports=$(i686-w64-mingw32-objdump -p dist/Halvern_ats.dll | grep -c 'DLL Name:' || true)
echo "dll imports: $imports"

# The trace page: its size, and how long headless Chromium takes to open and redraw it, for the
# demo and a day's service (bench/day-drive.scenario, 5.4 million frames).
dist/atshost run scenarios/demo.scenario --html "$scratch/demo.html" >/dev/null
dist/atshost run bench/day-drive.scenario --html "$scratch/day.html" >/dev/null
for page in demo day; do
    echo "trace page size, $page: $(stat -c %s "$scratch/$page.html") bytes"
done
node tests/browser/load-time.mjs demo="$scratch/demo.html" day="$scratch/day.html"
