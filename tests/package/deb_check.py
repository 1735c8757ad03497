#!/usr/bin/env python3
"""Builds the Debian package from a build directory and checks it.

  build             cpack -G DEB into OUT-DIR, then dpkg -x into OUT-DIR/root
  contents          file name, file list, modes, control fields, Depends
  unpacked-version  the unpacked binary answers --version
  lintian           lintian finds no tag that is not overridden with a reason
  hardening         hardening-check, and what it cannot see checked here

Each step exits 1 with a list of what is wrong.
"""
import argparse
import glob
import gzip
import os
import re
import shutil
import subprocess
import sys

EXPECTED_FILES = {
    "./usr/bin/zorva": "-rwxr-xr-x",
    "./usr/share/doc/zorva/README.md": "-rw-r--r--",
    "./usr/share/doc/zorva/copyright": "-rw-r--r--",
    "./usr/share/doc/zorva/changelog.Debian.gz": "-rw-r--r--",
    "./usr/share/lintian/overrides/zorva": "-rw-r--r--",
    "./usr/share/man/man1/zorva.1.gz": "-rw-r--r--",
}


def run(argv, **kw):
    return subprocess.run(argv, stdin=subprocess.DEVNULL, capture_output=True, text=True, **kw)


def architecture():
    return run(["dpkg", "--print-architecture"], check=True).stdout.strip()


def the_package(args):
    return os.path.join(args.out_dir, "zorva_%s-1_%s.deb" % (args.version, architecture()))


def build(args):
    shutil.rmtree(args.out_dir, ignore_errors=True)
    os.makedirs(args.out_dir)
    # cpack writes the build's install_manifest.txt, the list of files that
    # `cmake --install` put in place; keep the learner's own.
    manifest = os.path.join(args.build_dir, "install_manifest.txt")
    kept = None
    if os.path.exists(manifest):
        with open(manifest, "rb") as f:
            kept = f.read()
    try:
        r = run(["cpack", "-G", "DEB", "-B", args.out_dir, "--config",
                 os.path.join(args.build_dir, "CPackConfig.cmake")], cwd=args.build_dir)
    finally:
        if kept is None:
            if os.path.exists(manifest):
                os.remove(manifest)
        else:
            with open(manifest, "wb") as f:
                f.write(kept)
    if r.returncode != 0:
        return ["cpack failed (exit %d):\n%s%s" % (r.returncode, r.stdout, r.stderr)]
    debs = sorted(os.path.basename(p) for p in glob.glob(os.path.join(args.out_dir, "*.deb")))
    if debs != [os.path.basename(the_package(args))]:
        return ["expected exactly %s, cpack made %s" % (os.path.basename(the_package(args)), debs)]
    r = run(["dpkg", "-x", the_package(args), os.path.join(args.out_dir, "root")])
    if r.returncode != 0:
        return ["dpkg -x failed: " + r.stderr]
    return []


def control_fields(deb):
    text = run(["dpkg-deb", "-f", deb], check=True).stdout
    fields, last = {}, None
    for line in text.splitlines():
        if line[:1] in (" ", "\t") and last:
            fields[last] += "\n" + line
        elif ":" in line:
            last, value = line.split(":", 1)
            fields[last] = value.strip()
    return fields


def depends_names(depends):
    """'libc6 (>= 2.34), libtinfo6 (>= 6)' -> {'libc6': '>= 2.34', 'libtinfo6': '>= 6'}"""
    names = {}
    for clause in depends.split(","):
        for alt in clause.split("|"):
            m = re.match(r"\s*([a-z0-9.+-]+)(?::\S+)?\s*(?:\(([^)]*)\))?", alt)
            if m:
                names[m.group(1)] = (m.group(2) or "").strip()
    return names


def needed_libraries(binary):
    out = run(["readelf", "-d", binary], check=True).stdout
    return re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", out)


def owners(soname, arch):
    """Packages of this architecture that ship a library of that name."""
    r = run(["dpkg", "-S", "*/" + soname])
    found = set()
    for line in r.stdout.splitlines():
        pkgs, _, path = line.partition(": ")
        if os.path.basename(path.strip()) != soname:
            continue
        for p in pkgs.split(","):
            name, _, parch = p.strip().partition(":")
            if parch in ("", arch, "all"):
                found.add(name)
    return found


def contents(args):
    problems = []
    deb = the_package(args)
    if not os.path.isfile(deb):
        return ["no package at " + deb]

    listing = run(["dpkg-deb", "-c", deb], check=True).stdout.splitlines()
    files = {}
    for line in listing:
        parts = line.split()
        mode, owner, path = parts[0], parts[1], parts[-1]
        if not mode.startswith("d"):
            files[path] = mode
        if owner != "root/root":
            problems.append("%s is owned by %s, not root/root" % (path, owner))
    if files != EXPECTED_FILES:
        problems.append("files in the package:\n  %s\nexpected:\n  %s" % (
            "\n  ".join("%s %s" % (m, p) for p, m in sorted(files.items())),
            "\n  ".join("%s %s" % (m, p) for p, m in sorted(EXPECTED_FILES.items()))))

    root = os.path.join(args.out_dir, "root")
    man = os.path.join(root, "usr/share/man/man1/zorva.1.gz")
    if os.path.isfile(man):
        with gzip.open(man, "rt", encoding="ascii", errors="replace") as f:
            page = f.read()
        if not re.search(r'^\.TH ZORVA 1 \S+ "%s"' % re.escape(args.title), page, re.M):
            problems.append("the man page's title line does not name %r" % args.title)

    arch = architecture()
    fields = control_fields(deb)
    want = {"Package": "zorva", "Version": args.version + "-1", "Architecture": arch}
    for key, value in want.items():
        if fields.get(key) != value:
            problems.append("%s is %r, expected %r" % (key, fields.get(key), value))
    if "zorva@example.org" not in fields.get("Maintainer", ""):
        problems.append("Maintainer is %r" % fields.get("Maintainer"))
    description = fields.get("Description", "").split("\n")
    if not description[0].strip() or len(description) < 2:
        problems.append("Description needs a summary and a longer text: %r" % fields.get("Description"))

    for key, value in {"Recommends": "nano | editor", "Suggests": "xdg-utils"}.items():
        if fields.get(key) != value:
            problems.append("%s is %r, expected %r" % (key, fields.get(key), value))

    # Compressed as Debian wants: best compression, no name, no time stamp.
    for doc in ("usr/share/man/man1/zorva.1.gz", "usr/share/doc/zorva/changelog.Debian.gz"):
        path = os.path.join(root, doc)
        if os.path.isfile(path):
            with open(path, "rb") as f:
                head = f.read(10)
            if head[3] & 0x08 or head[4:8] != b"\0\0\0\0" or head[8] != 2:
                problems.append("%s is not compressed with gzip -9 -n: header %r" % (doc, head))
    changelog = os.path.join(root, "usr/share/doc/zorva/changelog.Debian.gz")
    if os.path.isfile(changelog):
        with gzip.open(changelog, "rt") as f:
            first = f.readline()
        if not first.startswith("zorva (%s-1) " % args.version):
            problems.append("the change log starts %r, not with version %s-1" % (first, args.version))

    # Every library the binary loads must come with a package named in
    # Depends, and dpkg-shlibdeps gives each a lowest version.
    depends = depends_names(fields.get("Depends", ""))
    binary = os.path.join(root, "usr/bin/zorva")
    if os.path.isfile(binary):
        sections = run(["readelf", "-S", "-W", binary], check=True).stdout
        if re.search(r"\s\.comment\s", sections):
            problems.append("the binary keeps the compiler's .comment section")
        for soname in needed_libraries(binary):
            packages = owners(soname, arch)
            if not packages:
                problems.append("no installed package ships %s" % soname)
            elif not packages & depends.keys():
                problems.append("%s comes with %s, none of them in Depends: %r" % (
                    soname, sorted(packages), fields.get("Depends")))
    if not depends.get("libc6", "").startswith(">="):
        problems.append("Depends has no lowest version of libc6, so dpkg-shlibdeps did not run: %r"
                        % fields.get("Depends"))
    return problems


def unpacked_version(args):
    binary = os.path.join(args.out_dir, "root", "usr", "bin", "zorva")
    if not os.path.isfile(binary):
        return ["no unpacked binary at " + binary]
    problems = []
    for option in ("--version", "-V"):
        try:
            r = run([binary, option], timeout=20)
        except subprocess.TimeoutExpired:
            problems.append("zorva %s did not end within 20 s" % option)
            continue
        if r.returncode != 0 or r.stdout != args.title + "\n":
            problems.append("zorva %s: exit %d, stdout %r, stderr %r; expected exit 0 and %r" % (
                option, r.returncode, r.stdout, r.stderr, args.title + "\n"))
    return problems


def lintian(args):
    deb = the_package(args)
    if not os.path.isfile(deb):
        return ["no package at " + deb]
    r = run(["lintian", "--pedantic", "--display-info", "--display-experimental", "--fail-on",
             "error,warning,info,pedantic,experimental", deb])
    tags = [line for line in r.stdout.splitlines() if re.match(r"[EWIPX]: ", line)]
    problems = ["lintian: " + t for t in tags]
    if r.returncode != 0 and not problems:
        problems.append("lintian failed (exit %d): %s%s" % (r.returncode, r.stdout, r.stderr))
    return problems


def x86_features(path):
    """The x86 feature property of an ELF file's notes, e.g. 'IBT, SHSTK', or ''."""
    out = run(["readelf", "-n", path], check=True).stdout
    m = re.search(r"x86 feature: (.*)", out)
    return m.group(1).strip() if m else ""


def hardening(args):
    binary = os.path.join(args.out_dir, "root", "usr", "bin", "zorva")
    if not os.path.isfile(binary):
        return ["no unpacked binary at " + binary]
    r = run(["hardening-check", binary])
    report = {}
    for line in r.stdout.splitlines()[1:]:
        name, _, verdict = line.strip().partition(": ")
        report[name] = verdict
    problems = []
    for name in ("Position Independent Executable", "Stack protected", "Fortify Source functions",
                 "Read-only relocations", "Immediate binding"):
        if not report.get(name, "").startswith("yes"):
            problems.append("hardening-check: %s: %r" % (name, report.get(name)))

    # hardening-check finds stack clash protection only in the probe loop of
    # a variable-sized allocation; GCC probes large fixed frames page by
    # page, which is looked for here.
    if not report.get("Stack clash protection", "").startswith("yes"):
        disassembly = run(["objdump", "-d", "--no-show-raw-insn", binary], check=True).stdout
        if not re.search(r"sub\s+\$0x1000,%rsp\n\s*[0-9a-f]+:\s+orq\s+\$0x0,\(%rsp\)", disassembly):
            problems.append("no stack clash probes in the binary: %r" % report.get("Stack clash protection"))

    # The linker marks a program for control-flow protection only if every
    # object in it is marked. The C library's start files of this system
    # (Scrt1.o, crti.o, crtn.o) may be unmarked, and then so is every
    # program; what is ours must be marked all the same.
    if not report.get("Control flow integrity", "").startswith("yes"):
        start_files = [run(["g++", "-print-file-name=" + name], check=True).stdout.strip()
                       for name in ("Scrt1.o", "crti.o", "crtn.o")]
        unmarked = [f for f in start_files if "IBT, SHSTK" not in x86_features(f)]
        if not unmarked:
            problems.append("the start files are marked, yet the program is not: %r"
                            % report.get("Control flow integrity"))
        objects = glob.glob(os.path.join(args.build_dir, "CMakeFiles", "*.dir", "**", "*.o"), recursive=True)
        if not objects:
            problems.append("no object files under %s/CMakeFiles" % args.build_dir)
        for obj in objects:
            if "IBT, SHSTK" not in x86_features(obj):
                problems.append("%s is not built with control-flow protection" % obj)
    return problems


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--build-dir", required=True)
    p.add_argument("--out-dir", required=True)
    p.add_argument("--version", required=True)
    p.add_argument("--title", required=True)
    steps = {"build": build, "contents": contents, "unpacked-version": unpacked_version, "lintian": lintian,
             "hardening": hardening}
    p.add_argument("step", choices=sorted(steps))
    args = p.parse_args()
    problems = steps[args.step](args)
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
