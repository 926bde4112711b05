#!/usr/bin/env bash
# reports.sh ATSHOST FIXTURES DIR: several scenarios at once, a folder among them: a summary line
# each and a total, the worst exit status, and JUnit and JSON reports with a testsuite per
# scenario and a testcase per expect line.
set -u
atshost="$1"
fixtures="$2"
dir="$3"
rm -rf "$dir"
mkdir -p "$dir/set"
cp "$fixtures/failing-expectation.scenario" "$fixtures/no-expectations.scenario" "$dir/set/"
printf 'load\nvehicle 8\nstart service\nframe 0 0\nexpect brake=8 panel[0]=1\nexpect brake=8\n' >"$dir/set/a-passing.scenario"
output=$("$atshost" run "$dir/set" "$fixtures/unknown-statement.scenario" \
    --junit "$dir/r.xml" --json="$dir/r.json" 2>&1)
status=$?
fail=0
check() { grep -qE -- "$1" <<<"$output" || { echo "output lacks /$1/"; fail=1; }; }
[ "$status" = 2 ] || { echo "exit $status, expected 2 (the worst: an unusable scenario)"; fail=1; }
check "^  passed +.*/set/a-passing.scenario$"
check "^  failed +.*/set/failing-expectation.scenario$"
check "^  passed +.*/set/no-expectations.scenario$"
check "^  unusable +.*unknown-statement.scenario$"
check "^4 scenarios: 2 passed, 1 failed, 1 unusable, 0 faulted; exit status 2$"
python3 - "$dir/r.xml" "$dir/r.json" <<'PY' || fail=1
import json, sys, xml.etree.ElementTree as ET
suites = ET.parse(sys.argv[1]).getroot().findall("testsuite")
names = [s.get("name").rsplit("/", 1)[-1] for s in suites]
assert names == ["a-passing.scenario", "failing-expectation.scenario", "no-expectations.scenario",
                 "unknown-statement.scenario"], names
cases = suites[0].findall("testcase")
assert [c.get("line") for c in cases] == ["5", "6"], [c.get("line") for c in cases]
failure = suites[1].find("testcase/failure")
assert failure.get("message").endswith("failing-expectation.scenario:5: expected sound[9]=1, got 0"), failure.get("message")
assert suites[3].find("testcase/error") is not None
report = json.load(open(sys.argv[2]))
assert report["exitStatus"] == 2
assert [s["verdict"] for s in report["scenarios"]] == ["passed", "failed", "passed", "unusable"]
assert report["scenarios"][1]["cases"][0]["failures"][0].endswith("expected sound[9]=1, got 0")
assert "unknown statement 'accelerate'" in report["scenarios"][3]["problems"][0]
PY
[ "$fail" = 0 ] || printf 'output:\n%s\n' "$output"
exit "$fail"
