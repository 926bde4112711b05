#!/usr/bin/env python3
"""interrupt_wine.py DIR WINE ATSHOST_EXE ATSHOST_EXE64 HANGING_PLUGIN: a supervised run under Wine, ended by a
Unix signal, leaves nothing behind and never exits 0, whatever the signal and whichever process it
hits. Each case starts a long run with --trace, --chart and --html over old outputs, waits until
its temporary files exist and the frames flow, sends the signal, and checks the exit status, that no
*.partial-* or *.scratch-* file is left (after a short wait for the wineserver, which removes them
once the last handle to them is gone), that the old outputs are byte for byte as they were, and
that the child process is gone.

Without a console Wine hands SIGINT to the program as Ctrl+C, which stops the run (130). SIGTERM,
SIGHUP and SIGKILL end the Wine process before the program can react: the shell sees the signal
(128 + its number), and the files go because they were created to remove themselves and the
child, which watches its parent, ends too and lets go of them. The child stops the run itself on
SIGINT (130); killed from outside, it ends the run as a plug-in that ended the process does (3).
A child stuck in a plug-in call that never returns ends with its parent all the same."""
import os
import signal
import subprocess
import sys
import time

folder, wine, exe32, exe64, hanging = sys.argv[1:6]
LONG = "load\nvehicle 8\nstart service\nframes 0 2000000000 16 0 100\n"
# The hanging plug-in never returns from this KeyDown; the generous timeout leaves it hanging.
HANG = "load\nvehicle 8\nstart service\nframe 0 0\nkey down -2147483648\n"
HANG_ARGS = ["--plugin", hanging, "--timeout", "600000"]
SETTLE_S = 1.5  # for the hanging call to begin
OLD_TRACE = b"old trace\n"
OLD_CHART = b"<svg>old chart</svg>\n"
OLD_PAGE = b"<html>old page</html>\n"
OLD_OUTPUTS = (("old.csv", OLD_TRACE), ("old.svg", OLD_CHART), ("old.html", OLD_PAGE))
START_S = 120  # Wine may be slow to start on a loaded machine
END_S = 60
GONE_S = 10

# name, program, the process signalled, the signal, the exit status as a shell shows it, the
# scenario and the run's other arguments
CASES = [
    ("sigint", exe32, "parent", signal.SIGINT, 130, LONG, []),
    ("sigterm", exe32, "parent", signal.SIGTERM, 128 + signal.SIGTERM, LONG, []),
    ("sighup", exe32, "parent", signal.SIGHUP, 128 + signal.SIGHUP, LONG, []),
    ("sigkill", exe32, "parent", signal.SIGKILL, 128 + signal.SIGKILL, LONG, []),
    ("child_sigint", exe32, "child", signal.SIGINT, 130, LONG, []),
    ("child_sigkill", exe32, "child", signal.SIGKILL, 3, LONG, []),
    ("x64_sigterm", exe64, "parent", signal.SIGTERM, 128 + signal.SIGTERM, LONG, []),
    ("sigkill_in_hung_call", exe32, "parent", signal.SIGKILL, 128 + signal.SIGKILL, HANG,
     HANG_ARGS),
]


def temporaries(where):
    return sorted(n for n in os.listdir(where) if ".partial-" in n or ".scratch-" in n)


def children(where):
    """The supervised children whose command line names this case's folder."""
    found = []
    for pid in os.listdir("/proc"):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                line = f.read().replace(b"\0", b" ")
        except OSError:
            continue
        if b"--supervised-child" in line and where.encode() in line:
            found.append(int(pid))
    return found


def until(condition, seconds):
    deadline = time.time() + seconds
    while time.time() < deadline:
        if condition():
            return True
        time.sleep(0.05)
    return condition()


def play(name, program, target, sig, expected, scenario, extra):
    where = os.path.join(folder, name)
    os.makedirs(where, exist_ok=True)
    for n in os.listdir(where):
        os.remove(os.path.join(where, n))
    with open(os.path.join(where, "long.scenario"), "w") as f:
        f.write(scenario)
    for n, content in OLD_OUTPUTS:
        with open(os.path.join(where, n), "wb") as f:
            f.write(content)
    log = open(os.path.join(where, "output.txt"), "wb")
    run = subprocess.Popen(
        [wine, program, "run", os.path.join(where, "long.scenario"), "--no-limit",
         "--trace", os.path.join(where, "old.csv"), "--chart", os.path.join(where, "old.svg"),
         "--html", os.path.join(where, "old.html")]
        + extra,
        stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)
    problems = []

    def flowing():
        scratch = [n for n in temporaries(where) if ".scratch-" in n]
        if not scratch or not children(where):
            return False
        return scenario == HANG or os.path.getsize(os.path.join(where, scratch[0])) > 0

    until(lambda: flowing() or run.poll() is not None, START_S)
    if scenario == HANG:
        time.sleep(SETTLE_S)
    if run.poll() is not None:
        problems.append(f"the run ended before the signal, with {run.returncode}")
    elif not flowing():
        run.kill()
        run.wait()
        problems.append(f"no frames within {START_S} s")
    else:
        pid = run.pid if target == "parent" else children(where)[0]
        os.kill(pid, sig)
        try:
            run.wait(END_S)
        except subprocess.TimeoutExpired:
            run.kill()
            run.wait()
            problems.append(f"still running {END_S} s after the signal")
        status = run.returncode if run.returncode >= 0 else 128 - run.returncode
        if status != expected or status == 0:
            problems.append(f"exit {status}, expected {expected}")
    log.close()
    if not until(lambda: not temporaries(where), GONE_S):
        problems.append(f"left behind after {GONE_S} s: {temporaries(where)}")
    for n, content in OLD_OUTPUTS:
        with open(os.path.join(where, n), "rb") as f:
            if f.read() != content:
                problems.append(f"{n} was changed")
    if not until(lambda: not children(where), GONE_S):
        for pid in children(where):
            os.kill(pid, signal.SIGKILL)
        problems.append(f"the child process outlived the run by {GONE_S} s")
    if problems:
        with open(os.path.join(where, "output.txt"), "rb") as f:
            shown = f.read().decode(errors="replace")[-1500:]
        print(f"{name}: " + "; ".join(problems) + "\n  output:\n" + shown)
    return not problems


failed = [c[0] for c in CASES if not play(*c)]
print(f"{len(CASES) - len(failed)} of {len(CASES)} cases passed" +
      (": failed " + ", ".join(failed) if failed else ""))
sys.exit(1 if failed else 0)
