#!/usr/bin/env bash
# Prints the performance figures, one per line as "NAME: VALUE" (docs/performance.md says what each
# one measures and the bound it is held to):
#   - the instructions each shipped DLL runs per frame on six drives, Elapse's against the floor
#     (a DLL whose Elapse is written by hand) and every export's, counted by callgrind;
#   - the size of each DLL by section;
#   - the host's peak memory on long runs and many expectations;
#   - the host beside the plug-in: CPU time and instructions per frame of a bare loop, a plain
#     replay, the trace and the page, and the trace's cost beside a cp of it;
#   - what users wait on: a supervised run under Wine against a native one, a validate;
#   - Google Benchmark and Chromium timings, for information.
#
# The DLLs run as they ship: a small Linux loader maps each one and calls its exports with its
# machine's convention (bench/PeImage.cpp, bench/ImagePlugin.cpp). Each drive's outputs must give
# the same checksum as the native build's, or the figures are not printed and bench.sh fails.
#
# Usage: bench.sh [--quick]   (--quick: fewer frames and rounds, no set-up, build or timings of
#                              Chromium and Google Benchmark; for ctest)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cd "$root"

quick=0
[ "${1:-}" = "--quick" ] && quick=1
if [ "$quick" = 1 ]; then
    frames=400
    rounds=1
else
    tools/setup.sh
    tools/build.sh
    frames=20000
    rounds=5
fi
drives="idle steady overspeed unpowered busy restart"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() {
    echo "bench.sh: $*" >&2
    exit 1
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
per() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }

# callgrind OUT PROGRAM ARGS...: runs the program under callgrind, options first ("--" ends them).
callgrind() {
    local out=$1
    shift
    local options=()
    while [ "$1" != "--" ]; do options+=("$1"); shift; done
    shift
    valgrind --tool=callgrind --callgrind-out-file="$out" "${options[@]}" "$@" \
        >"$scratch/stdout" 2>"$scratch/callgrind.log" ||
        fail "$* failed under callgrind (log: $(tail -n 3 "$scratch/callgrind.log"))"
}
collected() { awk '/Collected :/ {print $NF}' "$scratch/callgrind.log"; }
checksum() { awk '/^checksum/ {print $2}' "$scratch/stdout"; }

# ---------------------------------------------------------------------------------------------
# The DLLs: instructions per frame, counted by callgrind.

# The native build's Elapse, whose outputs every DLL must give as well.
declare -A native
for drive in $drives; do
    callgrind "$scratch/native.out" --toggle-collect=Elapse -- build/native/elapse_count "$drive" "$frames"
    native[$drive]=$(checksum)
    [ "$drive" = steady ] && echo "native build instructions per elapse, steady: $(per "$(collected)" "$frames")"
done

# image_instructions PATTERN DLL LOADER DRIVE: leaves in $count the instructions per frame that
# ran at the DLL's own addresses inside the loader's calls matching PATTERN (callgrind names the
# DLL's code by address for want of symbols), and the drive's checksum in $sum.
image_instructions() {
    local pattern=$1 dll=$2 loader=$3 drive=$4
    callgrind "$scratch/dll.out" --toggle-collect="$pattern" -- "$loader" "$dll" "$drive" "$frames"
    sum=$(checksum)
    local base size
    read -r base size < <(awk '/^image/ {print $2, $3}' "$scratch/stdout")
    local total=0 cost address
    # callgrind_annotate rows: "12,345 (6.78%)  ???:0x0000000180001020 [???]"
    while read -r cost address; do
        cost=${cost//,/}
        if (( 16#${address#0x} >= base && 16#${address#0x} < base + size )); then
            total=$((total + cost))
        fi
    done < <(callgrind_annotate --threshold=100 "$scratch/dll.out" 2>/dev/null |
        awk '$NF == "[???]" && $3 ~ /^\?\?\?:0x/ {sub(/^\?\?\?:/, "", $3); print $1, $3}')
    count=$(per "$total" "$frames")
}

# dll_figures LABEL LOADER DLL FLOOR_DLL HOW: a line per drive for Elapse against the floor and for
# every export; leaves the worst ratio in $worst.
dll_figures() {
    local label=$1 loader=$2 dll=$3 floor=$4 how=$5
    worst=0
    if [ ! -f "$dll" ] || [ ! -f "$floor" ]; then
        echo "elapse instructions per frame, ${label}all drives: not measured ($dll or $floor is missing)"
        return
    fi
    local floorCount elapse all ratio
    image_instructions CountedElapse "$floor" "$loader" steady
    floorCount=$count
    echo "elapse floor${label:+, ${label% }}: $floorCount ($how)"
    for drive in $drives; do
        image_instructions CountedElapse "$dll" "$loader" "$drive"
        elapse=$count
        [ "$sum" = "${native[$drive]}" ] ||
            fail "$dll answers the $drive drive differently from the native build"
        image_instructions '*Counted*' "$dll" "$loader" "$drive"
        all=$count
        ratio=$(ratio "$elapse" "$floorCount")
        echo "elapse instructions per frame, $label$drive: $elapse (floor $floorCount, ratio $ratio)"
        echo "dll instructions per frame, $label$drive: $all"
        worst=$(awk -v a="$ratio" -v b="$worst" 'BEGIN {print (a > b) ? a : b}')
    done
}
dll_figures "x64 " build/native/dll_count64 dist/x64/Halvern_ats.dll \
    build/windows64/bench/bench_floor.dll \
    "hand-written, the 58 stores and resets a frame makes, in 16-byte moves"
worst64=$worst
echo "elapse worst ratio, x64: $worst64"
dll_figures "" build/native/dll_count32 dist/Halvern_ats.dll build/windows/bench/bench_floor.dll \
    "hand-written, the 58 stores and resets a frame makes, a move a value"
worst32=$worst
echo "elapse worst ratio, 32-bit: $worst32"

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

# ---------------------------------------------------------------------------------------------
# The host's memory: its peak resident set must not grow with the drive or with the expectations.

peak() {  # SCENARIO [OPTION...]: kilobytes
    local status=0
    /usr/bin/time -o "$scratch/time" -f %M dist/atshost run "$@" >"$scratch/run.txt" 2>&1 || status=$?
    # Exit status 1: an expectation failed, as half of them do on purpose.
    [ "$status" -le 1 ] || fail "atshost run $1 exited with $status: $(tail -n 3 "$scratch/run.txt")"
    tail -n 1 "$scratch/time"
}
# hours COUNT FILE: the day's service cut after its first COUNT hours, or repeated hour by hour
# past its end, every time moved on by the hours before it (bench/day-drive.scenario's hours are
# alike but for their times).
hours() {
    awk -v count="$1" '
        /^# Hour 1:/ {body = 1}
        !body {print; next}
        /^# Hour 2:/ {body = 2}
        body == 1 {hour[++lines] = $0}
        END {
            for (h = 0; h < count; ++h) {
                for (i = 1; i <= lines; ++i) {
                    n = split(hour[i], f, " ")
                    if (f[1] == "frames") {
                        f[2] += h * 3600000; f[3] += h * 3600000
                        line = f[1]; for (k = 2; k <= n; ++k) line = line " " f[k]
                        print line
                    } else print hour[i]
                }
            }
        }' bench/day-drive.scenario >"$2"
}
hours 1 "$scratch/hour.scenario"
hours 2 "$scratch/two-hours.scenario"
outputs=(--trace "$scratch/memory.csv" --chart "$scratch/memory.svg" --html "$scratch/memory.html")
long=$(peak bench/day-drive.scenario "${outputs[@]}")
short=$(peak "$scratch/hour.scenario" "${outputs[@]}")
rm -f "$scratch/memory.csv" "$scratch/memory.html"
echo "host memory, 24 h / 1 h drive: $(ratio "$long" "$short")"
# Ten days with the chart and the page (the trace takes no more memory for the length of the run,
# above, and would fill 4.4 GB of disk): memory flat, and the page within 64 MB.
if [ "$quick" = 1 ]; then longHours=48; else longHours=240; fi
hours "$longHours" "$scratch/long.scenario"
pageOutputs=(--chart "$scratch/long.svg" --html "$scratch/long.html")
long=$(peak "$scratch/long.scenario" "${pageOutputs[@]}")
echo "trace page size, $longHours h: $(stat -c %s "$scratch/long.html") bytes"
short=$(peak "$scratch/hour.scenario" "${pageOutputs[@]}")
rm -f "$scratch/long.html" "$scratch/long.svg" "$scratch/long.scenario"
echo "host memory, $longHours h / 1 h drive, chart and page: $(ratio "$long" "$short")"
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

# ---------------------------------------------------------------------------------------------
# The host beside the plug-in.

# Instructions per frame over every thread of the process, callgrind's count of a run of two hours
# less that of one hour over the frames between: what the process spends on starting, reading the
# scenario and finishing drops out. The bare loop (bench/HostRatio.cpp), a plain replay, the
# trace and the page by atshost run, and the trace's bytes per frame.
# frames_in SCENARIO: its frames, from atshost's summary ("FILE: 225000 frames, ...").
frames_in() {
    dist/atshost run "$1" | awk '/ frames, / {for (i = 1; i < NF; ++i) if ($(i + 1) == "frames,") {print $i; exit}}'
}
hourFrames=$(frames_in "$scratch/hour.scenario")
twoHourFrames=$(frames_in "$scratch/two-hours.scenario")
slope() {  # LABEL COMMAND...: the command with HOURS for the scenario and OUT for an output
    local label=$1
    shift
    local count=()
    for scenario in hour two-hours; do
        local args=("${@//HOURS/$scratch/$scenario.scenario}")
        args=("${args[@]//OUT/$scratch/slope-out}")
        callgrind "$scratch/slope.cg" -- "${args[@]}"
        count+=("$(collected)")
        [ -f "$scratch/slope-out" ] && bytes[$scenario]=$(stat -c %s "$scratch/slope-out")
        rm -f "$scratch/slope-out" "$scratch/slope.cg"
    done
    echo "host instructions per frame, $label: $(per $((count[1] - count[0])) $((twoHourFrames - hourFrames)))"
}
declare -A bytes
slope bare build/native/host_ratio --bare-once HOURS "$scratch"
slope plain dist/atshost run HOURS
slope trace dist/atshost run HOURS --trace OUT
echo "host trace bytes per frame: $(per $((bytes[two-hours] - bytes[hour])) $((twoHourFrames - hourFrames)))"
slope page dist/atshost run HOURS --html OUT

# The CPU time of a plain replay of the day's service against the bare loop's, the trace's added
# wall time against a cp of the same bytes, and the wall-clock ratios for information: each the
# fastest of five rounds taken in turn, natively the median of three runs, as each run is laid
# out afresh in memory (bench/HostRatio.cpp).
if [ "$quick" = 1 ]; then ratioScenario=$scratch/hour.scenario runs=1; else ratioScenario=bench/day-drive.scenario runs=3; fi
for _ in $(seq "$runs"); do build/native/host_ratio "$ratioScenario" "$scratch"; done |
    awk -F': ' '!($1 in low) {order[++names] = $1; low[$1] = high[$1] = $2}
        {sum[$1] += $2; count[$1]++; if ($2 < low[$1]) low[$1] = $2; if ($2 > high[$1]) high[$1] = $2}
        END {  # of three, the median is the sum less the lowest and the highest
            for (i = 1; i <= names; ++i) {
                k = order[i]
                printf "%s: %.2f\n", k, count[k] < 3 ? low[k] : sum[k] - low[k] - high[k]
            }
        }'

# ---------------------------------------------------------------------------------------------
# What users wait on: a supervised run of atshost.exe under Wine, the child process it starts
# playing the DLL guarded, per frame against atshost run natively with the logic linked in (the
# wall time of the day's service less that of its first hour, over the frames between, each the
# fastest of five rounds taken in turn); and atshost.exe validate of the DLL, every check.

# time_fastest KEY COMMAND...: runs the command (an exit status above 1, a failed check's, fails the
# bench) and keeps in best[KEY] the fastest of its times by the clock so far.
declare -A best
time_fastest() {
    local key=$1
    shift
    local start end status=0
    start=$(date +%s.%N)
    "$@" >"$scratch/timed.txt" 2>&1 || status=$?
    end=$(date +%s.%N)
    [ "$status" -le 1 ] || fail "$* exited with $status: $(tail -n 3 "$scratch/timed.txt")"
    best[$key]=$(awk -v a="$start" -v b="$end" -v was="${best[$key]:-}"         'BEGIN {t = b - a; printf "%.4f", (was == "" || t < was) ? t : was}')
}
longRun=bench/day-drive.scenario
longFrames=$(frames_in "$longRun")
hosts=(native)
[ -f dist/atshost.exe ] && [ -f dist/Halvern_ats.dll ] && hosts+=(wine32)
[ -f dist/x64/atshost.exe ] && [ -f dist/x64/Halvern_ats.dll ] && hosts+=(wine64)
for _ in $(seq "$rounds"); do
    for host in "${hosts[@]}"; do
        case $host in
            native) command=(dist/atshost run) ;;
            wine32) command=(tools/wine.sh dist/atshost.exe run) ;;
            wine64) command=(tools/wine.sh dist/x64/atshost.exe run) ;;
        esac
        for run in long short; do
            scenario=$longRun
            [ "$run" = short ] && scenario=$scratch/hour.scenario
            time_fastest "$host-$run" "${command[@]}" "$scenario"
        done
    done
done
frameSeconds() { awk -v l="${best[$1-long]}" -v s="${best[$1-short]}" -v n=$((longFrames - hourFrames)) \
    'BEGIN {printf "%.9f", (l - s) / n}'; }
for host in wine32 wine64; do
    if [[ " ${hosts[*]} " == *" $host "* ]]; then
        echo "host $host/native: $(ratio "$(frameSeconds "$host")" "$(frameSeconds native)")"
    else
        echo "host $host/native: not measured (its atshost.exe or DLL is missing)"
    fi
done
echo "host time per frame, native: $(awk -v s="$(frameSeconds native)" 'BEGIN {printf "%.1f ns", s * 1e9}')"
for host in wine32 wine64; do
    [[ " ${hosts[*]} " == *" $host "* ]] &&
        echo "host time per frame, $host: $(awk -v s="$(frameSeconds "$host")" 'BEGIN {printf "%.1f ns", s * 1e9}')"
done
validate() {  # PROGRAM DLL LABEL
    if [ ! -f "$1" ] || [ ! -f "$2" ]; then
        echo "validate seconds$3: not measured ($1 or $2 is missing)"
        return
    fi
    for _ in $(seq "$rounds"); do time_fastest "validate$3" tools/wine.sh "$1" validate "$2"; done
    echo "validate seconds$3: $(awk -v s="${best[validate$3]}" 'BEGIN {printf "%.2f", s}')"
}
validate dist/atshost.exe dist/Halvern_ats.dll ""
validate dist/x64/atshost.exe dist/x64/Halvern_ats.dll ", x64"

# ---------------------------------------------------------------------------------------------
# Timings for information: Google Benchmark, the trace page in headless Chromium.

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
}

# ---- The recorder: AtsRecorder.dll with our DLL behind it, both mapped as they ship by the
# loader (bench/RecorderCount.cpp, its kernel32 made of POSIX calls by bench/Kernel32Shim.cpp).
# Its own instructions per Elapse are those counted through it less our DLL's alone, on the
# steady and the busy drive; its bytes per frame are those the drive adds to the closed
# recording beyond what loading and starting write.
# recorder_figures LABEL LOADER RECORDER DLL DIRECT_LOADER
# recorder_count FUNCTION PROGRAM ARGS...: the instructions per frame inside FUNCTION, all of them
# (the recorder's, and the plug-in's behind it): the two counts below are taken alike, so that
# what the loaders add cancels out.
recorder_count() {
    local fn=$1
    shift
    valgrind --tool=callgrind --callgrind-out-file="$scratch/recorder.out" --toggle-collect="$fn" \
        "$@" >"$scratch/stdout" 2>"$scratch/callgrind.log" ||
        fail "$* failed under callgrind (log: $(tail -n 3 "$scratch/callgrind.log"))"
    awk -v n="$frames" '/Collected :/ {printf "%.1f", $NF / n}' "$scratch/callgrind.log"
}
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
        through=$(recorder_count CountedElapse "$loader" "$folder/AtsRecorder.dll" "$drive" "$frames")
        [ "$(checksum)" = "${native[$drive]}" ] ||
            fail "$recorder with $dll behind it answers the $drive drive differently from the native build"
        alone=$(recorder_count CountedElapse "$direct" "$dll" "$drive" "$frames")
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

# The headline figure, the last line: the worse of the two DLLs' worst ratios.
echo "elapse worst ratio: $(awk -v a="$worst32" -v b="$worst64" 'BEGIN {print (a > b) ? a : b}')"
