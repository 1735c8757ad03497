"""ZORVA.DAT through the built binary: bytes at its end that make no whole
record, and a run whose standard error is closed."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from tmuxlib import E2ETestCase, ZORVA_BIN, record, records_of  # noqa: E402

# 117 bytes of a record cut short: "e > f" with no hit count and a short tail.
FRAGMENT = record(b"e > f", 7)[:117]


class RecordFile(E2ETestCase):
    def setUp(self):
        super().setUp()
        # Not a first run: no welcome screen, a learned-copy file in place.
        for name in ("ZVLEAME.TXT", "ZVCOPIA.TXT"):
            with open(self.path(name), "wb") as f:
                f.write(b"\r\n")

    def write_dat(self, data):
        with open(self.path("ZORVA.DAT"), "wb") as f:
            f.write(data)

    def answer(self, s, question, answer):
        s.wait_row(11, question)
        s.type(answer)
        s.keys("Enter")

    def test_fragment_behind_a_learned_last_record_is_dropped_at_start(self):
        # The removal runs at start (the last whole record is learned) and
        # rebuilds the file from whole records.
        self.write_dat(record(b"old header", 0) + record(b"a > b", 3) + record(b"c > d", 14) + FRAGMENT)
        s = self.start_plain()
        # Hits 3 is odd: asked the other way round.
        self.answer(s, "b ?", "a")
        # The pass ends at the end of the last whole record and a new one begins.
        s.wait_row(11, "a ?")
        s.keys("Escape")
        self.assertEqual(s.exit_status(), 0, s.stderr())
        data = self.read_bytes("ZORVA.DAT")
        self.assertEqual(len(data), 2 * 257)
        self.assertEqual(records_of(data)[1], (b"a > b", 4))

    def test_fragment_is_never_read_and_kept_until_the_removal(self):
        self.write_dat(record(b"old header", 0) + record(b"a > b", 3) + record(b"c > d", 13) + FRAGMENT)
        s = self.start_plain()
        self.answer(s, "b ?", "a")
        # 13 -> 14: learned, copied, and the end of the whole records ends
        # the pass instead of a read into the fragment.
        self.answer(s, "d ?", "c")
        s.wait_row(11, "a ?")
        data = self.read_bytes("ZORVA.DAT")
        self.assertEqual(len(data), 3 * 257 + len(FRAGMENT))
        self.assertEqual(data[3 * 257:], FRAGMENT, "the ordering keeps the fragment where it was")
        self.assertEqual([h for _, h in records_of(data)[1:]], [4, 14])
        self.assertTrue(self.read_bytes("ZVCOPIA.TXT").endswith(b"\r\nc > d\r\n"))
        # The study list runs to the end of the whole records as well.
        s.keys("F4")
        s.wait_for(lambda rows: os.path.exists(self.path("ZVLISTA.TXT")), what="the study list")
        s.wait_row(11, "a ?")
        self.assertEqual(self.read_bytes("ZVLISTA.TXT").split(b"\r\n")[8:], [b"a > b", b""])
        s.keys("Escape")
        self.assertEqual(s.exit_status(), 0, s.stderr())
        s.close()
        # The next start removes the learned entry and the fragment with it.
        s = self.start_plain()
        s.wait_row(11, "a ?")
        data = self.read_bytes("ZORVA.DAT")
        self.assertEqual(len(data), 2 * 257)
        self.assertEqual(records_of(data)[1], (b"a > b", 4))
        s.keys("Escape")
        self.assertEqual(s.exit_status(), 0, s.stderr())


class ClosedStandardError(E2ETestCase):
    """A program started with standard error closed: a data file that took
    descriptor 2 would receive the run-time error report."""

    VOCABULARY = record(b"an old header", 9) + record(b"a > b", 2) + record(b"c > d", 5)

    def run_once(self, broken, close_stderr):
        for name in ("ZVLEAME.TXT", "ZVCOPIA.TXT"):
            p = self.path(name)
            if os.path.isdir(p):
                os.rmdir(p)
            elif os.path.exists(p):
                os.remove(p)
        for name in ("ZVLEAME.TXT", "ZVCOPIA.TXT"):
            if name == broken:
                os.mkdir(self.path(name))
            else:
                with open(self.path(name), "wb") as f:
                    f.write(b"\r\n")
        with open(self.path("ZORVA.DAT"), "wb") as f:
            f.write(self.VOCABULARY)
        argv = ["/bin/bash", "-c", 'exec "$0" 2>&-' if close_stderr else 'exec "$0"', ZORVA_BIN]
        s = self.start_plain(argv=argv)
        status = s.exit_status()
        err = s.stderr()
        s.close()
        self.sessions.remove(s)
        return status, err, self.read_bytes("ZORVA.DAT")

    def test_error_report_never_lands_in_a_data_file(self):
        # A run-time error provoked after ZORVA.DAT is open.
        for broken in ("ZVCOPIA.TXT", "ZVLEAME.TXT"):
            with self.subTest(directory=broken):
                status, err, expected = self.run_once(broken, close_stderr=False)
                self.assertEqual(status, 5)
                self.assertRegex(err, r"^Runtime error 5 at .+\.\n$")
                status, err, data = self.run_once(broken, close_stderr=True)
                self.assertEqual(status, 5)
                self.assertEqual(err, "", "standard error was not closed for the program")
                # The header rewrite of the start and nothing else.
                self.assertEqual(data, expected)
                header, hits = records_of(data)[0]
                self.assertEqual(hits, 0)
                self.assertNotEqual(header, b"an old header")
                self.assertEqual(data[257:], self.VOCABULARY[257:])
                for name in os.listdir(self.dir):
                    if os.path.isfile(self.path(name)):
                        self.assertNotIn(b"Runtime error", self.read_bytes(name), name)


if __name__ == "__main__":
    unittest.main()
