"""Power cuts on a real file system: ext4 in a loop-mounted image. The
program stops itself just before its Nth file call (a build that counts
them); the image is copied then, as a power cut would leave the disk, the
program is killed, and the copy is mounted and checked: every file old or
new, and after the next start every entry once. One scenario per run,
named by ZORVA_CUT_SCENARIO (import, ordering, learned, studylist,
removal). Needs root and a loop device; skipped where there is neither."""
import collections
import os
import pty
import random
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from tmuxlib import ZORVA_BIN, record, records_of  # noqa: E402

BUILD = os.environ.get("ZORVA_BUILD") or os.path.join(os.path.dirname(__file__), "..", "..", "build")
STOPPING_BIN = os.path.join(BUILD, "zorva_stopping")
TEMPLATE = b"\r\n\r\nPalabra > Traducci\xf3n#1, Traducci\xf3n#2, Traducci\xf3n#N\r\n"
READY = re.compile(rb"ESC=Salida")
# Cut points per scenario at most, spread evenly over the calls.
MOST_CUTS = 60
F4 = b"\x1bOS"
ESC = b"\x1b"
LEARNER_FILES = ("ZORVA.DAT", "ZVNUEVO.TXT", "ZVLISTA.TXT", "ZVCOPIA.TXT", "ZVLEAME.TXT")
TEMPORARIES = ("ZORVA.TMP", "ZORVA.NEW", "ZVNUEVO.TMP", "ZVLISTA.TMP", "ZVCOPIA.TMP", "ZVLEAME.TMP", "ZORVA.JNL", "ZORVA.$$$")


def run_quiet(*cmd):
    return subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, check=False)


def scenario(name):
    """Files of the folder before, the keys once the program waits for
    them, the file appended to in place (if any) and the learned line."""
    rnd = random.Random(name)
    files = {"ZVLEAME.TXT": b"readme\r\n", "ZVCOPIA.TXT": b"\r\nlearned copy\r\n"}
    appended, learned, keys = None, None, ESC
    if name == "import":
        entries = [(b"o%03d > p%03d" % (k, k), 1 + k % 13) for k in range(40)]
        entries.sort(key=lambda e: e[1])
        files["ZVNUEVO.TXT"] = b"".join(b"  n%03d>  m%03d \r\n" % (k, k) for k in range(300))
        appended = "ZORVA.DAT"
    elif name == "ordering":
        entries = [(b"o%03d > p%03d" % (k, k), rnd.randint(0, 13)) for k in range(600)]
    elif name == "learned":
        entries = [(b"zapato > shoe", 13)]
        keys = b"zapato\r" + ESC
        appended, learned = "ZVCOPIA.TXT", b"zapato > shoe\r\n"
    elif name == "studylist":
        entries = [(b"o%03d > p%03d" % (k, k), k % 13) for k in range(80)]
        entries.sort(key=lambda e: e[1])
        files["ZVLISTA.TXT"] = b"an old list\r\n"
        keys = F4 + ESC
    elif name == "removal":
        entries = [(b"o%03d > p%03d" % (k, k), 14 if k % 4 == 0 else k % 13) for k in range(200)]
        entries.append((b"last > ultimo", 14))
    else:
        raise ValueError(name)
    if "ZVNUEVO.TXT" not in files:
        files["ZVNUEVO.TXT"] = TEMPLATE
    files["ZORVA.DAT"] = record(b"header", 0) + b"".join(record(l, h) for l, h in entries)
    return files, keys, appended, learned


class Run:
    """A program on a pseudo-terminal of its own; its output is drained."""

    def __init__(self, binary, folder, env_extra):
        master, slave = pty.openpty()
        env = {"TERM": "xterm-256color", "LANG": "C.UTF-8", "PATH": "/nonexistent"}
        env.update(env_extra)
        self.proc = subprocess.Popen([binary], cwd=folder, stdin=slave, stdout=slave, stderr=subprocess.PIPE,
                                     env=env, start_new_session=True)
        os.close(slave)
        self.master = master
        self.seen = b""

    def stopped(self):
        pid, status = os.waitpid(self.proc.pid, os.WUNTRACED | os.WNOHANG)
        if pid == 0:
            return False
        if os.WIFSTOPPED(status):
            return True
        self.proc.returncode = os.waitstatus_to_exitcode(status)
        return False

    def pump(self, seconds=0.05):
        r, _, _ = select.select([self.master], [], [], seconds)
        if r:
            try:
                self.seen += os.read(self.master, 65536)
            except OSError:
                pass

    def drive(self, keys, deadline=60):
        """Sends the keys once the program waits for them; 'stopped' when it
        stopped itself, else its exit status."""
        sent = False
        end = time.monotonic() + deadline
        while time.monotonic() < end:
            if self.proc.returncode is not None:
                return self.proc.returncode
            if self.stopped():
                return "stopped"
            if self.proc.returncode is not None:
                return self.proc.returncode
            self.pump()
            if not sent and READY.search(self.seen):
                os.write(self.master, keys)
                sent = True
        return "hung"

    def end(self):
        if self.proc.returncode is None:
            os.kill(self.proc.pid, signal.SIGKILL)
            os.waitpid(self.proc.pid, 0)
            self.proc.returncode = -9
        err = self.proc.stderr.read().decode(errors="replace")
        self.proc.stderr.close()
        os.close(self.master)
        return err


def files_of(folder):
    out = {}
    for name in LEARNER_FILES:
        path = os.path.join(folder, name)
        if os.path.exists(path):
            with open(path, "rb") as f:
                out[name] = f.read()
        else:
            out[name] = None
    return out


def studied(data):
    return collections.Counter((l, h) for l, h in records_of(data or b"")[1:] if h < 14)


def durable_write(folder, files):
    os.makedirs(folder)
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
            f.flush()
            os.fsync(f.fileno())
    for d in (folder, os.path.dirname(folder)):
        fd = os.open(d, os.O_RDONLY | os.O_DIRECTORY)
        os.fsync(fd)
        os.close(fd)


class Ext4PowerCut(unittest.TestCase):
    def setUp(self):
        self.name = os.environ.get("ZORVA_CUT_SCENARIO", "import")
        if os.geteuid() != 0:
            self.skipTest("needs root to mount an ext4 image")
        for tool in ("mkfs.ext4", "mount", "umount", "losetup", "blockdev"):
            if shutil.which(tool) is None:
                self.skipTest("%s is not installed" % tool)
        if not os.path.exists(STOPPING_BIN):
            self.skipTest("no %s" % STOPPING_BIN)
        if run_quiet("losetup", "-f").returncode != 0:
            self.skipTest("no free loop device here (losetup -f failed)")
        base = "/dev/shm" if os.path.isdir("/dev/shm") else None
        self.dir = tempfile.mkdtemp(prefix="zorva-ext4-%s-" % self.name, dir=base)
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.image = os.path.join(self.dir, "disk.img")
        self.mnt = os.path.join(self.dir, "mnt")
        os.makedirs(self.mnt)
        with open(self.image, "wb") as f:
            f.truncate(32 << 20)
        made = run_quiet("mkfs.ext4", "-q", "-F", self.image)
        self.assertEqual(made.returncode, 0, made.stdout)
        # One loop device for the whole run: the disk after a cut comes back
        # under the same device number, as a disk does after a power cut.
        attached = run_quiet("losetup", "--show", "-f", self.image)
        if attached.returncode != 0:
            self.skipTest("no loop device here: %s" % attached.stdout.decode(errors="replace").strip())
        self.loop = attached.stdout.decode().strip()
        self.addCleanup(run_quiet, "losetup", "-d", self.loop)
        mounted = run_quiet("mount", self.loop, self.mnt)
        if mounted.returncode != 0:
            self.skipTest("cannot mount a loop image here: %s" % mounted.stdout.decode(errors="replace").strip())
        self.addCleanup(run_quiet, "umount", self.mnt)
        self.serial = 0

    def power_back(self, image):
        """The disk comes back as `image` holds it, under the same loop
        device (so the same device number), and is mounted again. The loop
        device is never let go, so no other test can take it meanwhile."""
        self.assertEqual(run_quiet("umount", self.mnt).returncode, 0)
        shutil.copyfile(image, self.image)
        # What the device read before the cut must not be read again.
        self.assertEqual(run_quiet("blockdev", "--flushbufs", self.loop).returncode, 0)
        mounted = run_quiet("mount", self.loop, self.mnt)
        self.assertEqual(mounted.returncode, 0, mounted.stdout)

    def folder(self):
        self.serial += 1
        return os.path.join(self.mnt, "run%d" % self.serial)

    def next_start(self, folder):
        """The plain program's next start there, until it asks, then Esc."""
        run = Run(ZORVA_BIN, folder, {})
        status = run.drive(ESC)
        err = run.end()
        self.assertEqual(status, 0, "next start: %s %s" % (status, err))

    def check_recovered(self, folder, old, new, appended, learned):
        now = files_of(folder)
        for name in LEARNER_FILES:
            if name == appended:
                continue
            if name == "ZORVA.DAT" and now[name] is not None:
                # Whole records; the header is rewritten at every start and
                # one run may replace the file more than once (removal, then
                # ordering), so the entries count, not the bytes.
                self.assertEqual(len(now[name]) % 257, 0, "a torn ZORVA.DAT")
                self.assertIn(studied(now[name]), (studied(old[name]), studied(new[name])), "entries neither old nor new")
            else:
                self.assertIn(now[name], (old[name], new[name]), "%s is neither old nor new" % name)
        self.next_start(folder)
        left = [n for n in TEMPORARIES if os.path.lexists(os.path.join(folder, n))]
        self.assertEqual(left, [])
        after = files_of(folder)
        got = studied(after["ZORVA.DAT"])
        ok = [studied(old["ZORVA.DAT"]), studied(new["ZORVA.DAT"])]
        if old["ZVNUEVO.TXT"] != TEMPLATE:
            ok[0] = ok[0] + collections.Counter(
                (b"n%03d > m%03d" % (k, k), 0) for k in range(300))
        self.assertIn(got, ok, "entries lost or twice")
        if learned:
            times = (after["ZVCOPIA.TXT"] or b"").count(learned)
            self.assertLessEqual(times, 1, "the learned line twice")
            if learned.rstrip(b"\r\n") not in [l for l, _ in records_of(after["ZORVA.DAT"] or b"")]:
                self.assertEqual(times, 1, "learned, and not in the copy")

    def test_cut_at_each_file_call(self):
        files, keys, appended, learned = scenario(self.name)
        # The undisturbed run: how many calls, and the files after it.
        folder = self.folder()
        durable_write(folder, files)
        old = files_of(folder)
        calls_file = os.path.join(self.dir, "calls")
        run = Run(STOPPING_BIN, folder, {"ZORVA_CALLS_FILE": calls_file})
        status = run.drive(keys)
        err = run.end()
        self.assertEqual(status, 0, err)
        with open(calls_file) as f:
            calls = int(f.read())
        new = files_of(folder)
        self.assertNotEqual(old, new, "the scenario changed nothing")
        points = sorted({1 + (k * (calls - 1)) // max(1, MOST_CUTS - 1) for k in range(min(calls, MOST_CUTS))})
        cut_image = os.path.join(self.dir, "cut.img")
        started = time.monotonic()
        for n in points:
            with self.subTest(cut_at=n, calls=calls):
                folder = self.folder()
                durable_write(folder, files)
                run = Run(STOPPING_BIN, folder, {"ZORVA_STOP_AT_CALL": str(n)})
                status = run.drive(keys)
                if status == "stopped":
                    shutil.copyfile(self.image, cut_image)
                err = run.end()
                self.assertEqual(status, "stopped", "call %d of %d: %s" % (n, calls, err))
                # The disk goes on from the cut, as after a power cut.
                self.power_back(cut_image)
                os.remove(cut_image)
                self.check_recovered(folder, old, new, appended, learned)
        print("\n%s: %d cut points of %d calls, %.1f s" % (self.name, len(points), calls, time.monotonic() - started),
              file=sys.stderr)


if __name__ == "__main__":
    unittest.main()
