"""The answer line in a real terminal: escape sequences for the editing and
command keys, typed UTF-8, and mouse hover and clicks on the command bar,
under the terminal types the program meets (xterm with SGR mouse reports,
tmux and screen with X10 ones).

Runs tests/e2e/harness/answer_line_harness, which appends every answer (as
hex bytes between < and >) to a file and ends on Esc.
"""
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from tmuxlib import E2ETestCase  # noqa: E402

BUILD = os.environ.get("ZORVA_BUILD") or os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "build")
HARNESS = os.path.join(BUILD, "answer_line_harness")

BLUE, GREEN, CYAN, WHITE = 1, 2, 3, 15
WEB = "zorva.example.org"
WEB_COL = 41 - len(WEB) // 2

# 1-based screen column, row and text of each command-bar label.
LABELS = {
    1: (2, 20, "ENTRAR=Siguiente"),
    2: (20, 20, "F1=Nuevo"),
    3: (30, 20, "F2=Reiniciar"),
    4: (44, 20, "F4=Imprimir"),
    5: (57, 20, "F9=Eliminar"),
    6: (70, 20, "ESC=Salida"),
    7: (WEB_COL, 23, WEB),
}

TERMS = ("xterm-256color", "tmux-256color", "screen")


def hexed(data):
    return "<" + data.hex() + ">"


class AnswerLine(E2ETestCase):
    def setUp(self):
        super().setUp()
        if not os.access(HARNESS, os.X_OK):
            self.skipTest("harness not built: " + HARNESS)
        self.results = self.path("answers.txt")

    def launch(self, term):
        if os.path.exists(self.results):
            os.unlink(self.results)
        s = self.start(term=term, argv=[HARNESS, self.results])
        s.wait_text("ENTRAR=Siguiente")
        s.wait_text(WEB)
        return s

    def answers(self):
        if not os.path.exists(self.results):
            return []
        with open(self.results) as f:
            return f.read().splitlines()

    def wait_answers(self, n, s, timeout=10.0):
        deadline = time.time() + timeout
        while time.time() < deadline:
            got = self.answers()
            if len(got) >= n:
                return got
            time.sleep(0.02)
        self.fail("expected %d answers, have %r; screen:\n%s" % (n, self.answers(), s.text()))

    def wait_line(self, s, text):
        """Row 12 shows `text` from column 2, followed by blanks."""
        want = text + " " * (79 - len(text))
        return s.wait_for(lambda rows: "".join(c.ch for c in rows[11][1:80]) == want, what="answer line %r" % text)

    def wait_cursor(self, s, col, row):
        deadline = time.time() + 5
        while time.time() < deadline:
            if s.cursor() == (col, row):
                return
            time.sleep(0.02)
        self.assertEqual(s.cursor(), (col, row))

    def centre(self, label):
        col, row, text = LABELS[label]
        return col - 1 + len(text) // 2, row - 1  # 0-based

    def move(self, s, label_or_cell):
        col0, row0 = self.centre(label_or_cell) if isinstance(label_or_cell, int) else label_or_cell
        if s.term.startswith("xterm"):
            s.mouse_sgr(3, col0, row0, motion=True)
        else:
            s.mouse_x10(3, col0, row0, motion=True)

    def press(self, s, col0, row0):
        if s.term.startswith("xterm"):
            s.mouse_sgr(0, col0, row0)
        else:
            s.mouse_x10(0, col0, row0)

    def release(self, s, col0, row0):
        if s.term.startswith("xterm"):
            s.mouse_sgr(0, col0, row0, release=True)
        else:
            s.mouse_x10(3, col0, row0)

    def click(self, s, label):
        col0, row0 = self.centre(label)
        self.press(s, col0, row0)
        self.release(s, col0, row0)

    def label_bg(self, rows, label):
        col, row, text = LABELS[label]
        return {c.bg for c in rows[row - 1][col - 1:col - 1 + len(text)]}

    def test_editing_keys_as_names_and_raw_sequences(self):
        for term in TERMS:
            with self.subTest(term=term):
                s = self.launch(term)
                n = len(self.answers())
                s.type("abd")
                s.keys("Left")
                s.type("c")
                self.wait_line(s, "abcd")
                self.wait_cursor(s, 5, 12)
                s.raw("\x1b[D")  # Left, normal mode
                s.keys("BSpace")
                self.wait_line(s, "acd")
                self.wait_cursor(s, 3, 12)
                s.raw("\x1b[1~")  # Home, tmux and the Linux console
                s.keys("DC")
                self.wait_line(s, "cd")
                s.raw("\x1b[4~")  # End
                s.type("e")
                s.raw("\x1bOD")  # Left, application mode
                s.raw("\x1b[3~")  # Delete
                self.wait_line(s, "cd")
                self.wait_cursor(s, 4, 12)
                s.keys("Home")
                s.type("x")
                s.raw("\x1b[H")  # Home, xterm normal mode
                s.type("y")
                s.keys("End")
                s.raw("\x1b[C")  # Right behind the last character: nothing
                s.raw("\x1bOF")  # End, application mode
                s.type("z")
                s.raw("\x1bOH")  # Home, application mode
                s.keys("Right")
                s.type("-")
                self.wait_line(s, "y-xcdz")
                self.wait_cursor(s, 4, 12)
                s.keys("Enter")
                self.assertEqual(self.wait_answers(n + 1, s)[n:], [hexed(b"y-xcdz")])
                # Backspace as the terminal sends it, 127 or 8.
                s.type("ab")
                s.raw("\x7f")
                s.raw("\x08")
                s.type("q")
                s.keys("Enter")
                self.assertEqual(self.wait_answers(n + 2, s)[n + 1:], [hexed(b"q")])
                s.keys("Escape")
                self.assertEqual(s.exit_status(), 0)
                s.close()

    def test_accented_letters_arrive_in_code_page_850(self):
        s = self.launch("xterm-256color")
        s.type("niño")
        self.wait_line(s, "niño")
        s.keys("Enter")
        s.type("¿Qué tal? Ça va, señor Müller")
        s.keys("Enter")
        self.assertEqual(self.wait_answers(2, s),
                         [hexed(b"ni\xa4o"), hexed("¿Qué tal? Ça va, señor Müller".encode("cp850"))])

    def test_accents_pasted_apart_join_their_letters(self):
        s = self.launch("xterm-256color")
        # Decomposed as a paste brings them, and precomposed: the same bytes.
        for typed in ("cafe\u0301 nin\u0303o", "caf\u00e9 ni\u00f1o"):
            s.type(typed)
            self.wait_line(s, "café niño")
            s.keys("Enter")
        # A mark that composes with nothing, or into a letter code page 850
        # lacks (š), is dropped; so is one after a letter already read.
        s.type("x\u0301s\u030c")
        self.wait_line(s, "xs")
        s.type("e")
        self.wait_line(s, "xse")
        s.type("\u0301!")
        self.wait_line(s, "xse!")
        s.keys("Enter")
        self.assertEqual(self.wait_answers(3, s),
                         [hexed(b"caf\x82 ni\xa4o"), hexed(b"caf\x82 ni\xa4o"), hexed(b"xse!")])

    def test_function_keys_and_esc(self):
        for term in TERMS:
            with self.subTest(term=term):
                s = self.launch(term)
                s.type("abc")
                self.wait_line(s, "abc")
                s.keys("F1")
                self.assertEqual(self.wait_answers(1, s), ["<01>"])
                for key in ("F2", "F4", "F9", "F3", "F10", "Enter"):
                    s.keys(key)
                s.raw("\x1bOP")   # F1, xterm form
                s.raw("\x1b[11~")  # F1, older form
                s.raw("\x1b[20~")  # F9
                s.raw("\x1b[1;5D")  # Ctrl+Left: ignored, never Esc
                s.keys("M-x")      # Alt+x: ignored, never Esc
                s.keys("Enter")
                got = self.wait_answers(8, s)
                self.assertEqual(got[:8], ["<01>", "<02>", "<04>", "<09>", "<>", "<01>", "<01>", "<09>"])
                self.assertEqual(self.wait_answers(9, s)[8], "<>")
                t0 = time.time()
                s.keys("Escape")
                got = self.wait_answers(10, s)
                elapsed = time.time() - t0
                self.assertEqual(got[9], "<1b>")
                self.assertLess(elapsed, 0.9, "Esc waited for more input")
                self.assertEqual(s.exit_status(), 0)
                self.assertEqual(len(self.answers()), 10)
                s.close()

    def test_hover_lights_labels_green(self):
        for term in TERMS:
            with self.subTest(term=term):
                s = self.launch(term)
                self.move(s, 2)
                rows = s.wait_for(lambda r: self.label_bg(r, 2) == {GREEN}, what="label 2 lit")
                self.assertEqual(self.label_bg(rows, 1), {BLUE})
                self.assertEqual(self.label_bg(rows, 3), {BLUE})
                if term != "screen":  # eight colours there: white is grey and bold
                    col, row, text = LABELS[2]
                    self.assertText(rows, col, row, text, fg=WHITE, bg=GREEN)
                self.move(s, 7)
                rows = s.wait_for(lambda r: self.label_bg(r, 7) == {GREEN}, what="label 7 lit")
                self.move(s, 5)
                rows = s.wait_for(lambda r: self.label_bg(r, 5) == {GREEN}, what="label 5 lit")
                self.assertEqual(self.label_bg(rows, 7), {BLUE}, "lighting a label puts out every other one")
                self.move(s, (40, 5))
                rows = s.wait_for(lambda r: all(self.label_bg(r, i) == {BLUE} for i in LABELS),
                                  what="the whole bar plain again")
                if term != "screen":
                    self.assertText(rows, WEB_COL, 23, WEB, fg=CYAN, bg=BLUE)
                # Typing after the hover still goes into the answer line.
                s.type("ok")
                self.wait_line(s, "ok")
                self.wait_cursor(s, 4, 12)
                rows = s.capture()
                self.assertText(rows, 2, 12, "ok", bg=BLUE)
                s.keys("Escape")
                self.assertEqual(s.exit_status(), 0)
                s.close()

    def test_clicks_on_labels_give_their_commands(self):
        for term in TERMS:
            with self.subTest(term=term):
                s = self.launch(term)
                s.type("hola")
                self.wait_line(s, "hola")
                self.click(s, 1)  # like Enter
                self.assertEqual(self.wait_answers(1, s), [hexed(b"hola")])
                # One click at a time, as a hand makes them: ten mouse
                # reports in one burst can outrun the terminal library's
                # queue of mouse events on a busy machine.
                for n, label in enumerate((2, 3, 4, 5, 7), start=2):
                    self.click(s, label)
                    if label != 7:
                        self.wait_answers(n, s)
                got = self.wait_answers(6, s)
                self.assertEqual(got[1:], ["<01>", "<02>", "<04>", "<09>", "<00>"])
                # Pressed on a label, released elsewhere: nothing; released
                # between two labels: nothing.
                s.type("si")
                self.wait_line(s, "si")
                c6 = self.centre(6)
                self.press(s, *c6)
                self.release(s, 40, 5)
                self.press(s, 17, 19)
                self.release(s, 17, 19)
                s.type("!")
                self.wait_line(s, "si!")
                self.assertEqual(len(self.answers()), 6)
                self.click(s, 6)
                self.assertEqual(self.wait_answers(7, s)[6], "<1b>")
                self.assertEqual(s.exit_status(), 0)
                s.close()


if __name__ == "__main__":
    unittest.main()
