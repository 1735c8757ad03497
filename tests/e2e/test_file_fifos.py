"""A learner's file that is a FIFO is never opened for blocking I/O: the
program ends with a run-time error (or, for ZORVA.DAT, the write-protection
refusal) instead of hanging."""
import os
import stat
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from tmuxlib import E2ETestCase, record, records_of, snapshot  # noqa: E402

BLUE, YELLOW = 1, 14
NOTICE = "La unidad está protegida contra escritura - no es posible continuar"

# The FIFO's name; None, or the question on row 11 at which the FIFO takes
# the place of a regular file (if so) and the keys that make the program use
# it; the exit status. Without a question the start uses it.
CASES = [
    ("ZVNUEVO.TXT", None, 5),
    ("ZVCOPIA.TXT", None, 5),
    ("ZVLEAME.TXT", None, 5),
    ("ZVLISTA.TXT", ("b ?", False, ["F4"]), 5),
    # Made a FIFO while the program runs: the learned entry's line.
    ("ZVCOPIA.TXT", ("b ?", True, ["a", "Enter"]), 5),
    ("ZORVA.DAT", None, 0),
]


class Fifos(E2ETestCase):
    def test_a_fifo_ends_the_program_instead_of_hanging_it(self):
        for fifo, trigger, status in CASES:
            with self.subTest(fifo=fifo, while_running=bool(trigger and trigger[1])):
                for name in os.listdir(self.dir):
                    os.remove(self.path(name))
                # Hits 13 is odd: "b ?" is asked, and "a" makes the entry learned.
                files = {"ZORVA.DAT": record(b"header", 0) + record(b"a > b", 13),
                         "ZVLEAME.TXT": b"\r\n", "ZVCOPIA.TXT": b"\r\n"}
                if not (trigger and trigger[1]):
                    files.pop(fifo, None)
                    os.mkfifo(self.path(fifo))
                for name, data in files.items():
                    with open(self.path(name), "wb") as f:
                        f.write(data)
                before = snapshot(self.dir)
                s = self.start_plain()
                try:
                    if trigger:
                        question, swap, keys = trigger
                        s.wait_row(11, question)
                        if swap:
                            os.remove(self.path(fifo))
                            os.mkfifo(self.path(fifo))
                        for k in keys:
                            if len(k) == 1:
                                s.type(k)
                            else:
                                s.keys(k)
                    if status == 0:
                        rows = s.wait_text(NOTICE)
                        self.assertText(rows, 8, 11, NOTICE, fg=YELLOW, bg=BLUE)
                        self.assertText(rows, 36, 2, "Zorva 1.03")
                        s.keys("Enter")
                    self.assertEqual(s.exit_status(), status, s.stderr())
                    if status == 0:
                        self.assertEqual(s.stderr(), "")
                        # Files only: the folder itself may have been proved
                        # writable by a probe that leaves nothing behind.
                        self.assertEqual(snapshot(self.dir)[0], before[0], "a file changed before the refusal")
                    else:
                        self.assertRegex(s.stderr(), r"^Runtime error 5 at .*%s\.\n$" % fifo.replace(".", r"\."))
                    state = s.terminal_state()
                    self.assertFalse(state["alternate"])
                    self.assertFalse(state["mouse"])
                finally:
                    s.kill_program()
                    s.close()
                    self.sessions.remove(s)
                self.assertTrue(stat.S_ISFIFO(os.lstat(self.path(fifo)).st_mode), "the FIFO was replaced")
                if fifo != "ZORVA.DAT":
                    self.assertEqual(records_of(self.read_bytes("ZORVA.DAT"))[1], (b"a > b", 13))
                left = [f for f in os.listdir(self.dir) if f.endswith(".TMP") or f in ("ZORVA.$$$", "ZORVA.JNL")]
                self.assertEqual(left, [])


if __name__ == "__main__":
    unittest.main()
