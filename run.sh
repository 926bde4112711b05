#!/usr/bin/env bash
# Builds the plug-in into dist/ and shows it at work: installs only what building needs, builds the
# DLL and both atshost programs, then drives the demo scenario through the real
# dist/Halvern_ats.dll under Wine, with a trace and a chart of the run. A line per phase, with the
# time; the tools' own output goes to build/*.log.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cd "$root"
source tools/progress.sh

say "Checking the tools that building needs"
tools/setup.sh dist
tools/build.sh dist

dll=dist/Halvern_ats.dll
say "Built $dll, dist/x64/Halvern_ats.dll, dist/atshost.exe and dist/atshost"
# The same sources give the same bytes in any folder, so these identify a published DLL.
for built in "$dll" dist/x64/Halvern_ats.dll; do
    if [ -f "$built" ]; then
        say "  $built: $(stat -c %s "$built") bytes, SHA-256 $(sha256sum "$built" | cut -d ' ' -f 1)"
    fi
done

mkdir -p build/demo
demo_log=build/demo/demo.log
: >"$demo_log"
status=0
phase "Demo drive through $dll under Wine" "$demo_log" \
    tools/wine.sh dist/atshost.exe run scenarios/demo.scenario --plugin "$dll" \
    --trace build/demo/demo.csv --chart build/demo/demo.svg || status=$?
echo
tr -d '\r' <"$demo_log"
exit "$status"
