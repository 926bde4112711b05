#!/usr/bin/env python3
"""leaves_no_process.py MARKER -- COMMAND...: runs COMMAND and passes when it passes and, within
10 s of its end, no process whose command line holds MARKER is left running (a process the plug-in
started that outlived the tool). Any such process found is ended."""
import os
import signal
import subprocess
import sys
import time


def running(marker):
    found = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit() or int(pid) == os.getpid():
            continue
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                line = f.read().replace(b"\0", b" ").decode("utf-8", "replace")
        except OSError:
            continue
        if marker in line and "leaves_no_process" not in line:
            found.append((int(pid), line))
    return found


def main():
    split = sys.argv.index("--")
    marker, command = sys.argv[1], sys.argv[split + 1:]
    status = subprocess.run(command).returncode
    deadline = time.time() + 10
    while running(marker) and time.time() < deadline:
        time.sleep(0.2)
    left = running(marker)
    for pid, _ in left:
        os.kill(pid, signal.SIGKILL)
    for pid, line in left:
        print(f"left running after the tool ended: {pid} {line}")
    return 1 if status != 0 or left else 0


if __name__ == "__main__":
    sys.exit(main())
