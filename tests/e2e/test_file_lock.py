"""One program per vocabulary: a second Zorva started on a vocabulary that
another one is using says so and touches nothing."""
import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from tmuxlib import E2ETestCase, record, snapshot  # noqa: E402


class TwoPrograms(E2ETestCase):
    def setUp(self):
        super().setUp()
        # The last entry is learned and ZVNUEVO.TXT holds a line: the first
        # program replaces ZORVA.DAT at its start (the removal, the ordering)
        # before the second one comes.
        with open(self.path("ZORVA.DAT"), "wb") as f:
            f.write(record(b"header", 0) + record(b"a > b", 2) + record(b"c > d", 0) + record(b"e > f", 14))
        with open(self.path("ZVNUEVO.TXT"), "wb") as f:
            f.write(b"g > h\r\n")
        for name in ("ZVLEAME.TXT", "ZVCOPIA.TXT"):
            with open(self.path(name), "wb") as f:
                f.write(b"\r\n")
        self.first = self.start_plain()
        self.first.wait_row(11, "c ?")

    def assertRefused(self, folder):
        before = [snapshot(self.dir), snapshot(folder)]
        second = self.start_plain(folder=folder)
        self.assertEqual(second.exit_status(timeout=5), 1)
        self.assertEqual(second.stderr(),
                         "zorva: ZORVA.DAT is in use by another Zorva (process %d).\n" % self.first.pid())
        self.assertEqual([snapshot(self.dir), snapshot(folder)], before, "the second program touched a file")

    def assertFirstGoesOn(self, folder):
        # The first program has lost nothing and still works.
        self.first.type("d")
        self.first.keys("Enter")
        self.first.wait_row(11, "g ?")
        self.first.keys("Escape")
        self.assertEqual(self.first.exit_status(), 0)
        # Once it has ended, a new start works.
        s = self.start_plain(folder=folder)
        s.wait_row(11, "g ?")
        s.keys("Escape")
        self.assertEqual(s.exit_status(), 0, s.stderr())

    def test_second_program_in_the_same_folder(self):
        self.assertRefused(self.dir)
        self.assertFirstGoesOn(self.dir)

    def test_second_program_whose_vocabulary_links_to_the_first_ones(self):
        other = tempfile.mkdtemp(prefix="zorva-e2e-other-")
        self.addCleanup(shutil.rmtree, other, True)
        os.symlink(self.path("ZORVA.DAT"), os.path.join(other, "ZORVA.DAT"))
        for name in ("ZVLEAME.TXT", "ZVCOPIA.TXT"):
            with open(os.path.join(other, name), "wb") as f:
                f.write(b"\r\n")
        self.assertRefused(other)
        self.assertFirstGoesOn(other)


if __name__ == "__main__":
    unittest.main()
