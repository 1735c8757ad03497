"""A learned entry's line in ZVCOPIA.TXT goes in whole or not at all, also
when the disk fills up in the middle of it."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from tmuxlib import E2ETestCase, record, records_of  # noqa: E402

LIMIT_BLOCKS = 8  # bash's ulimit -f counts blocks of 1024 bytes


class LearnedCopyOnAFullDisk(E2ETestCase):
    def test_line_that_does_not_fit_leaves_the_file_as_it_was(self):
        with open(self.path("ZORVA.DAT"), "wb") as f:
            f.write(record(b"header", 0) + record(b"a > b", 13))
        open(self.path("ZVLEAME.TXT"), "wb").close()
        # Three bytes short of the limit: "a > b" and its line end take seven.
        copy = b"\r\n" + b"=" * 34 + b"\r\n"
        copy += b"x" * (LIMIT_BLOCKS * 1024 - 3 - len(copy))
        with open(self.path("ZVCOPIA.TXT"), "wb") as f:
            f.write(copy)

        s = self.start_plain(shell_prefix="ulimit -f %d;" % LIMIT_BLOCKS)
        s.wait_row(11, "b ?")  # hits 13 is odd: asked the other way round
        s.type("a")
        s.keys("Enter")
        self.assertEqual(s.exit_status(), 101)
        lines = s.stderr().splitlines()
        self.assertEqual(len(lines), 1, lines)
        self.assertRegex(lines[0], r"^Runtime error 101 at .+\.$")
        self.assertEqual(self.read_bytes("ZVCOPIA.TXT"), copy, "a torn line was left")
        self.assertEqual(records_of(self.read_bytes("ZORVA.DAT"))[1], (b"a > b", 13))
        self.assertFalse(os.path.exists(self.path("ZVCOPIA.TMP")))
        s.close()
        self.sessions.remove(s)

        # With room again the same answer appends one whole line.
        s = self.start_plain()
        s.wait_row(11, "b ?")
        s.type("a")
        s.keys("Enter")
        s.wait_text("Por favor ingrese un nuevo vocabulario")  # every entry learned
        self.assertEqual(self.read_bytes("ZVCOPIA.TXT"), copy + b"a > b\r\n")
        s.keys("Escape")
        self.assertEqual(s.exit_status(), 0, s.stderr())


if __name__ == "__main__":
    unittest.main()
