#!/usr/bin/env bash
# Prints the plug-in's performance figures, one per line as "NAME: VALUE": the instructions that
# each shipped DLL's Elapse executes per frame on six drives, counted by callgrind (repeatable on
# a busy machine) against a floor DLL of straight-line stores built with the same flags, the worst
# ratio, the size of each DLL by section, the host's peak memory on short and long runs, Google
# Benchmark timings of the native build, and the host's time beside the plug-in's.
#
# The DLLs run as they ship: a small Linux loader maps each one and calls its exports with its
# machine's convention (bench/PeImage.cpp, bench/ImagePlugin.cpp). Each drive's outputs must give
# the same checksum as the native build's, or the figures are not printed and bench.sh fails.
#
# Usage: bench.sh [--quick]   (--quick: few frames, no set-up, build or timings; for ctest)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cd "$root"

quick=0
[ "${1:-}" = "--quick" ] && quick=1
if [ "$quick" = 1 ]; then
    frames=400
else
    tools/setup.sh
    tools/build.sh
    frames=20000
fi
drives="idle steady overspeed unpowered busy restart"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() {
    echo "bench.sh: $*" >&2
    exit 1
}

# count FUNCTION PROGRAM ARGS...: instructions collected inside FUNCTION, per frame.
count() {
    local fn=$1
    shift
    local log="$scratch/callgrind.log"
    valgrind --tool=callgrind --callgrind-out-file="$scratch/callgrind.out" --toggle-collect="$fn" \
        "$@" >"$scratch/stdout" 2>"$log" || fail "$* failed under callgrind (log: $(tail -n 3 "$log"))"
    awk -v n="$frames" '/Collected :/ {printf "%.1f", $NF / n}' "$log"
}
checksum() { awk '/^checksum/ {print $2}' "$scratch/stdout"; }

declare -A native
for drive in $drives; do
    per=$(count Elapse build/native/elapse_count "$drive" "$frames")
    native[$drive]=$(checksum)
    [ "$drive" = steady ] && echo "native build instructions per elapse, steady: ${per%.*}"
done

# figures LABEL LOADER DLL FLOOR_DLL: one line per drive; leaves the worst ratio in $worst.
figures() {
    local label=$1 loader=$2 dll=$3 floor=$4
    worst=0
    [ -f "$dll" ] || { echo "elapse instructions per frame, $label: not measured ($dll is missing)"; return; }
    local stub stubOwn floorCount per ratio
    stub=$(count CountedElapse "$loader" stub steady "$frames")
    stubOwn=$(awk '/^stub instructions/ {print $3}' "$scratch/stdout")
    # The stub's own instructions stand for the ones the DLL executes in their place.
    floorCount=$(count CountedElapse "$loader" "$floor" steady "$frames")
    floorCount=$(awk -v c="$floorCount" -v s="$stub" -v o="$stubOwn" 'BEGIN {printf "%.0f", c - s + o}')
    for drive in $drives; do
        per=$(count CountedElapse "$loader" "$dll" "$drive" "$frames")
        [ "$(checksum)" = "${native[$drive]}" ] ||
            fail "$dll answers the $drive drive differently from the native build"
        per=$(awk -v c="$per" -v s="$stub" -v o="$stubOwn" 'BEGIN {printf "%.0f", c - s + o}')
        ratio=$(awk -v p="$per" -v f="$floorCount" 'BEGIN {printf "%.2f", p / f}')
        echo "elapse instructions per frame, $label$drive: $per (floor $floorCount, ratio $ratio)"
        worst=$(awk -v a="$ratio" -v b="$worst" 'BEGIN {print (a > b) ? a : b}')
    done
}
figures "x64 " build/native/dll_count64 dist/x64/Halvern_ats.dll build/windows64/bench/bench_floor.dll
echo "elapse worst ratio, x64: $worst"
worst64=$worst
figures "" build/native/dll_count32 dist/Halvern_ats.dll build/windows/bench/bench_floor.dll
worst32=$worst

# size DLL OBJDUMP LABEL: the file's size, and its bytes by section in file order.
size() {
    local dll=$1 objdump=$2 label=$3
    [ -f "$dll" ] || return 0
    local bytes
    bytes=$(stat -c %s "$dll")
    echo "dll size$label: $bytes bytes"
    local line="" name offset previous="" previousOffset=0
    # objdump -h: index, name, size, VMA, LMA, file offset, alignment.
    while read -r name offset; do
        if [ -z "$previous" ]; then
            line="headers $((16#$offset))"
        else
            line="$line, $previous $((16#$offset - previousOffset))"
        fi
        previous=$name
        previousOffset=$((16#$offset))
    done < <("$objdump" -h "$dll" | awk '$1 ~ /^[0-9]+$/ {print $2, $6}')
    echo "dll bytes by section$label: $line, $previous $((bytes - previousOffset))"
    echo "dll imports$label: $("$objdump" -p "$dll" | grep -c 'DLL Name:' || true)"
}
size dist/Halvern_ats.dll i686-w64-mingw32-objdump ""
size dist/x64/Halvern_ats.dll x86_64-w64-mingw32-objdump ", x64"

# The host's peak memory (its maximum resident set) must not grow with the drive or with the
# expectations: the day's drive against its first hour, each recording the trace, the chart and
# the page, and many expectations against few, each set on the same million frames.
peak() {  # SCENARIO [OPTION...]: kilobytes
    local status=0
    /usr/bin/time -o "$scratch/time" -f %M dist/atshost run "$@" >"$scratch/run.txt" 2>&1 || status=$?
    # Exit status 1: an expectation failed, as half of them do on purpose.
    [ "$status" -le 1 ] || fail "atshost run $1 exited with $status: $(tail -n 3 "$scratch/run.txt")"
    tail -n 1 "$scratch/time"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
awk '/^# Hour 2/ {exit} {print}' bench/day-drive.scenario >"$scratch/hour.scenario"
outputs=(--trace "$scratch/memory.csv" --chart "$scratch/memory.svg" --html "$scratch/memory.html")
long=$(peak bench/day-drive.scenario "${outputs[@]}")
short=$(peak "$scratch/hour.scenario" "${outputs[@]}")
rm -f "$scratch/memory.csv" "$scratch/memory.html"
echo "host memory, 24 h / 1 h drive: $(ratio "$long" "$short")"
# expectations COUNT FILE: 1,000,001 frames, twenty expectations after each of the first
# COUNT / 20, one that holds and one that fails in turn.
expectations() {
    awk -v count="$1" 'BEGIN {
        print "load"; print "vehicle 8 5 4 7 10"; print "start service"; print "reverser 1"
        line = ""
        for (i = 0; i < 20; ++i) line = line (i % 2 ? " panel[2]=0" : " brake=0")
        for (f = 0; f < count / 20; ++f) print "frame " f * 16 "\nexpect" line
        print "frames " count / 20 * 16 " 16000000 16"
    }' >"$2"
}
if [ "$quick" = 1 ]; then many=1000000 manyName="1 million"; else many=20000000 manyName="20 million"; fi
expectations 1000 "$scratch/few.scenario"
expectations "$many" "$scratch/many.scenario"
few=$(peak "$scratch/few.scenario")
lots=$(peak "$scratch/many.scenario")
rm -f "$scratch/many.scenario"
echo "host memory, $manyName / 1000 expectations: $(ratio "$lots" "$few")"

[ "$quick" = 1 ] || {
    build/native/elapse_bench --benchmark_format=csv --benchmark_min_time=0.3 2>/dev/null >"$scratch/bench.csv"
    awk -F, '
        $1 == "\"ElapseSteadyDrive\"" {printf "elapse time per frame, native steady: %.1f ns\n", $4}
        $1 == "\"ElapseBusyCab\"" {printf "elapse time per frame, native busy: %.1f ns\n", $4}
        $1 == "\"ScenarioReplay\"" {printf "atshost scenario replay: %.1f million frames per second\n", $7 / 1e6}
    ' "$scratch/bench.csv"

    # The trace page: its size, and how long headless Chromium takes to open and redraw it, for the
    # demo, a day's service (bench/day-drive.scenario, 5.4 million frames) and the busiest calls
    # (bench/busy-calls.sh: 100,000 host calls and 10,000 expectations).
    dist/atshost run scenarios/demo.scenario --html "$scratch/demo.html" >/dev/null
    dist/atshost run bench/day-drive.scenario --html "$scratch/day.html" >/dev/null
    bench/busy-calls.sh "$scratch/calls.scenario"
    dist/atshost run "$scratch/calls.scenario" --html "$scratch/calls.html" >/dev/null
    for page in demo day calls; do
        echo "trace page size, $page: $(stat -c %s "$scratch/$page.html") bytes"
    done
    node tests/browser/load-time.mjs demo="$scratch/demo.html" day="$scratch/day.html" \
        calls="$scratch/calls.html"

    # The host beside the plug-in on the same day's service, as ratios of times taken in one run:
    # a plain replay against a bare loop of Elapse calls, and a replay with the CSV trace against
    # a plain one. Natively, and under Wine with each DLL. Each native run is laid out afresh in
    # memory, which moves its figures by a tenth or more: the median of three runs is given.
    for _ in 1 2 3; do build/native/host_ratio bench/day-drive.scenario "$scratch"; done |
        awk -F': ' '!($1 in low) {order[++names] = $1; low[$1] = high[$1] = $2}
            {sum[$1] += $2; if ($2 < low[$1]) low[$1] = $2; if ($2 > high[$1]) high[$1] = $2}
            END {  # of three, the median is the sum less the lowest and the highest
                for (i = 1; i <= names; ++i) {
                    k = order[i]
                    printf "%s: %.2f\n", k, sum[k] - low[k] - high[k]
                }
            }'
    # wine_ratios LABEL PROGRAM DLL: a DLL by the host program of its own machine.
    wine_ratios() {
        if [ ! -f "$2" ] || [ ! -f "$3" ]; then
            echo "host plain/bare, $1: not measured ($2 or $3 is missing)"
            return
        fi
        tools/wine.sh "$2" bench/day-drive.scenario "$scratch" "$3" |
            sed "s/^\(host [a-z/]*\):/\1, $1:/"
    }
    wine_ratios wine build/windows/host_ratio.exe dist/Halvern_ats.dll
    wine_ratios "wine x64" build/windows64/host_ratio.exe dist/x64/Halvern_ats.dll
}

# ---- The recorder: AtsRecorder.dll with our DLL behind it, both mapped as they ship by the
# loader (bench/RecorderCount.cpp, its kernel32 made of POSIX calls by bench/Kernel32Shim.cpp).
# Its own instructions per Elapse are those counted through it less our DLL's alone, on the
# steady and the busy drive; its bytes per frame are those the drive adds to the closed
# recording beyond what loading and starting write.
# recorder_figures LABEL LOADER RECORDER DLL DIRECT_LOADER
recorder_figures() {
    local label=$1 loader=$2 recorder=$3 dll=$4 direct=$5
    if [ ! -f "$recorder" ] || [ ! -f "$dll" ]; then
        echo "recorder instructions per elapse, ${label}steady: not measured ($recorder or $dll is missing)"
        return
    fi
    local folder="$scratch/recorder-${label// /}"
    mkdir -p "$folder"
    cp "$recorder" "$dll" "$folder/"
    printf 'plugin = %s\r\n' "$(basename "$dll")" >"$folder/AtsRecorder.txt"
    local drive through alone start whole
    for drive in steady busy; do
        rm -rf "$folder/recordings"
        through=$(count CountedElapse "$loader" "$folder/AtsRecorder.dll" "$drive" "$frames")
        [ "$(checksum)" = "${native[$drive]}" ] ||
            fail "$recorder with $dll behind it answers the $drive drive differently from the native build"
        alone=$(count CountedElapse "$direct" "$dll" "$drive" "$frames")
        echo "recorder instructions per elapse, $label$drive: $(awk -v t="$through" -v a="$alone" 'BEGIN {printf "%.0f", t - a}')"
        rm -rf "$folder/recordings"
        "$loader" "$folder/AtsRecorder.dll" "$drive" 0 >/dev/null || fail "$loader failed"
        start=$(stat -c %s "$folder"/recordings/*.atsrec)
        rm -rf "$folder/recordings"
        "$loader" "$folder/AtsRecorder.dll" "$drive" "$frames" >/dev/null || fail "$loader failed"
        whole=$(stat -c %s "$folder"/recordings/*.atsrec)
        echo "recorder bytes per frame, $label$drive: $(awk -v w="$whole" -v s="$start" -v n="$frames" 'BEGIN {printf "%.1f", (w - s) / n}')"
    done
}
recorder_figures "" build/native/recorder_count32 dist/recorder/AtsRecorder.dll dist/Halvern_ats.dll \
    build/native/dll_count32
recorder_figures "x64 " build/native/recorder_count64 dist/x64/recorder/AtsRecorder.dll \
    dist/x64/Halvern_ats.dll build/native/dll_count64

# The headline figure: the worst over both DLLs once both are within the bound of 1.5 that they are
# held to; until then the 32-bit DLL's, the one the simulator loads, with the 64-bit one's on its
# own line above.
bound=1.5
echo "elapse worst ratio: $(awk -v a="$worst32" -v b="$worst64" -v m="$bound" \
    'BEGIN {print (a <= m && b > 0 && b <= m && b > a) ? b : a}')"
