#!/usr/bin/env bash
# Makes the two pages the browser test opens against another run: the demo played against a golden
# trace that differs from its own in one cell (panel[11] on frame 1200), and the demo's trace
# compared with that one by atshost diff. Both commands must exit 1, as the traces differ.
#   compared-pages.sh ATSHOST SOURCE_DIR OUT_DIR
set -uo pipefail
atshost=$1 demo=$2/scenarios/demo.scenario out=$3
"$atshost" run "$demo" --trace "$out/compared-demo.csv" >/dev/null || exit 1
awk -F, -v OFS=, 'NR == 1 { for (i = 1; i <= NF; ++i) if ($i == "panel[11]") c = i }
    NR == 1201 { $c = 1 - $c } { print }' "$out/compared-demo.csv" >"$out/changed-golden.csv" ||
    exit 1
expect_differs() {
    "$@"
    local status=$?
    [ "$status" -eq 1 ] || { echo "FAIL  $*: exit status $status, not 1"; exit 1; }
}
expect_differs "$atshost" run "$demo" --golden "$out/changed-golden.csv" --html "$out/golden.html"
expect_differs "$atshost" diff "$out/compared-demo.csv" "$out/changed-golden.csv" \
    --html "$out/diff.html"
