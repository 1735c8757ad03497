#!/usr/bin/env python3
"""The source release made by the `dist` target.

Made twice, it is the same bytes; it holds exactly the files of the commit
checked out, under zorva-VERSION/; unpacked in an empty folder it builds
(Debug, to be quick) and passes its unit tests.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tarfile
import tempfile


def jobs():
    given = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", "")
    if given.isdigit() and int(given) > 0:
        return int(given)
    return max(1, min(os.cpu_count() or 1, 6))


def run(argv, **kw):
    print("+ " + " ".join(argv), flush=True)
    return subprocess.run(argv, stdin=subprocess.DEVNULL, **kw)


def make(build_dir):
    r = run(["cmake", "--build", build_dir, "--target", "dist"], capture_output=True, text=True)
    if r.returncode != 0:
        sys.exit("the dist target failed:\n" + r.stdout + r.stderr)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--build-dir", required=True)
    p.add_argument("--source-dir", required=True)
    p.add_argument("--version", required=True)
    args = p.parse_args()
    name = "zorva-" + args.version
    tarball = os.path.join(args.build_dir, name + ".tar.gz")
    problems = []

    make(args.build_dir)
    with open(tarball, "rb") as f:
        first = f.read()
    make(args.build_dir)
    with open(tarball, "rb") as f:
        if f.read() != first:
            problems.append("two runs of dist made different bytes")

    # The checkout may be another user's (a clone built as root).
    git = ["git", "-c", "safe.directory=" + args.source_dir, "-C", args.source_dir]
    tracked = subprocess.run(git + ["ls-tree", "-r", "-z", "--name-only", "HEAD"],
                             capture_output=True, check=True).stdout.decode().split("\0")
    want = {name + "/" + f for f in tracked if f}
    with tarfile.open(tarball) as t:
        members = t.getmembers()
    files = {m.name for m in members if not m.isdir()}
    outside = [m.name for m in members if m.name != name and not m.name.startswith(name + "/")]
    if outside:
        problems.append("members outside %s/: %s" % (name, outside[:10]))
    if files != want:
        problems.append("extra: %s; missing: %s" % (sorted(files - want)[:10], sorted(want - files)[:10]))
    if any("/.git/" in f or f.endswith("/.git") for f in files):
        problems.append("the release holds git's own files")
    if problems:
        print("\n".join(problems))
        return 1

    work = tempfile.mkdtemp(prefix="zorva-dist-")
    try:
        with tarfile.open(tarball) as t:
            t.extractall(work, filter="data") if hasattr(tarfile, "data_filter") else t.extractall(work)
        if sorted(os.listdir(work)) != [name]:
            problems.append("unpacked into %s, not one folder %s" % (os.listdir(work), name))
            print("\n".join(problems))
            return 1
        source = os.path.join(work, name)
        build = os.path.join(work, "build")
        steps = [
            ["cmake", "-S", source, "-B", build, "-DCMAKE_BUILD_TYPE=Debug"],
            ["cmake", "--build", build, "--target", "zorva", "zorva_tests", "-j%d" % jobs()],
            ["ctest", "--test-dir", build, "-L", "unit", "--output-on-failure", "-j%d" % jobs()],
        ]
        for step in steps:
            r = run(step)
            if r.returncode != 0:
                print("failed (exit %d): %s" % (r.returncode, " ".join(step)))
                return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
