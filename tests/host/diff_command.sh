#!/usr/bin/env bash
# diff_command.sh ATSHOST SOURCE_DIR DIR: atshost diff, case by case: its exit status and a line it
# prints, for the same traces, traces that differ in a cell or in length, traces that cannot be
# read or are not traces, and command lines and pages it cannot use; a refused page is never
# written, and the traces are left as they were.
set -u
atshost="$1" source="$2" dir="$3"
rm -rf "$dir" && mkdir -p "$dir" && cd "$dir" || exit 1
"$atshost" run "$source/scenarios/demo.scenario" --trace demo.csv >/dev/null || exit 1
awk -F, -v OFS=, 'NR == 1 { for (i = 1; i <= NF; ++i) if ($i == "panel[11]") c = i }
    NR == 1201 { $c = 1 - $c } { print }' demo.csv >changed.csv
head -n 101 demo.csv >short.csv
head -n 50 demo.csv >cut.csv && echo "50,784,0,8" >>cut.csv
sed '1s/,constantSpeed,/,spare,/' demo.csv >renamed.csv
before=$(cat demo.csv changed.csv | sha256sum)
fail=0
# case STATUS PATTERN ARGUMENTS...: atshost diff ARGUMENTS exits STATUS and prints PATTERN.
case_() {
    local status="$1" pattern="$2"
    shift 2
    local output got
    output=$("$atshost" diff "$@" 2>&1)
    got=$?
    if [ "$got" != "$status" ] || ! grep -qE -- "$pattern" <<<"$output"; then
        printf 'FAIL  diff %s: exit %s, expected %s and /%s/; output:\n%s\n' "$*" "$got" "$status" \
            "$pattern" "$output"
        fail=1
    fi
}
case_ 0 "the traces are the same: 34 columns" demo.csv demo.csv
case_ 1 "^  frame 1200, panel\[11\]: A 1, B 0$" demo.csv changed.csv
case_ 1 "the traces differ: 1 cell in 1 column, on 1 frame" demo.csv changed.csv --html page.html
case_ 1 "frames 101 to 3751: only in A" demo.csv short.csv
case_ 1 "the traces differ: A has 3751 frames, B 100$" demo.csv short.csv
case_ 2 "cut.csv:51: 4 cells where the first line names 34 columns" demo.csv cut.csv
case_ 2 "renamed.csv:1: column 7 is 'spare', not 'constantSpeed'" renamed.csv demo.csv
case_ 2 "nowhere.csv: cannot read the trace" demo.csv nowhere.csv
case_ 2 "demo.scenario:1: column 1 is .*not a trace written by atshost run" \
    "$source/scenarios/demo.scenario" demo.csv
case_ 2 "two traces to compare, please \(1 given\)" demo.csv
case_ 2 "unknown option --fast" demo.csv changed.csv --fast
case_ 2 "--html needs a file name" demo.csv changed.csv --html
case_ 2 "demo.csv" demo.csv changed.csv --html demo.csv
[ -s page.html ] || { echo "FAIL  the page was not written"; fail=1; }
[ "$(cat demo.csv changed.csv | sha256sum)" = "$before" ] || { echo "FAIL  a trace changed"; fail=1; }
ls | grep -E 'partial|scratch' && { echo "FAIL  a temporary file was left"; fail=1; }
[ "$fail" = 0 ] && echo "PASS  atshost diff: every case"
exit "$fail"
