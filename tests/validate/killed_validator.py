#!/usr/bin/env python3
"""killed_validator.py DIR WINE ATSHOST_EXE PLUGIN.dll: a validator killed before its verdict (here
by SIGKILL while the plug-in hangs in a call) leaves JSON and JUnit reports that say it did not
finish, never ones that read as a pass."""
import json
import os
import signal
import subprocess
import sys
import time
import xml.etree.ElementTree as ET

folder, wine, exe, plugin = sys.argv[1:5]
os.makedirs(folder, exist_ok=True)
report, junit = os.path.join(folder, "killed.json"), os.path.join(folder, "killed.xml")
for path in (report, junit):
    if os.path.exists(path):
        os.remove(path)
run = subprocess.Popen([wine, exe, "validate", plugin, "--json", report, "--junit", junit,
                        "--timeout", "600000", "--check", "robustness"],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
deadline = time.time() + 120
while time.time() < deadline and not (os.path.exists(report) and os.path.exists(junit)):
    time.sleep(0.1)
time.sleep(2)  # into the hanging call
problems = []
if run.poll() is not None:
    problems.append(f"the validator ended by itself, with {run.returncode}")
run.send_signal(signal.SIGKILL)
run.wait()
try:
    with open(report, encoding="utf-8") as f:
        r = json.load(f)
    if r.get("finished") is not False or "did not finish" not in r.get("error", ""):
        problems.append(f"the JSON report does not say it did not finish: {r}")
except (OSError, ValueError) as e:
    problems.append(f"no readable JSON report: {e}")
try:
    errors = [e.get("message", "") for e in ET.parse(junit).iter("error")]
    if not any("did not finish" in m for m in errors):
        problems.append("the JUnit report has no error that says it did not finish")
except (OSError, ET.ParseError) as e:
    problems.append(f"no readable JUnit report: {e}")
print("\n".join(problems) if problems else "both reports say the validator did not finish")
sys.exit(1 if problems else 0)
