#!/usr/bin/env bash
# run_when_built.sh COMMAND...: runs a test's COMMAND when every output of another build tree that
# the test reads is there (a DLL, atshost.exe, a faulty plug-in, a fuzzer). When one is missing it
# runs nothing, names the tree and the command that builds it, and exits 77, which ctest reports as
# skipped; with HALVERN_REQUIRE_TREES set (./test.sh and the "all" test preset build every tree
# first) a missing output is a broken build instead, and the test fails.
#
# cmake/TestLabelsAndSkips.cmake gives each test what it reads in HALVERN_TEST_READS: TREE|FILE
# pairs joined by '|'. The skipped line is what the test's SKIP_REGULAR_EXPRESSION looks for.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
reads="${HALVERN_TEST_READS:-}"
unset HALVERN_TEST_READS
fields=()
[ -n "$reads" ] && IFS='|' read -r -a fields <<<"$reads"
for ((i = 0; i + 1 < ${#fields[@]}; i += 2)); do
    tree="${fields[i]}"
    file="${fields[i + 1]}"
    [ -e "$file" ] && continue
    shown="${file#"$root"/}"
    if [ -n "${HALVERN_REQUIRE_TREES:-}" ]; then
        echo "FAIL: $shown is missing, though the $tree tree was to be built first" \
            "(cmake --build --preset $tree)"
        exit 1
    fi
    echo "skipped: needs $shown from the $tree tree, which is not built;" \
        "build it with: cmake --preset $tree && cmake --build --preset $tree"
    exit 77
done
exec "$@"
