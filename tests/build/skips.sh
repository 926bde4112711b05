#!/usr/bin/env bash
# skips.sh LAUNCHER SKIPPED_REGEX: checks tests/run_when_built.sh as ctest relies on it. A missing
# output of another tree skips the test (exit 77, a line that the tests' SKIP_REGULAR_EXPRESSION
# finds, naming the file and the command that builds its tree) without running it; with
# HALVERN_REQUIRE_TREES set it fails instead; with every output there the command runs with its
# arguments intact and its exit status is the test's.
# The "all" test preset sets HALVERN_REQUIRE_TREES for every test; here it is set where wanted.
unset HALVERN_REQUIRE_TREES
launcher="$1"
skipped_regex="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL $*"; failed=1; }

touch "$work/present.dll"
missing="windows|$work/present.dll|fuzz|$work/missing_fuzzer"
output=$(HALVERN_TEST_READS="$missing" "$launcher" touch "$work/ran" 2>&1)
status=$?
[ "$status" = 77 ] || fail "a missing output: exit status $status, expected 77"
grep -Eq -- "$skipped_regex" <<<"$output" ||
    fail "the skipped line /$skipped_regex/ is not in: $output"
grep -Fq -- "missing_fuzzer" <<<"$output" || fail "the missing file is not named: $output"
grep -Fq -- "cmake --preset fuzz && cmake --build --preset fuzz" <<<"$output" ||
    fail "the command that builds the fuzz tree is not given: $output"
[ -e "$work/ran" ] && fail "the test ran although its tree is missing"

output=$(HALVERN_REQUIRE_TREES=1 HALVERN_TEST_READS="$missing" "$launcher" true 2>&1)
status=$?
[ "$status" = 1 ] ||
    fail "a missing output with HALVERN_REQUIRE_TREES: exit status $status, expected 1"
grep -Eq -- "$skipped_regex" <<<"$output" && fail "with HALVERN_REQUIRE_TREES it still says skipped"

output=$(HALVERN_TEST_READS="windows|$work/present.dll" "$launcher" \
    sh -c 'printf "<%s>" "$@"; [ -z "${HALVERN_TEST_READS+set}" ]; exit $((3 + $?))' \
    zero "a b" "" "c;d" 2>&1)
status=$?
[ "$status" = 3 ] || fail "every output there: exit status $status, expected the command's 3"
[ "$output" = "<a b><><c;d>" ] || fail "the command's arguments reached it as $output"
exit "$failed"
