#!/usr/bin/env bash
# tools/build.sh [dlls|dist|test]: configures and builds.
#   dlls  the two plug-in DLLs and the two recorder DLLs alone, which take seconds (./run.sh builds
#         them first).
#   dist  only what ./run.sh ships and plays: the plug-in DLLs, the recorder DLLs, the Windows
#         atshost.exe and this machine's atshost (the host preset: no tests, so no GoogleTest
#         needed).
#   test  (the default) everything ./test.sh runs: the Windows side with its test programs, this
#         machine's tools and tests, and the fuzzers.
# Compiler output stays in build/build.log unless something fails.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
# shellcheck source=progress.sh
source tools/progress.sh
what="${1:-test}"

# Each entry: preset|the targets to build (empty: all)|what it is, for the progress line.
case "$what" in
    dlls)
        builds=(
            "windows|Halvern_ats AtsRecorder|the 32-bit DLL and recorder"
            "windows64|Halvern_ats AtsRecorder|the 64-bit DLL and recorder"
        )
        ;;
    dist)
        builds=(
            "windows|Halvern_ats AtsRecorder atshost|the 32-bit DLL, recorder and atshost.exe"
            "windows64|Halvern_ats AtsRecorder atshost|the 64-bit DLL, recorder and x64/atshost.exe"
            "host|atshost|this machine's atshost"
        )
        ;;
    test)
        builds=(
            "windows||the 32-bit DLL, atshost.exe and the Windows tests"
            "windows64||the 64-bit DLL, x64/atshost.exe and their Windows tests"
            "native||this machine's atshost and tests"
            "fuzz||the fuzzers"
        )
        ;;
    *)
        echo "usage: tools/build.sh dlls|dist|test" >&2
        exit 2
        ;;
esac

mkdir -p build
log=build/build.log
: >"$log"
for entry in "${builds[@]}"; do
    IFS='|' read -r preset targets label <<<"$entry"
    target_args=()
    for target in $targets; do target_args+=(--target "$target"); done
    # Configuring again is quick and picks up a changed preset in an existing build.
    if ! phase "Building $label ($preset)" "$log" \
        bash -c 'cmake --preset "$1" && shift && cmake --build --preset "$@"' _ \
        "$preset" "$preset" "${target_args[@]}"; then
        grep -E -B2 -A12 'error|FAILED|CMake Error' "$log" | head -n 80 >&2 || tail -n 40 "$log" >&2
        echo "The $preset build failed; the whole log is build/build.log." >&2
        exit 1
    fi
done
