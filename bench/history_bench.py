#!/usr/bin/env python3
"""Times --stats over a generated study log beside the awk line that only
counts the log's lines per day, and measures the anonymous memory --stats
takes.

  python3 bench/history_bench.py [LINES] [--reps N]

LINES is the size of the log (default 1000000, about three years of daily
study); --reps the runs of each, of which the median is shown (default 5).
The program is ZORVA_BIN (default build-release/zorva). The files go to a
folder under TMPDIR, removed at the end.

What is shown:
- the median wall time of `zorva --stats` and of
  awk -F'\\t' '{n[substr($1,1,10)]++} END{for(d in n) print d, n[d]}'
  over the same log (the log read once from the cache before either);
- their ratio, which must be at most 0.5;
- the peak anonymous memory of --stats (RssAnon, polled every 0.2 ms from
  /proc), and whether it runs with its data segment and private mappings
  limited to 32 MiB (RLIMIT_DATA, which counts anonymous memory and not
  the view of the log); both must hold.

Exits 1 when a target is missed.
"""
import os
import random
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ZORVA = os.environ.get("ZORVA_BIN") or os.path.join(HERE, "..", "build-release", "zorva")
AWK = ["awk", "-F\t", "{n[substr($1,1,10)]++} END{for(d in n) print d, n[d]}"]
LIMIT = 32 << 20


def record(line, hits):
    return bytes([len(line)]) + line + bytes(255 - len(line)) + bytes([hits])


def make_folder(folder, lines):
    rng = random.Random(1)
    entries = ["palabra %d > word %d; mot %d" % (k, k, k) for k in range(5000)]
    with open(os.path.join(folder, "ZORVA.DAT"), "wb") as f:
        f.write(record(b"header", 0))
        for k, e in enumerate(entries):
            f.write(record(e.encode(), k % 14))
    days = max(1, lines // 900)
    start = 20000  # days since 1970: 2024-10-04
    import datetime
    out = ["fecha\tsuceso\tentrada\taciertos\tintentos\n"]
    n = 0
    per_day = lines // days + 1
    for d in range(days):
        date = (datetime.date(1970, 1, 1) + datetime.timedelta(days=start + d)).isoformat()
        offset = "+02:00" if 90 <= (d % 365) < 300 else "+01:00"
        out.append("%sT08:00:00%s\tinicio\t\t%d\t%d\n" % (date, offset, 5000, d))
        n += 1
        for k in range(per_day - 1):
            if n >= lines:
                break
            e = entries[rng.randrange(len(entries))]
            right = rng.random() < 0.75
            sec = k % 3600
            out.append("%sT%02d:%02d:%02d%s\t%s\t%s\t%d\t%d\n" % (
                date, 9 + sec // 3600, (sec // 60) % 60, sec % 60, offset, "bien" if right else "mal", e,
                rng.randrange(14) + (1 if right else 0), rng.randrange(1, 4)))
            n += 1
        if n >= lines:
            break
    with open(os.path.join(folder, "ZVDIARIO.TXT"), "w") as f:
        f.writelines(out)
    return n


def timed(cmd, cwd):
    t = time.perf_counter()
    r = subprocess.run(cmd, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - t
    if r.returncode != 0:
        sys.exit("%s failed: %s" % (cmd[0], r.stderr.decode(errors="replace")))
    return elapsed


def peak_anon(cmd, cwd):
    """The largest RssAnon seen while the program ran, in KiB."""
    p = subprocess.Popen(cmd, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    peak = 0
    status = "/proc/%d/status" % p.pid
    while p.poll() is None:
        try:
            with open(status) as f:
                for line in f:
                    if line.startswith("RssAnon:"):
                        peak = max(peak, int(line.split()[1]))
        except (FileNotFoundError, ProcessLookupError, ValueError):
            pass
        time.sleep(0.0002)
    return peak, p.returncode


def runs_within_limit(cmd, cwd):
    def limit():
        resource.setrlimit(resource.RLIMIT_DATA, (LIMIT, LIMIT))
    r = subprocess.run(cmd, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, preexec_fn=limit)
    return r.returncode == 0, r.stderr.decode(errors="replace").strip()


def main():
    args = sys.argv[1:]
    reps = 5
    if "--reps" in args:
        i = args.index("--reps")
        reps = int(args[i + 1])
        del args[i:i + 2]
    lines = int(args[0]) if args else 1000000
    folder = tempfile.mkdtemp(prefix="zorva-history-bench-")
    try:
        made = make_folder(folder, lines)
        log = os.path.join(folder, "ZVDIARIO.TXT")
        size = os.path.getsize(log)
        with open(log, "rb") as f:
            while f.read(1 << 20):
                pass
        stats = [ZORVA, "--stats"]
        zorva_times, awk_times = [], []
        for _ in range(reps):
            zorva_times.append(timed(stats, folder))
            awk_times.append(timed(AWK + [log], folder))
        z, a = statistics.median(zorva_times), statistics.median(awk_times)
        peak, code = peak_anon(stats, folder)
        within, why = runs_within_limit(stats, folder)
        print("log: %d lines, %.1f MB; %d runs each, medians" % (made, size / 1e6, reps))
        print("| what | time |")
        print("|---|---|")
        print("| zorva --stats | %.3f s |" % z)
        print("| awk, lines per day | %.3f s |" % a)
        print("| ratio | %.2f (at most 0.50) |" % (z / a))
        print("| peak RssAnon of --stats | %.1f MiB (at most 32) |" % (peak / 1024))
        print("| --stats under RLIMIT_DATA of 32 MiB | %s |" % ("runs" if within else "fails: " + why))
        ok = z <= 0.5 * a and peak <= 32 * 1024 and within and code == 0
        return 0 if ok else 1
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
