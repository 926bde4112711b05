#!/usr/bin/env python3
"""interrupt_console.py DIR COMMAND...: runs COMMAND (a run into DIR/old.csv) on a terminal of
its own, types Ctrl+C once the run is under way, and passes when the command exits 130 with the
old trace whole and no scratch or partial file left in DIR, as a player pressing Ctrl+C sees it."""
import os
import pty
import select
import sys
import time

folder, command = sys.argv[1], sys.argv[2:]
old = os.path.join(folder, "old.csv")
with open(old, "w") as f:
    f.write("old trace\n")
pid, fd = pty.fork()
if pid == 0:
    os.execvp(command[0], command)
output = b""
sent = None
status = None
deadline = time.time() + 120
while time.time() < deadline:
    ready, _, _ = select.select([fd], [], [], 0.2)
    if ready:
        try:
            data = os.read(fd, 4096)
        except OSError:
            data = b""
        output += data
    # Once the plug-in is named the run has begun; give it a moment to be inside the frames.
    if sent is None and b"plug-in" in output.replace(b"\x1b[?25l", b"").replace(b"\x1b[?25h", b""):
        sent = time.time() + 2
    if sent is not None and sent > 0 and time.time() > sent:
        os.write(fd, b"\x03")
        sent = 0
    done, raw = os.waitpid(pid, os.WNOHANG)
    if done:
        status = os.waitstatus_to_exitcode(raw)
        break
if status is None:
    os.kill(pid, 9)
    sys.exit("the run did not end within 120 s")
left = sorted(n for n in os.listdir(folder) if "partial" in n or "scratch" in n)
with open(old) as f:
    kept = f.read() == "old trace\n"
if status != 130 or left or not kept:
    print("exit", status, "(expected 130); left behind:", left, "; old trace whole:", kept)
    print(output.decode(errors="replace")[-2000:])
    sys.exit(1)
