#!/usr/bin/env python3
"""CPU time the answer line uses while it waits for input.

Starts the answer-line harness in tmux, waits until the answer line is up,
lets it sit for 10 seconds without input, and prints the CPU time
(utime + stime from /proc/PID/stat) spent in that window as a percentage of
one core. A polling loop that never blocks shows close to 100 %.

Run by hand:  /usr/bin/python3 bench/idle_cpu.py [seconds] [--program]
Needs the built harness (ZORVA_BUILD or build/answer_line_harness) and tmux;
with --program the real program waits at its first question instead.
"""
import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from tmuxlib import Session  # noqa: E402

BUILD = os.environ.get("ZORVA_BUILD") or os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "build")
HARNESS = os.path.join(BUILD, "answer_line_harness")


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    # fields[0] is the state (field 3); utime and stime are fields 14 and 15.
    utime, stime = int(fields[11]), int(fields[12])
    return (utime + stime) / os.sysconf("SC_CLK_TCK")


def main():
    args = [a for a in sys.argv[1:] if a != "--program"]
    program = "--program" in sys.argv[1:]
    seconds = float(args[0]) if args else 10.0
    work = tempfile.mkdtemp(prefix="zorva-idle-")
    if program:
        open(os.path.join(work, "ZVLEAME.TXT"), "wb").close()  # no welcome screen
        s = Session(work, argv=[os.path.join(BUILD, "zorva")], env={"PATH": work, "EDITOR": None, "VISUAL": None})
        ready = "Black ?"
    else:
        if not os.access(HARNESS, os.X_OK):
            sys.exit("harness not built: " + HARNESS)
        s = Session(work, argv=[HARNESS, os.path.join(work, "answers.txt")])
        ready = "ENTRAR=Siguiente"
    try:
        s.wait_text(ready)
        pid = s.pid()
        start_cpu, start = cpu_seconds(pid), time.monotonic()
        time.sleep(seconds)
        used, wall = cpu_seconds(pid) - start_cpu, time.monotonic() - start
        print("waited %.1f s at the answer line: CPU %.3f s = %.2f %% of one core (total since start %.3f s)"
              % (wall, used, 100.0 * used / wall, cpu_seconds(pid)))
        s.keys("Escape")
        s.exit_status()
    finally:
        s.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
