"""The drill in the built binary, as a learner sees it in a terminal."""
import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from tmuxlib import ZORVA_BIN, E2ETestCase, record, records_of  # noqa: E402

BLUE, CYAN, LIGHT_GREEN, LIGHT_RED, YELLOW = 1, 3, 10, 12, 14


class DrillEndToEnd(E2ETestCase):
    def start_plain(self):
        # No editor or browser can be found: children are passed over.
        empty = self.path(".no-programs")
        os.makedirs(empty, exist_ok=True)
        return self.start(env={"PATH": empty, "VISUAL": None, "EDITOR": None, "BROWSER": None})

    def hits(self, record):
        return self.read_bytes("ZORVA.DAT")[257 * record + 256]

    def test_a_no_break_space_and_a_tab_are_blanks_a_learner_types(self):
        """From ZVNUEVO.TXT in Windows-1252 and from a UTF-8 deck: the text
        pasted from the web is answered with the space bar."""
        with open(self.path("ZORVA.DAT"), "wb") as f:
            f.write(record(b"header", 0))
        for name in ("ZVLEAME.TXT", "ZVCOPIA.TXT"):
            open(self.path(name), "wb").close()
        with open(self.path("deck.tsv"), "wb") as f:
            f.write("perro\u00a0grande\tbig\u00a0dog\n".encode())
        r = subprocess.run([ZORVA_BIN, "--import", "deck.tsv"], cwd=self.dir, stdin=subprocess.DEVNULL,
                           capture_output=True, timeout=60)
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(self.path("ZVNUEVO.TXT"), "wb") as f:
            f.write(b"casa\xa0blanca\t>\twhite\xa0house\r\n")
        s = self.start_plain()
        answers = {"perro grande": "big dog", "casa blanca": "white house"}
        def question(rows):
            text = "".join(c.ch for c in rows[10])[1:]
            return next((q for q in answers if text.startswith(q + " ?")), None)

        for _ in answers:
            asked = question(s.wait_for(lambda rows: question(rows) is not None, what="a question"))
            s.type(answers[asked])
            s.keys("Enter")
            line = "%s > %s" % (asked, answers[asked])
            rows = s.wait_text(line)
            self.assertText(rows, 2, 9, line, fg=LIGHT_GREEN)
        self.assertEqual(sorted(records_of(self.read_bytes("ZORVA.DAT"))[1:]),
                         [(b"casa blanca > white house", 1), (b"perro grande > big dog", 1)])
        s.keys("Escape")
        self.assertEqual(s.exit_status(), 0)

    def test_first_run_answer_right_and_wrong_then_quit(self):
        s = self.start_plain()
        s.wait_text("ATENCION")  # the welcome screen of a first run
        s.keys("Enter")
        rows = s.wait_text("Black ?")
        self.assertText(rows, 2, 11, "Black ?", fg=YELLOW, bg=BLUE)
        self.assertEqual(sorted(f for f in os.listdir(self.dir) if not f.startswith(".")),
                         ["ZORVA.DAT", "ZVCOPIA.TXT", "ZVDIARIO.TXT", "ZVLEAME.TXT", "ZVNUEVO.TXT"])
        s.type("negro")
        s.keys("Enter")
        rows = s.wait_text("Blue ?")
        self.assertText(rows, 2, 9, "Black > Negro", fg=LIGHT_GREEN, bg=BLUE)
        self.assertEqual(self.hits(1), 1)
        s.type("rojo")
        s.keys("Enter")
        rows = s.wait_text("rojo")
        self.assertText(rows, 2, 16, "rojo", fg=CYAN, bg=BLUE)
        self.assertText(rows, 2, 11, "Blue ?", fg=YELLOW)
        s.type("verde")
        s.keys("Enter")
        s.type("gris")
        s.keys("Enter")
        rows = s.wait_text("Brown ?")
        self.assertText(rows, 2, 9, "Blue > Azul", fg=LIGHT_RED)
        self.assertText(rows, 2, 14, "rojo", fg=CYAN)
        self.assertText(rows, 2, 15, "verde", fg=CYAN)
        self.assertText(rows, 2, 16, "gris", fg=CYAN)
        before = self.read_bytes("ZORVA.DAT")
        s.keys("Escape")
        self.assertEqual(s.exit_status(timeout=5), 0)
        self.assertEqual(self.read_bytes("ZORVA.DAT"), before)
        self.assertEqual(self.hits(2), 0)


if __name__ == "__main__":
    unittest.main()
