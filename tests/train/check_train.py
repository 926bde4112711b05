#!/usr/bin/env python3
"""check_train.py STATUS WORK [options] -- COMMAND...

Builds a train folder in WORK from fixture folders, runs COMMAND on it (an atshost check-train;
{folder} and {json} in it stand for the folder and the JSON report) and passes when it exits with
STATUS and every expectation holds on the JSON report.

  --base DIR          the fixture folder copied first
  --overlay DIR       a folder whose files are copied over it (a file NAME.removed removes NAME)
  --name NAME         the train folder's name in WORK (default: train)
  --dll DEST=SRC      copies the DLL SRC to DEST in the train folder
  --expect ID[@FILE[:LINE]][~REGEX]
                      a finding of that id (in that file, on that line; REGEX in its message)
  --absent ID         no finding of that id
  --checked ID        the row was checked
  --unchecked ID~REGEX
                      the row was not checked, for a reason REGEX finds
  --drive HOST~REGEX  the plug-in for that host was driven to its end, and REGEX finds its
                      slots written ("panel[0],panel[1],..."); with HOST~ alone, not driven
  --clean             no ERROR and no WARN
  --spec HOST=B,P,A,B67,C
                      the vehicle spec of that host
  --panel-slots HOST=LIST, --sound-slots LIST
                      the wiring: the panel slots read, the sound slots given (comma-separated,
                      in file order)

The lines printed must agree with the report: a line per finding, the summary it counts.
"""
import json
import os
import re
import shutil
import subprocess
import sys


def build(work, name, base, overlays, dlls):
    folder = os.path.join(work, name)
    if os.path.exists(work):
        shutil.rmtree(work)
    os.makedirs(work)
    if base:
        shutil.copytree(base, folder)
    else:
        os.makedirs(folder)
    for overlay in overlays:
        for root, _, files in os.walk(overlay):
            for f in files:
                src = os.path.join(root, f)
                rel = os.path.relpath(src, overlay)
                dest = os.path.join(folder, rel)
                if rel.endswith(".removed"):
                    os.remove(dest[: -len(".removed")])
                    continue
                os.makedirs(os.path.dirname(dest), exist_ok=True)
                shutil.copyfile(src, dest)
    for dest, src in dlls:
        path = os.path.join(folder, dest)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        shutil.copyfile(src, path)
    return folder


def main():
    args = sys.argv[1:]
    split = args.index("--")
    options, command = args[:split], args[split + 1:]
    status, work = options[0], options[1]
    base, name, overlays, dlls = None, "train", [], []
    expects, absent, clean, specs, panel, sound = [], [], False, [], None, None
    checked, unchecked, drives = [], [], []
    i = 2
    while i < len(options):
        opt = options[i]
        value = options[i + 1] if i + 1 < len(options) else None
        i += 2
        if opt == "--base":
            base = value
        elif opt == "--overlay":
            overlays.append(value)
        elif opt == "--name":
            name = value
        elif opt == "--dll":
            dlls.append(value.split("=", 1))
        elif opt == "--expect":
            expects.append(value)
        elif opt == "--absent":
            absent.append(value)
        elif opt == "--checked":
            checked.append(value)
        elif opt == "--unchecked":
            unchecked.append(value.split("~", 1))
        elif opt == "--drive":
            drives.append(value.split("~", 1))
        elif opt == "--spec":
            specs.append(value)
        elif opt == "--panel-slots":
            panel = value
        elif opt == "--sound-slots":
            sound = value
        elif opt == "--clean":
            clean = True
            i -= 1
        else:
            print(f"unknown option {opt}")
            return 2
    folder = build(work, name, base, overlays, dlls)
    report_path = os.path.join(work, "report.json")
    command = [c.replace("{folder}", folder).replace("{json}", report_path) for c in command]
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
        report = {"findings": [], "summary": {}, "vehicle_specs": [], "panel_wiring": [], "sound_wiring": []}
    findings = report["findings"]
    for e in expects:
        m = re.fullmatch(r"([\w-]+)(?:@([^:~]+)(?::(\d+))?)?(?:~(.*))?", e)
        if not m:
            problems.append(f"unreadable expectation {e!r}")
            continue
        wanted, file, line, pattern = m.groups()
        def holds(f):
            return (f["id"] == wanted and (file is None or f["file"] == file)
                    and (line is None or f["line"] == int(line))
                    and (pattern is None or re.search(pattern, f["message"])))
        if not any(holds(f) for f in findings):
            seen = [f"{f['id']}@{f['file']}:{f['line']}: {f['message']}" for f in findings
                    if f["id"] == wanted]
            problems.append(f"no finding {e}; of that id: {seen or 'none'}")
    for a in absent:
        if any(f["id"] == a for f in findings):
            problems.append(f"a finding {a}, expected none")
    if clean:
        for f in findings:
            if f["severity"] in ("ERROR", "WARN"):
                problems.append(f"unexpected {f['severity']} {f['id']}: {f['file']}:{f['line']}: "
                                f"{f['message']}")
    rows = {c["id"]: c for c in report.get("checks", [])}
    for c in checked:
        if not rows.get(c, {}).get("checked"):
            problems.append(f"{c} not checked: {rows.get(c, {}).get('not_checked_because')}")
    for c, pattern in unchecked:
        why = rows.get(c, {}).get("not_checked_because", "")
        if rows.get(c, {}).get("checked", True) or not re.search(pattern, why):
            problems.append(f"{c}: checked, or not for '{pattern}': '{why}'")
    for host, pattern in drives:
        driven = [p.get("drive", {}) for p in report.get("plugins", []) if p["host"] == host]
        if not driven:
            problems.append(f"no plug-in for {host}")
            continue
        drive = driven[0]
        written = ",".join(w["slot"] for w in drive.get("written", []))
        if not pattern:
            if drive.get("ran"):
                problems.append(f"the plug-in for {host} was driven, expected not")
        elif not drive.get("ran") or not re.search(pattern, written):
            problems.append(f"the drive for {host}: ran {drive.get('ran')}, "
                            f"{drive.get('failure')!r}, wrote {written}")
    for s in specs:
        host, values = s.split("=")
        wanted = [int(v) for v in values.split(",")]
        got = [[v["brake_notches"], v["power_notches"], v["ats_notch"], v["b67_notch"], v["cars"]]
               for v in report["vehicle_specs"] if v["host"] == host]
        if got != [wanted]:
            problems.append(f"vehicle spec for {host}: {got}, expected {wanted}")
    if panel is not None:
        got = ",".join(str(u["slot"]) for u in report["panel_wiring"])
        if got != panel:
            problems.append(f"panel slots {got}, expected {panel}")
    if sound is not None:
        got = ",".join(str(u["slot"]) for u in report["sound_wiring"])
        if got != sound:
            problems.append(f"sound slots {got}, expected {sound}")
    lines = [l for l in output.splitlines() if re.match(r"(ERROR|WARN |INFO ) ", l)]
    if len(lines) != len(findings):
        problems.append(f"{len(lines)} finding lines printed, {len(findings)} in the report")
    s = report.get("summary", {})
    counts = [(s.get("error"), "error"), (s.get("warn"), "warning"), (s.get("info"), "note")]
    summary = ", ".join(f"{n} {w}{'' if n == 1 else 's'}" for n, w in counts)
    if summary not in output:
        problems.append(f"the printed summary is not '{summary}'")
    if problems:
        print("\n".join(problems))
        print("output:\n" + output)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
