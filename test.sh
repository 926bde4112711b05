#!/usr/bin/env bash
# Runs every test: installs what is missing, builds everything, then runs the whole suite with
# ctest (native tests, the same tests under sanitizers, the DLL under Wine, the fuzzers). Quiet when
# all is well: a line per phase, each skipped test with its reason, and the summary
# "N passed, 0 failed, K skipped"; on a failure, the failing tests' output in full.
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
# the closing list, and nothing of the tests that passed or were skipped.
if [ "$status" -ne 0 ]; then
    awk '/^ *[0-9]+\/[0-9]+ Test +#/ { show = ($0 !~ / Passed | Skipped /) }
         /^ *Start +[0-9]+:/ { show = 0 }
         /tests passed, .* tests failed out of/ { show = 0 }
         /^The following tests did not run/ { show = 0 }
         /^The following tests FAILED/ { show = 1 }
         show' "$log" | tr -d '\r'
fi
summary=$(grep -E 'tests passed, .* tests failed out of' "$log" | tail -n 1 || true)
if [ -z "$summary" ]; then
    tail -n 30 "$log" | tr -d '\r'
    echo "The tests did not run to the end; the whole log is $log."
    exit "$((status == 0 ? 1 : status))"
fi
# The tests that did not run, as ctest's closing list names them ("NAME (Skipped)").
not_run=$(awk '/^The following tests did not run:/ { list = 1; next }
               list && /^\t/ { sub(/^\t *[0-9]+ - /, ""); print; next }
               { list = 0 }' "$log")
skipped=0
if [ -n "$not_run" ]; then
    skipped=$(wc -l <<<"$not_run")
    # Each with its reason: the first line of its output that says skip, else its last line, from
    # the log ctest keeps of every test's output.
    awk -v not_run="$not_run" '
        BEGIN {
            count = split(not_run, entries, "\n")
            for (i = 1; i <= count; ++i) {
                name[i] = entries[i]
                sub(/ \([A-Za-z ]+\)$/, "", name[i])
                wanted[name[i]] = 1
            }
        }
        /^[0-9]+\/[0-9]+ Test: / { test = $0; sub(/^[^:]*: /, "", test); next }
        /^Output:$/ { getline; reading = (test in wanted); first = last = ""; next }
        /^<end of output>$/ {
            if (reading) reason[test] = (first != "" ? first : last)
            reading = 0
            next
        }
        reading {
            sub(/\r$/, "")
            if ($0 != "") last = $0
            if (first == "" && tolower($0) ~ /skip/) first = $0
        }
        END {
            for (i = 1; i <= count; ++i) {
                why = (reason[name[i]] != "") ? reason[name[i]] : "it printed nothing"
                sub(/^([Ss]kipped:|SKIP:?) +/, "", why)
                shown = entries[i]
                sub(/ \(Skipped\)$/, "", shown)
                print "skipped " shown ": " why
            }
        }' build/native/Testing/Temporary/LastTest.log
fi
total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$summary")
failed=$(sed -E 's/.* ([0-9]+) tests failed.*/\1/' <<<"$summary")
# ctest counts a skipped test among those that passed, and one that is disabled not at all.
counted_skips=$(grep -c ' (Skipped)$' <<<"$not_run" || true)
echo "$summary"
echo "$((total - failed - counted_skips)) passed, $failed failed, $skipped skipped"
exit "$status"
