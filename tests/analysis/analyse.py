#!/usr/bin/env python3
"""clang-tidy or cppcheck over a build's compilation database, each file
once: clang-tidy over src/, tests/ and bench/ with the .clang-tidy files of
the tree, cppcheck over src/ with .cppcheck-suppressions. Exits non-zero on
any finding, printing them all.

    analyse.py tidy|cppcheck SOURCE_DIR BUILD_DIR
"""
import json
import os
import re
import shutil
import subprocess
import sys


def database(source, build, parts, into):
    with open(os.path.join(build, "compile_commands.json")) as f:
        entries = json.load(f)
    wanted = tuple(os.path.join(source, p) + os.sep for p in parts)
    seen, kept = set(), []
    for e in entries:
        name = os.path.normpath(os.path.join(e["directory"], e["file"]))
        if name.startswith(wanted) and name not in seen:
            seen.add(name)
            kept.append(e)
    os.makedirs(into, exist_ok=True)
    with open(os.path.join(into, "compile_commands.json"), "w") as f:
        json.dump(kept, f)
    return len(kept)


def tool(*names):
    for n in names:
        if shutil.which(n):
            return n
    sys.exit("analyse.py: none of %s is installed (scripts/install-deps.sh test)" % ", ".join(names))


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in ("tidy", "cppcheck"):
        sys.exit(__doc__)
    mode, source, build = sys.argv[1], os.path.abspath(sys.argv[2]), os.path.abspath(sys.argv[3])
    # The workflow's share of the cores where test.sh gave it one, else all.
    jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or str(os.cpu_count() or 2)
    into = os.path.join(build, "analysis", mode)
    if mode == "tidy":
        n = database(source, build, ["src", "tests", "bench"], into)
        argv = [tool("run-clang-tidy", "run-clang-tidy-14"), "-p", into, "-j", jobs, "-quiet"]
    else:
        n = database(source, build, ["src"], into)
        argv = [tool("cppcheck"), "--project=" + os.path.join(into, "compile_commands.json"),
                "--enable=warning,style,performance,portability", "--inline-suppr", "-q", "-j", jobs,
                "--suppress=missingIncludeSystem",
                "--suppressions-list=" + os.path.join(source, ".cppcheck-suppressions"),
                "--error-exitcode=1", "--template={file}:{line}: {severity}: {message} [{id}]"]
    r = subprocess.run(argv, cwd=build, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                       stderr=subprocess.STDOUT, text=True)
    out = re.sub(r"\x1b\[[0-9;]*m", "", r.stdout)  # run-clang-tidy colours its output
    findings = sorted({l for l in out.splitlines()
                       if re.search(r"\b(warning|error|style|performance|portability):", l) and source in l})
    for l in findings:
        print(l.replace(source + os.sep, ""))
    print("%s: %d files, %d findings" % (mode, n, len(findings)))
    if r.returncode != 0 and not findings:
        print(out[-4000:])
    return 1 if r.returncode != 0 or findings else 0


if __name__ == "__main__":
    sys.exit(main())
