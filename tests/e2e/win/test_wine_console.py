"""The Windows console back end in a real console: console_harness.exe under
wine in tmux, where wine draws the console in the pane and turns the keys
that tmux sends into console input records.

The harness shows the title screen and the command bar, then reads answer
lines; every answer is appended to answers.txt as hex bytes between < and >
and shown on the status line. Wine's console takes no mouse input from the
terminal, and no resize events, so console_inject.exe puts those into the
harness's console with WriteConsoleInputW, as the console would deliver them.
"""
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from tmuxlib import E2ETestCase  # noqa: E402

HARNESS = os.environ.get("ZORVA_WIN_HARNESS", "")
INJECT = os.environ.get("ZORVA_WIN_INJECT", "")
WINE_RUN = os.environ.get("ZORVA_WINE_RUN", "")
PREFIX = os.environ.get("ZORVA_WINEPREFIX", "")

BLUE, GREEN, CYAN, LIGHT_CYAN, WHITE = 1, 2, 3, 11, 15
KEY_HELP = "ENTRAR=Siguiente  F1=Nuevo  F2=Reiniciar  F4=Imprimir  F9=Eliminar  ESC=Salida"
WEB = "zorva.example.org"
# A new wine prefix takes some seconds to come up on the first start.
FIRST_START = 90


class WineConsole(E2ETestCase):
    def setUp(self):
        super().setUp()
        for path in (HARNESS, INJECT, WINE_RUN):
            if not path or not os.path.exists(path):
                self.skipTest("Windows build not given: " + repr(path))
        self.results = self.path("answers.txt")

    def launch(self):
        """The harness started, its title screen drawn: the session and the screen."""
        s = self.start(argv=[WINE_RUN, HARNESS, "answers.txt"], env={"ZORVA_WINEPREFIX": PREFIX})
        s.wait_text(KEY_HELP, timeout=FIRST_START)
        return s, s.wait_text(WEB)

    def answers(self):
        if not os.path.exists(self.results):
            return []
        with open(self.results) as f:
            return f.read().split()

    def answer(self, s, expected):
        """Waits until the harness has shown `expected` as its latest answer."""
        s.wait_text("Resultado: " + expected)
        self.assertEqual(self.answers()[-1], expected)

    def inject(self, action, *args):
        argv = [WINE_RUN, INJECT, os.path.basename(HARNESS), action] + [str(a) for a in args]
        env = dict(os.environ, ZORVA_WINEPREFIX=PREFIX)
        r = subprocess.run(argv, env=env, stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120)
        self.assertEqual(r.returncode, 0, r.stderr)

    def test_title_screen_in_its_colours_and_the_cursor_on_the_answer_line(self):
        s, rows = self.launch()
        self.assertText(rows, 36, 2, "Zorva 1.03", fg=LIGHT_CYAN, bg=BLUE)
        self.assertText(rows, 33, 3, "Versión Gratuita", fg=CYAN, bg=BLUE)
        self.assertText(rows, 2, 20, KEY_HELP, fg=WHITE, bg=BLUE)
        self.assertText(rows, 25, 22, "Hecho con cariño para estudiantes", fg=LIGHT_CYAN, bg=BLUE)
        self.assertText(rows, 41 - len(WEB) // 2, 23, WEB, fg=CYAN, bg=BLUE)
        # Blank cells are blue too (tmux leaves out those at the end of a row).
        self.assertText(rows, 1, 2, " " * 35, bg=BLUE)
        self.assertText(rows, 1, 20, " ", bg=BLUE)
        self.assertText(rows, 1, 23, " " * 32, bg=BLUE)
        self.assertEqual(s.cursor(), (2, 12))
        self.assertTrue(s.terminal_state()["cursor_visible"])

    def test_keys_arrive_as_dos_codes(self):
        s, _ = self.launch()
        s.type("niño")
        rows = s.wait_text("niño")
        self.assertText(rows, 2, 12, "niño", fg=LIGHT_CYAN, bg=BLUE)
        s.keys("Enter")
        self.answer(s, "<6e69a46f>")  # ñ is code page 850 byte A4
        for key, code in (("F1", "<01>"), ("F2", "<02>"), ("F4", "<04>"), ("F9", "<09>")):
            s.keys(key)
            self.answer(s, code)
        # Editing keys. Wine's console reads Home as ESC [ H, not as tmux's own ESC [ 1 ~.
        s.type("bc")
        s.raw("\x1b[H")
        s.type("a")
        s.keys("Right", "DC")  # deletes the c
        s.raw("\x1b[F")  # End
        s.type("dx")
        s.keys("BSpace", "Left")
        s.type("Y")
        s.wait_text("abYd")
        s.keys("Enter")
        self.answer(s, "<61625964>")
        s.keys("Enter")
        self.answer(s, "<>")
        s.keys("Escape")
        self.assertEqual(s.exit_status(timeout=30), 0)
        self.assertEqual(self.answers()[-1], "<1b>")

    def test_accents_typed_apart_join_their_letters(self):
        s, _ = self.launch()
        # All records at once, as a paste brings them: decomposed, then precomposed.
        for typed in ("cafe\u0301 nin\u0303o", "caf\u00e9 ni\u00f1o"):
            self.inject("type", typed)
            s.wait_text("café niño")
            s.keys("Enter")
            self.answer(s, "<63616682206e69a46f>")
        # A mark that composes with nothing, or into a letter code page 850 lacks, is dropped.
        self.inject("type", "x\u0301s\u030c!")
        s.wait_text("xs!")
        s.keys("Enter")
        self.answer(s, "<787321>")
        s.keys("Escape")
        self.assertEqual(s.exit_status(timeout=30), 0)

    def test_injected_clicks_reach_the_command_bar(self):
        s, _ = self.launch()
        # The pointer over "F4=Imprimir" (columns 44 to 54) lights it.
        self.inject("move", 48, 19)
        rows = s.wait_for(lambda rows: rows[19][47].bg == GREEN, what="F4 label lit")
        self.assertText(rows, 44, 20, "F4=Imprimir", fg=WHITE, bg=GREEN)
        self.assertText(rows, 30, 20, "F2=Reiniciar", fg=WHITE, bg=BLUE)
        self.assertEqual(self.answers(), [])
        # A click on "F2=Reiniciar" is the F2 command.
        self.inject("click", 31, 19)
        self.answer(s, "<02>")
        # A click on the web address gives its command code, 0.
        self.inject("click", 41 - len(WEB) // 2, 22)
        self.answer(s, "<00>")
        # A click outside the labels is no command; typing goes on.
        self.inject("click", 5, 7)
        s.type("ok")
        s.keys("Enter")
        self.answer(s, "<6f6b>")
        # "ESC=Salida" quits, and the console is given back.
        self.inject("click", 72, 19)
        self.assertEqual(s.exit_status(timeout=30), 0)
        self.assertEqual(self.answers()[-1], "<1b>")
        s.wait_for(lambda rows: not any("Zorva 1.03" in "".join(c.ch for c in r) for r in rows),
                   what="the console's own screen back", after_end=True)
        self.assertTrue(s.terminal_state()["cursor_visible"])

    def test_a_resize_repaints_the_whole_screen(self):
        s, _ = self.launch()
        s.type("abc")
        s.wait_text("abc")
        # Something else writes over the console; the program's screen is unchanged.
        self.inject("scribble", 30, 1, "GARABATO")
        self.inject("scribble", 0, 11, "XYZ")
        s.wait_text("GARABATO")
        self.inject("resize")
        rows = s.wait_for(lambda rows: "GARABATO" not in "".join(c.ch for c in rows[1]), what="the repaint")
        self.assertText(rows, 36, 2, "Zorva 1.03", fg=LIGHT_CYAN, bg=BLUE)
        self.assertText(rows, 1, 12, " abc", bg=BLUE)
        self.assertEqual(s.cursor(), (5, 12))
        s.keys("Enter")
        self.answer(s, "<616263>")


if __name__ == "__main__":
    unittest.main()
