"""The drill's commands in the built binary: F1 and F4 open Notepad, F2
imports, the web label opens the browser, each with the question coming back."""
import os
import shutil
import struct
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from tmuxlib import E2ETestCase  # noqa: E402

YELLOW, WHITE, GREEN = 14, 15, 2

# Appends one line per call: the program's name, its arguments and its cwd.
FAKE = r"""#!/bin/sh
{ printf '%s' "$(basename "$0")"; for a in "$@"; do printf ' [%s]' "$a"; done; printf ' cwd=%s\n' "$(pwd)"; } >> "$REC_DIR/calls.txt"
"""


def record(line, hits):
    b = line.encode("cp850")
    return bytes([len(b)]) + b + bytes(255 - len(b)) + bytes([hits])


class Commands(E2ETestCase):
    def setUp(self):
        super().setUp()
        self.tools = tempfile.mkdtemp(prefix="zorva-e2e-tools-")
        for name in ("NOTEPAD.EXE", "EXPLORER.EXE"):
            p = os.path.join(self.tools, name)
            with open(p, "w") as f:
                f.write(FAKE)
            os.chmod(p, 0o755)
        self.calls = os.path.join(self.tools, "calls.txt")
        with open(self.path("ZORVA.DAT"), "wb") as f:
            f.write(record("header", 0) + record("Black > Negro", 2) + record("Blue > Azul", 4))
        open(self.path("ZVLEAME.TXT"), "wb").close()
        self.s = self.start(env={"PATH": self.tools + ":/usr/bin:/bin", "REC_DIR": self.tools,
                                 "VISUAL": None, "EDITOR": None, "BROWSER": None})
        self.s.wait_text("Black ?")

    def tearDown(self):
        super().tearDown()
        shutil.rmtree(self.tools, ignore_errors=True)

    def wait_calls(self, n, timeout=10.0):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if os.path.exists(self.calls):
                with open(self.calls) as f:
                    # A line still being written by the child is not yet a call.
                    lines = f.read().split("\n")[:-1]
                if len(lines) >= n:
                    return lines
            time.sleep(0.05)
        raise AssertionError("child not called %d times" % n)

    def assertQuestion(self, text):
        rows = self.s.wait_text(text)
        self.assertText(rows, 2, 11, text, fg=YELLOW)

    def test_f1_and_f4_open_notepad_and_the_question_comes_back(self):
        self.s.type("abc")
        self.s.keys("F1")
        calls = self.wait_calls(1)
        self.assertEqual(calls[0], "NOTEPAD.EXE [ZVNUEVO.TXT] cwd=%s" % self.dir)
        self.s.keys("F4")
        calls = self.wait_calls(2)
        self.assertEqual(calls[1], "NOTEPAD.EXE [ZVLISTA.TXT] cwd=%s" % self.dir)
        listing = self.read_bytes("ZVLISTA.TXT").split(b"\r\n")
        self.assertEqual(listing[8:10], [b"Black > Negro", b"Blue > Azul"])
        self.assertQuestion("Black ?")
        # The same entry is still asked: a right answer now counts for it.
        self.s.type("negro")
        self.s.keys("Enter")
        self.assertQuestion("Blue ?")
        self.assertEqual(self.read_bytes("ZORVA.DAT")[257 + 256], 3)
        self.s.keys("Escape")
        self.assertEqual(self.s.exit_status(), 0)

    def test_f2_imports_a_new_line_and_starts_a_new_pass_with_it(self):
        with open(self.path("ZVNUEVO.TXT"), "wb") as f:
            f.write(b"\r\n  child  >  ni\xf1o \r\n")
        self.s.keys("F2")
        self.assertQuestion("child ?")
        data = self.read_bytes("ZORVA.DAT")
        self.assertEqual(len(data), 4 * 257)
        self.assertEqual(data[257 + 1:257 + 1 + data[257]], b"child > ni\xa4o")
        self.assertEqual(self.read_bytes("ZVNUEVO.TXT"),
                         b"\r\n\r\nPalabra > Traducci\xf3n#1, Traducci\xf3n#2, Traducci\xf3n#N\r\n")
        self.s.type("NIÑO")  # typed in UTF-8, compared in code page 850
        self.s.keys("Enter")
        self.assertQuestion("Black ?")
        self.assertEqual(self.read_bytes("ZORVA.DAT")[257 + 256], 1)

    def test_click_on_the_web_label_opens_the_browser_with_the_full_address(self):
        s = self.s
        # Hover first: the label under the pointer lights green.
        s.mouse_sgr(35, 35, 22, motion=True)
        rows = s.wait_for(lambda r: r[22][34].bg == GREEN, what="web label lit")
        self.assertText(rows, 33, 23, "zorva.example.org", fg=WHITE, bg=GREEN)
        s.mouse_sgr(0, 35, 22)
        s.mouse_sgr(0, 35, 22, release=True)
        calls = self.wait_calls(1)
        self.assertEqual(calls[0], "EXPLORER.EXE [https://zorva.example.org/] cwd=%s" % self.dir)
        self.assertQuestion("Black ?")
        s.keys("Escape")
        self.assertEqual(s.exit_status(), 0)


if __name__ == "__main__":
    unittest.main()
