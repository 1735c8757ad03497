#!/usr/bin/env python3
"""Times --import of a flashcard package of NOTES notes (default 100000)
into an empty folder beside its reference on the same package, in turns
within each run:

  unzip -p deck.apkg collection.anki21 > c && sqlite3 c 'select flds from notes' > /dev/null

  python3 bench/package_bench.py [NOTES] [--reps N] [--generation anki21|anki21b]

The program is ZORVA_BIN (default build/zorva). Prints the median of REPS
runs (default 5) of each and their ratio; exits 1 when the import takes more
than twice the reference. The notes are basic ones of two fields with some
HTML, made from the documented schema (tests/e2e/flashcard_packages.py);
for anki21b the reference unpacks with zstd -d instead of reading the
collection as it lies in the zip."""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "e2e"))
from flashcard_packages import NoteType, member, package  # noqa: E402


def timed(argv, cwd, shell=False):
    start = time.perf_counter()
    subprocess.run(argv, cwd=cwd, shell=shell, check=True, stdout=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
    return time.perf_counter() - start


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("notes", nargs="?", type=int, default=100000)
    ap.add_argument("--reps", type=int, default=5)
    ap.add_argument("--generation", default="anki21", choices=["anki21", "anki21b"])
    args = ap.parse_args()
    zorva = os.path.abspath(os.environ.get("ZORVA_BIN", os.path.join(here, "..", "build", "zorva")))
    work = tempfile.mkdtemp(prefix="zorva-package-bench-")
    try:
        basic = NoteType(1, "Basic", ["Front", "Back"])
        notes = [(1, ["word %d <b>bold</b>" % k, "traducci\u00f3n %d<br>otra %d [sound:s%d.mp3]" % (k, k, k)])
                 for k in range(args.notes)]
        name = "collection." + args.generation
        with open(os.path.join(work, "deck.apkg"), "wb") as f:
            f.write(package({name: member([basic], notes, args.generation)}))
        if args.generation == "anki21":
            reference = "unzip -p deck.apkg %s > c && sqlite3 c 'select flds from notes' > /dev/null" % name
        else:
            reference = ("unzip -p deck.apkg %s | zstd -d -q -c > c && sqlite3 c 'select flds from notes' > /dev/null"
                         % name)
        ours, theirs = [], []
        for _ in range(args.reps):
            folder = os.path.join(work, "f")
            os.mkdir(folder)
            shutil.copy(os.path.join(work, "deck.apkg"), folder)
            ours.append(timed([zorva, "--import", "deck.apkg"], folder))
            shutil.rmtree(folder)
            theirs.append(timed(reference, work, shell=True))
            os.unlink(os.path.join(work, "c"))
        a, b = statistics.median(ours), statistics.median(theirs)
        print("%d notes, %s, package of %d bytes, median of %d runs" %
              (args.notes, name, os.path.getsize(os.path.join(work, "deck.apkg")), args.reps))
        print("  zorva --import deck.apkg   %8.3f s" % a)
        print("  unzip -p | sqlite3         %8.3f s" % b)
        print("  ratio                      %8.2f (at most 2)" % (a / b))
        return 0 if a <= 2 * b else 1
    finally:
        shutil.rmtree(work, True)


if __name__ == "__main__":
    sys.exit(main())
