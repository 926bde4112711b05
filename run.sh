#!/usr/bin/env bash
# Builds the plug-in into dist/ and shows it at work: installs what is missing, builds both sides,
# then drives the demo scenario through the real dist/Halvern_ats.dll under Wine, with a trace
# and a chart of the run.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cd "$root"
tools/setup.sh
tools/build.sh

mkdir -p build/demo
echo "Built dist/Halvern_ats.dll ($(stat -c %s dist/Halvern_ats.dll) bytes), dist/atshost.exe and dist/atshost."
echo
echo "Demo drive through dist/Halvern_ats.dll under Wine:"
status=0
tools/wine.sh dist/atshost.exe run scenarios/demo.scenario --plugin dist/Halvern_ats.dll \
    --trace build/demo/demo.csv --chart build/demo/demo.svg || status=$?
exit "$status"
