#!/usr/bin/env python3
"""Lints the built man page: groff with every warning on must print nothing,
and man-db, where installed, must render it without a warning."""
import os
import re
import shutil
import subprocess
import sys


def check(page):
    problems = []
    with open(page, "rb") as f:
        text = f.read()
    # Plain ASCII renders the same on every device; accents are roff escapes.
    for number, line in enumerate(text.split(b"\n"), 1):
        if any(b > 127 for b in line):
            problems.append("%s:%d: a byte outside ASCII" % (page, number))
        if re.search(rb"@[A-Z_]+@", line):
            problems.append("%s:%d: a build placeholder left in" % (page, number))

    runs = [["groff", "-man", "-ww", "-z", page],
            ["groff", "-man", "-ww", "-z", "-Tutf8", page]]
    if shutil.which("man"):
        runs.append(["man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z", page])
    env = dict(os.environ, LC_ALL="C.UTF-8", MANROFFSEQ="", MANWIDTH="80")
    for argv in runs:
        r = subprocess.run(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.PIPE, env=env)
        if r.returncode != 0 or r.stderr:
            problems.append("%s (exit %d):\n%s" % (" ".join(argv), r.returncode,
                                                   r.stderr.decode(errors="replace")))
    return problems


if __name__ == "__main__":
    found = check(sys.argv[1])
    for p in found:
        print(p)
    sys.exit(1 if found else 0)
