#!/usr/bin/env python3
"""messages.py TABLE BUILD PROGRAM... [--with NAME=VALUE]...: runs each row of TABLE for BUILD
(native or windows) with PROGRAM and checks its exit status and its output (standard output and
error together) against the row's expectation. TABLE's format is described at its top."""
import re
import shlex
import subprocess
import sys


def main():
    args = sys.argv[1:]
    table, build = args[0], args[1]
    program, names = [], {}
    rest = args[2:]
    while rest:
        a = rest.pop(0)
        if a == "--with":
            key, value = rest.pop(0).split("=", 1)
            names[key] = value
        else:
            program.append(a)
    failures, ran = [], 0
    for number, line in enumerate(open(table, encoding="utf-8"), 1):
        line = line.rstrip("\n")
        if not line.strip() or line.lstrip().startswith("#"):
            continue
        status, row_build, expected, arguments = [f.strip() for f in (line + " ").split(" | ", 3)]
        if row_build != build:
            continue
        for key, value in names.items():
            arguments = arguments.replace("{" + key + "}", value)
        run = subprocess.run(program + shlex.split(arguments), stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
        ran += 1
        output = run.stdout.decode("utf-8", "replace").replace("\r", "")
        lines = output.splitlines()
        problem = None
        if str(run.returncode) != status:
            problem = f"exit status {run.returncode}, expected {status}"
        elif expected.startswith("!"):
            hit = [l for l in lines if re.search(expected[1:], l)]
            if hit:
                problem = f"a line matches /{expected[1:]}/: {hit[0]}"
        elif " >> " in expected:
            first, second = expected.split(" >> ", 1)
            at = [i for i, l in enumerate(lines) if re.search(first, l)]
            later = [i for i, l in enumerate(lines) if re.search(second, l)]
            if not at or not later or min(at) > min(later):
                problem = f"no line /{first}/ before a line /{second}/"
        elif not any(re.search(expected, l) for l in lines):
            problem = f"no line matches /{expected}/"
        if problem:
            failures.append(f"{table}:{number}: atshost {arguments}: {problem}; output:\n{output}")
    for f in failures:
        print(f)
    print(f"{ran} rows checked, {len(failures)} wrong")
    sys.exit(1 if failures or ran == 0 else 0)


main()
