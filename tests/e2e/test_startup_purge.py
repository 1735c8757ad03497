"""The built binary drops learned entries at start-up, replacing ZORVA.DAT as
a whole, so that a kill at any moment leaves every entry there once."""
import os
import random
import signal
import struct
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from tmuxlib import E2ETestCase  # noqa: E402


def record(line, hits):
    return struct.pack("B", len(line)) + line + bytes(255 - len(line)) + struct.pack("B", hits)


def records_of(data):
    return [(data[k + 1:k + 1 + data[k]], data[k + 256]) for k in range(0, len(data) - 256, 257)]


class StartupPurge(E2ETestCase):
    def write_vocabulary(self, entries, rnd):
        """entries learned entries in about one of five, the last one learned."""
        hits = {}
        out = [record(b"an old header", 0)]
        for k in range(entries):
            line = b"entry %d > entrada %d" % (k, k)
            h = rnd.choice([14, 15, 200]) if rnd.random() < 0.2 or k == entries - 1 else rnd.randrange(14)
            hits[line] = h
            out.append(record(line, h))
        with open(self.path("ZORVA.DAT"), "wb") as f:
            f.write(b"".join(out))
        # Not a first run: no welcome screen.
        with open(self.path("ZVLEAME.TXT"), "wb") as f:
            f.write(b"readme\r\n")
        return hits

    def assertEveryEntryOnce(self, hits, purged):
        data = self.read_bytes("ZORVA.DAT")
        self.assertEqual(len(data) % 257, 0)
        recs = records_of(data)
        self.assertNotIn(recs[0][0], hits, "an entry took the header's place")
        seen = {}
        for line, h in recs[1:]:
            self.assertIn(line, hits)
            self.assertEqual(h, hits[line], line)
            seen[line] = seen.get(line, 0) + 1
            self.assertEqual(seen[line], 1, b"twice: " + line)
        for line, h in hits.items():
            if h < 14:
                self.assertIn(line, seen, b"missing: " + line)
            elif purged:
                self.assertNotIn(line, seen, b"still there: " + line)

    def purged(self, hits):
        recs = records_of(self.read_bytes("ZORVA.DAT"))
        return len(recs) == 1 + sum(1 for h in hits.values() if h < 14)

    def test_learned_entries_are_gone_before_the_first_screen(self):
        hits = self.write_vocabulary(50, random.Random(3))
        with open(self.path("victim"), "wb") as f:
            f.write(b"not to be touched")
        os.symlink("victim", self.path("ZORVA.PUR"))
        s = self.start()
        s.wait_for(lambda rows: self.purged(hits), what="the learned entries to be removed")
        s.wait_text("Zorva 1.03")
        self.assertEveryEntryOnce(hits, purged=True)
        header = records_of(self.read_bytes("ZORVA.DAT"))[0]
        self.assertNotEqual(header[0], b"an old header")
        self.assertEqual(header[1], 0)
        with open(self.path("victim"), "rb") as f:
            self.assertEqual(f.read(), b"not to be touched")
        self.assertFalse(os.path.lexists(self.path("ZORVA.PUR")))
        s.keys("Escape")
        self.assertEqual(s.exit_status(), 0)

    def test_killed_during_the_removal_loses_nothing(self):
        rnd = random.Random(11)
        for trial in range(4):
            with self.subTest(trial=trial):
                hits = self.write_vocabulary(200000, rnd)
                s = self.start()
                pid = s.pid()
                time.sleep(rnd.uniform(0, 0.3))
                os.kill(pid, signal.SIGKILL)
                self.assertEqual(s.exit_status(), 128 + signal.SIGKILL)
                s.close()
                self.assertEveryEntryOnce(hits, purged=False)
                # The next start finishes the job.
                s = self.start()
                s.wait_for(lambda rows: self.purged(hits), timeout=60, what="the learned entries to be removed")
                self.assertEveryEntryOnce(hits, purged=True)
                self.assertFalse(os.path.lexists(self.path("ZORVA.PUR")))
                s.keys("Escape")
                self.assertEqual(s.exit_status(), 0)
                s.close()


if __name__ == "__main__":
    unittest.main()
