#!/usr/bin/env python3
"""plugin_view.py TRACE.csv [--skipped-frames]: the trace of a run under a host profile as the
plug-in saw it, which is what the replay of its recording writes: without the columns of what the
host did with the sounds ("sound[N] host"), which a recording does not hold, and with
--skipped-frames (a host that calls no Elapse when no time passed) without the rows of frames
that reached no plug-in (a row whose time equals the last one kept), the frames numbered again."""
import sys


def main():
    args = sys.argv[1:]
    skipped = "--skipped-frames" in args
    path = [a for a in args if not a.startswith("--")][0]
    with open(path, encoding="utf-8", newline="") as f:
        rows = [line.rstrip("\n").split(",") for line in f]
    header = rows[0]
    keep = [i for i, name in enumerate(header) if not name.endswith(" host")]
    time = header.index("time")
    out = [[header[i] for i in keep]]
    last = None
    for row in rows[1:]:
        if skipped and last is not None and row[time] == last:
            continue
        last = row[time]
        cells = [row[i] for i in keep]
        cells[0] = str(len(out))
        out.append(cells)
    sys.stdout.write("".join(",".join(r) + "\n" for r in out))


if __name__ == "__main__":
    main()
