"""The drill in the built binary, as a learner sees it in a terminal."""
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from tmuxlib import E2ETestCase  # noqa: E402

BLUE, CYAN, LIGHT_GREEN, LIGHT_RED, YELLOW = 1, 3, 10, 12, 14


class DrillEndToEnd(E2ETestCase):
    def start_plain(self):
        # No editor or browser can be found: children are passed over.
        empty = self.path(".no-programs")
        os.makedirs(empty, exist_ok=True)
        return self.start(env={"PATH": empty, "VISUAL": None, "EDITOR": None, "BROWSER": None})

    def hits(self, record):
        return self.read_bytes("ZORVA.DAT")[257 * record + 256]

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
