#!/usr/bin/env bash
# Runs every test: installs what is missing, builds everything, then runs the whole suite with
# ctest (native tests, the same tests under sanitizers, the DLL under Wine, the fuzzers). Quiet when
# all is well: a line per phase and the summary; on a failure, the failing tests' output in full.
# Arguments go to ctest (for example -R dll). Non-zero on failure.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cd "$root"
source tools/progress.sh

say "Checking the tools that building and testing need"
tools/setup.sh test
tools/build.sh test

log=build/test.log
: >"$log"
status=0
# The "all" test preset: every tree is built by now, so a test that finds another tree's output
# missing fails instead of being skipped.
phase "Running the tests (log: $log)" "$log" \
    ctest --preset all -j "$(nproc)" --output-on-failure "$@" || status=$?

# ctest prints a failing test's whole output right after its result line; show those blocks and
# the closing list, and nothing of the tests that passed.
if [ "$status" -ne 0 ]; then
    awk '/^ *[0-9]+\/[0-9]+ Test +#/ { show = ($0 !~ / Passed /) }
         /^ *Start +[0-9]+:/ { show = 0 }
         /tests passed, .* tests failed out of/ { show = 0 }
         /^The following tests FAILED/ { show = 1 }
         show' "$log" | tr -d '\r'
fi
summary=$(grep -E 'tests passed, .* tests failed out of' "$log" | tail -n 1 || true)
if [ -z "$summary" ]; then
    tail -n 30 "$log" | tr -d '\r'
    echo "The tests did not run to the end; the whole log is $log."
    exit "$((status == 0 ? 1 : status))"
fi
total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$summary")
failed=$(sed -E 's/.* ([0-9]+) tests failed.*/\1/' <<<"$summary")
echo "$summary"
echo "$((total - failed)) passed, $failed failed"
exit "$status"
