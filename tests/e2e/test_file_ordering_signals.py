"""An ordering asked to end by SIGTERM or SIGHUP at a random moment: the
built binary ends by that signal, the replacement it was writing is
discarded whole (no ZORVA.ORD of the size of the vocabulary is left), and
ZORVA.DAT holds every entry once with its hits."""
import collections
import os
import random
import re
import shutil
import signal
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from test_file_import_kills import Run  # noqa: E402
from tmuxlib import record, records_of  # noqa: E402

ENTRIES = 200000
TRIALS = 30
QUESTION = re.compile(rb"o\d{6} \?|p\d{6} \?")


class OrderingSignalled(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="zorva-e2e-order-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        rnd = random.Random(11)
        self.entries = [(b"o%06d > p%06d" % (k, k), rnd.randint(0, 13)) for k in range(ENTRIES)]
        self.dat = record(b"header", 0) + b"".join(record(line, h) for line, h in self.entries)
        self.expected = collections.Counter(self.entries)

    def path(self, name):
        return os.path.join(self.dir, name)

    def fresh_folder(self):
        for name in os.listdir(self.dir):
            os.remove(self.path(name))
        for name, data in (("ZORVA.DAT", self.dat), ("ZVLEAME.TXT", b"\r\n"), ("ZVCOPIA.TXT", b"\r\n")):
            with open(self.path(name), "wb") as f:
                f.write(data)

    def assertEveryEntryOnce(self):
        with open(self.path("ZORVA.DAT"), "rb") as f:
            data = f.read()
        self.assertEqual(len(data) % 257, 0)
        self.assertEqual(collections.Counter(records_of(data)[1:]), self.expected)
        self.assertFalse(os.path.exists(self.path("ZORVA.ORD")), "the replacement was left behind")

    def test_ended_at_random_moments_the_replacement_is_discarded(self):
        # How long a start to the first question takes, the ordering in it.
        lengths = []
        for _ in range(3):
            self.fresh_folder()
            t0 = time.monotonic()
            run = Run(self.dir)
            self.assertTrue(run.pump(t0 + 30, QUESTION), "no first question")
            lengths.append(time.monotonic() - t0)
            os.write(run.master, b"\x1b")
            run.finish()
        span = sorted(lengths)[1]
        rnd = random.Random(77)
        ended_by_signal = 0
        for trial in range(TRIALS):
            self.fresh_folder()
            sig = (signal.SIGTERM, signal.SIGHUP)[trial % 2]
            delay = rnd.uniform(0, span)
            run = Run(self.dir)
            run.pump(time.monotonic() + delay)
            os.kill(run.proc.pid, sig)
            status, err = run.finish()
            with self.subTest(trial=trial, signal=sig.name, delay_ms=round(delay * 1000, 1)):
                # Ended by the signal, as if it had not been caught; a start
                # that got to its question first waits there and ends the same.
                self.assertEqual(status, -sig, err)
                self.assertEveryEntryOnce()
                ended_by_signal += 1
        print("\n%d signals over %.0f ms starts" % (ended_by_signal, span * 1000), file=sys.stderr)


if __name__ == "__main__":
    unittest.main()
