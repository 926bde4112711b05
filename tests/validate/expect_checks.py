#!/usr/bin/env python3
"""expect_checks.py STATUS JSON EXPECTATION... -- COMMAND...

Runs COMMAND (an atshost validate that writes its JSON report to JSON) and passes when it exits
with STATUS and every EXPECTATION holds. An expectation is ID=STATUS or ID=STATUS~REGEX, where the
regular expression must match the check's summary or one of its details; ID * means some check;
output~REGEX must match a line of what the command printed. The lines printed must agree with the
report: one line per check and a summary that counts them; and the report must say that the
validator finished.
"""
import json
import os
import re
import subprocess
import sys


def main():
    args = sys.argv[1:]
    split = args.index("--")
    status, report_path, expectations, command = args[0], args[1], args[2:split], args[split + 1:]
    if os.path.exists(report_path):
        os.remove(report_path)
    run = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    output = run.stdout.decode("utf-8", "replace").replace("\r", "")
    problems = []
    if str(run.returncode) != status:
        problems.append(f"exit status {run.returncode}, expected {status}")
    try:
        with open(report_path, encoding="utf-8") as f:
            report = json.load(f)
    except (OSError, ValueError) as e:
        problems.append(f"no readable JSON report: {e}")
        report = {"checks": [], "summary": {}}
    checks = {c["id"]: c for c in report["checks"]}
    if report.get("checks") and report.get("finished") is not True:
        problems.append("the report says the validator did not finish")
    for expectation in expectations:
        if expectation.startswith("output~"):
            if not any(re.search(expectation[7:], l) for l in output.splitlines()):
                problems.append(f"{expectation}: no line printed matches")
            continue
        m = re.fullmatch(r"([\w*-]+)=(PASS|WARN|FAIL|SKIP)(?:~(.*))?", expectation)
        if not m:
            problems.append(f"unreadable expectation {expectation!r}")
            continue
        wanted_id, wanted, pattern = m.groups()
        candidates = list(checks.values()) if wanted_id == "*" else [checks.get(wanted_id)]
        def holds(c):
            if c is None or c["status"] != wanted:
                return False
            texts = [c["summary"]] + [d["text"] for d in c["details"]]
            return pattern is None or any(re.search(pattern, t) for t in texts)
        if not any(holds(c) for c in candidates):
            got = checks.get(wanted_id)
            seen = f"{got['status']}: {got['summary']}" if got else "absent"
            problems.append(f"{expectation}: got {seen}")
    lines = [l for l in output.splitlines() if re.match(r"(PASS|WARN|FAIL|SKIP)  ", l)]
    if len(lines) != len(checks) or len(set(checks)) != len(report["checks"]):
        problems.append(f"{len(lines)} check lines printed, {len(report['checks'])} in the report")
    s = report.get("summary", {})
    warnings = f"{s.get('warn')} warning" + ("" if s.get("warn") == 1 else "s")
    summary = f"{s.get('pass')} passed, {s.get('fail')} failed, {warnings}, {s.get('skip')} skipped"
    if summary not in output:
        problems.append(f"the printed summary is not '{summary}'")
    if problems:
        print("\n".join(problems))
        print("output:\n" + output)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
