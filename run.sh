#!/usr/bin/env bash
# Builds the plug-in into dist/ and shows it at work: installs only what building needs, builds the
# two DLLs and the atshost programs, then drives the demo scenario through the real
# dist/Halvern_ats.dll under Wine, with a trace, a chart and a page of the run, and through the 64-bit
# dist/x64/Halvern_ats.dll, whose trace must be the same. A line per phase, with the time; the
# tools' own output goes to build/*.log.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cd "$root"
source tools/progress.sh

say "Checking the tools that building needs"
tools/setup.sh dist
# The DLLs first: they take seconds, and they are all a train needs.
tools/build.sh dlls
dll=dist/Halvern_ats.dll
say "The plug-in, ready to install (docs/vehicle-authors.md says where):"
# The same sources give the same bytes in any folder, so these identify a published DLL.
for built in "$dll" dist/x64/Halvern_ats.dll; do
    if [ -f "$built" ]; then
        say "  $built: $(stat -c %s "$built") bytes, SHA-256 $(sha256sum "$built" | cut -d ' ' -f 1)"
    fi
done
# The recorder, which records what a simulator sends a plug-in (docs/vehicle-authors.md, section
# "Recording what the simulator does").
say "The recorder, with the settings file to copy beside it:"
for built in dist/recorder/AtsRecorder.dll dist/x64/recorder/AtsRecorder.dll; do
    if [ -f "$built" ]; then
        say "  $built: $(stat -c %s "$built") bytes, SHA-256 $(sha256sum "$built" | cut -d ' ' -f 1)"
    fi
done
tools/build.sh dist
say "Built dist/atshost.exe, dist/x64/atshost.exe and dist/atshost"

mkdir -p build/demo
demo_log=build/demo/demo.log
: >"$demo_log"
status=0
phase "Demo drive through $dll under Wine" "$demo_log" \
    tools/wine.sh dist/atshost.exe run scenarios/demo.scenario --plugin "$dll" \
    --trace build/demo/demo.csv --chart build/demo/demo.svg --html build/demo/demo.html ||
    status=$?
echo
tr -d '\r' <"$demo_log"
if [ "$status" != 2 ]; then
    say "Open build/demo/demo.html in any browser to step through the run frame by frame"
fi

# The same drive through the 64-bit DLL, for BVE 6: its trace must match the 32-bit one's.
dll64=dist/x64/Halvern_ats.dll
demo_log64=build/demo/demo-x64.log
: >"$demo_log64"
status64=0
phase "Demo drive through $dll64 under Wine (64-bit)" "$demo_log64" \
    tools/wine.sh dist/x64/atshost.exe run scenarios/demo.scenario --plugin "$dll64" \
    --trace build/demo/demo-x64.csv || status64=$?
if [ "$status64" != 0 ]; then
    tr -d '\r' <"$demo_log64"
elif [ "$status" = 0 ] && ! cmp -s build/demo/demo.csv build/demo/demo-x64.csv; then
    say "The 64-bit trace build/demo/demo-x64.csv differs from build/demo/demo.csv"
    status64=1
else
    say "$dll64: $(grep -E '^expectations:' "$demo_log64" | tr -d '\r'); trace build/demo/demo-x64.csv, the same as the 32-bit one"
fi
[ "$status" = 0 ] && status=$status64
exit "$status"
