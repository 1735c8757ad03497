#!/usr/bin/env python3
"""Time from start to the first question, and from the end of a pass (F2) to
the next question, on generated vocabularies; each also as a ratio to copying
ZORVA.DAT once with cp in the same run; and the peak memory of the program.

Run by hand:  /usr/bin/python3 bench/startup_bench.py [sizes...]
Needs the built binary (ZORVA_BIN or build/zorva) and tmux.
"""
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "e2e"))
from tmuxlib import Session  # noqa: E402


def generate(path, entries, seed=1):
    rnd = random.Random(seed)
    header = b"bench"
    out = bytearray()
    rec = bytearray(257)
    rec[0] = len(header)
    rec[1:1 + len(header)] = header
    out += rec
    for i in range(entries):
        line = b"word%d > palabra%d" % (i, i)
        rec = bytearray(257)
        rec[0] = len(line)
        rec[1:1 + len(line)] = line
        rec[256] = rnd.randrange(14)
        out += rec
    with open(path, "wb") as f:
        f.write(out)


def copy_time(path):
    dst = path + ".copy"
    subprocess.run(["sync"])
    t0 = time.perf_counter()
    subprocess.run(["cp", path, dst], check=True)
    t = time.perf_counter() - t0
    os.unlink(dst)
    return t


def question_shown(s):
    row = s.row_text(11)
    return row.rstrip().endswith("?")


def wait(pred, timeout=600):
    deadline = time.perf_counter() + timeout
    while time.perf_counter() < deadline:
        if pred():
            return time.perf_counter()
        time.sleep(0.002)
    raise RuntimeError("timed out")


def peak_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return -1


def run(entries):
    work = tempfile.mkdtemp(prefix="zorva-bench-", dir=os.environ.get("BENCH_DIR"))
    try:
        dat = os.path.join(work, "ZORVA.DAT")
        generate(dat, entries)
        # Not a first run: no welcome screen.
        open(os.path.join(work, "ZVLEAME.TXT"), "wb").close()
        open(os.path.join(work, "ZVCOPIA.TXT"), "wb").close()
        cp = copy_time(dat)
        empty = os.path.join(work, ".none")
        os.mkdir(empty)
        t0 = time.perf_counter()
        s = Session(work, env={"PATH": empty, "VISUAL": None, "EDITOR": None, "BROWSER": None})
        try:
            t1 = wait(lambda: question_shown(s))
            first = t1 - t0
            pid = s.pid()
            # End the pass: F2 imports (nothing) and moves to the end of the file.
            t2 = time.perf_counter()
            s.keys("F2")
            wait(lambda: not question_shown(s) or "Cargando" in s.row_text(11), timeout=5) if entries > 10000 else None
            t3 = wait(lambda: question_shown(s))
            again = t3 - t2
            peak = peak_kib(pid)
            s.keys("Escape")
            s.exit_status(timeout=30)
        finally:
            s.close()
        return cp, first, again, peak
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    sizes = [int(a) for a in sys.argv[1:]] or [1000, 100000, 1000000]
    print("%10s %10s %12s %8s %12s %8s %10s" % ("entries", "cp s", "first q s", "ratio", "next pass s", "ratio", "peak MiB"))
    for n in sizes:
        cp, first, again, peak = run(n)
        print("%10d %10.4f %12.4f %8.2f %12.4f %8.2f %10.1f" % (n, cp, first, first / cp, again, again / cp, peak / 1024))


if __name__ == "__main__":
    main()
