"""An import of new vocabulary is all or nothing: the built binary killed at
random moments of a start that imports 10,000 lines, and after each kill
the next start leaves every typed line in ZORVA.DAT exactly once."""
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

TEMPLATE = b"\r\n\r\nPalabra > Traducci\xf3n#1, Traducci\xf3n#2, Traducci\xf3n#N\r\n"
KILLS = 120
TYPED = 10000
# Original entries have 1 to 13 hits and imported ones 0, so the first
# question of a start that has imported is always an imported word.
FIRST_QUESTION = re.compile(rb"w\d{5}")


class Run:
    """The binary on a pseudo-terminal of its own; its output is drained."""

    def __init__(self, folder):
        master, slave = pty.openpty()
        env = {"TERM": "xterm-256color", "LANG": "C.UTF-8", "PATH": "/nonexistent"}
        self.proc = subprocess.Popen([ZORVA_BIN], cwd=folder, stdin=slave, stdout=slave, stderr=subprocess.PIPE,
                                     env=env, start_new_session=True)
        os.close(slave)
        self.master = master
        self.seen = b""

    def pump(self, until, stop=None):
        """Reads what the program shows until `until` (a monotonic time) or
        until `stop` matches; True when it matched."""
        while True:
            if stop is not None and stop.search(self.seen):
                return True
            left = until - time.monotonic()
            if left <= 0:
                return False
            r, _, _ = select.select([self.master], [], [], min(left, 0.05))
            if r:
                try:
                    self.seen += os.read(self.master, 65536)
                except OSError:
                    return stop is not None and bool(stop.search(self.seen))

    def finish(self, timeout=60):
        # A deadline, not a measure: a loaded machine may be slow to end it.
        deadline = time.monotonic() + timeout
        while self.proc.poll() is None and time.monotonic() < deadline:
            self.pump(time.monotonic() + 0.05)
        if self.proc.poll() is None:
            self.proc.kill()
        status = self.proc.wait()
        err = self.proc.stderr.read().decode(errors="replace")
        self.proc.stderr.close()
        os.close(self.master)
        return status, err


class ImportKilled(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="zorva-e2e-import-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        rnd = random.Random(5)
        self.original = {b"o%05d > p%05d" % (k, k): rnd.randint(1, 13) for k in range(300)}
        self.typed = [b"w%05d > x%05d" % (k, k) for k in range(TYPED)]
        self.dat = record(b"header", 0) + b"".join(record(line, h) for line, h in self.original.items())
        # Lines as a learner types them: blanks around the sides, one heading.
        self.new = b"my new words\r\n" + b"".join(
            b"  " + line.replace(b" > ", b">  ") + b" \r\n" for line in self.typed)
        self.expected = collections.Counter(self.original.items())
        self.expected.update((line, 0) for line in self.typed)

    def path(self, name):
        return os.path.join(self.dir, name)

    def fresh_folder(self):
        for name in os.listdir(self.dir):
            os.remove(self.path(name))
        for name, data in (("ZORVA.DAT", self.dat), ("ZVNUEVO.TXT", self.new),
                           ("ZVLEAME.TXT", b"\r\n"), ("ZVCOPIA.TXT", b"\r\n")):
            with open(self.path(name), "wb") as f:
                f.write(data)

    def start_to_first_question(self):
        """A start until its first question, then Esc; its length in seconds."""
        t0 = time.monotonic()
        run = Run(self.dir)
        reached = run.pump(t0 + 20, FIRST_QUESTION)
        length = time.monotonic() - t0
        if reached:
            os.write(run.master, b"\x1b")
        status, err = run.finish()
        self.assertTrue(reached, "no first question; status %d, %r" % (status, err))
        self.assertEqual(status, 0, err)
        return length

    def assertImportedOnce(self):
        with open(self.path("ZORVA.DAT"), "rb") as f:
            data = f.read()
        self.assertEqual(len(data) % 257, 0)
        got = collections.Counter(records_of(data)[1:])
        if got != self.expected:
            twice = sum(n - 1 for n in got.values() if n > 1)
            lost = sum(1 for k in self.expected if k not in got)
            self.fail("%d entries more than once, %d lost, %d in all (expected %d)" % (
                twice, lost, sum(got.values()), sum(self.expected.values())))
        with open(self.path("ZVNUEVO.TXT"), "rb") as f:
            self.assertEqual(f.read(), TEMPLATE)
        left = [n for n in os.listdir(self.dir) if n.endswith(".TMP") or n in ("ZORVA.JNL", "ZORVA.$$$")]
        self.assertEqual(left, [])

    def test_killed_at_random_moments_each_line_is_imported_once(self):
        # How long an undisturbed start takes, to spread the kills over it.
        lengths = []
        for _ in range(5):
            self.fresh_folder()
            lengths.append(self.start_to_first_question())
            self.assertImportedOnce()
        print("undisturbed starts: %s ms" % [round(x * 1000) for x in lengths], file=sys.stderr)
        # Flushes make a few starts far slower than the rest.
        span = sorted(lengths)[len(lengths) // 2]
        rnd = random.Random(1234)
        in_progress = 0
        for trial in range(KILLS):
            self.fresh_folder()
            delay = rnd.uniform(0, span)
            run = Run(self.dir)
            run.pump(time.monotonic() + delay)
            os.kill(run.proc.pid, signal.SIGKILL)
            status, _ = run.finish()
            self.assertEqual(status, -signal.SIGKILL, "trial %d: the program ended before the kill" % trial)
            if os.path.exists(self.path("ZORVA.JNL")):
                in_progress += 1
            with self.subTest(trial=trial, delay_ms=round(delay * 1000, 1)):
                self.start_to_first_question()
                self.assertImportedOnce()
        print("\n%d kills over %.0f ms starts, %d of them while the import was in progress"
              % (KILLS, span * 1000, in_progress), file=sys.stderr)
        self.assertGreater(in_progress, 0, "no kill landed in the import")


if __name__ == "__main__":
    unittest.main()
