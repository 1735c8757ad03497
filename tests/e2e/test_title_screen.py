"""The built binary in tmux: first start in an empty directory."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from tmuxlib import E2ETestCase  # noqa: E402

BLUE, CYAN, LIGHT_CYAN, WHITE = 1, 3, 11, 15


class TitleScreen(E2ETestCase):
    def test_first_start_shows_title_and_seeds_vocabulary(self):
        open(self.path("ZVLEAME.TXT"), "wb").close()  # not a first run: no welcome
        s = self.start(env={"PATH": self.dir, "VISUAL": None, "EDITOR": None})
        rows = s.wait_text("Zorva 1.03")
        self.assertText(rows, 36, 2, "Zorva 1.03", fg=LIGHT_CYAN, bg=BLUE)
        self.assertText(rows, 33, 3, "Versión Gratuita", fg=CYAN, bg=BLUE)
        self.assertText(rows, 2, 20,
                        "ENTRAR=Siguiente  F1=Nuevo  F2=Reiniciar  F4=Imprimir  F9=Eliminar  ESC=Salida",
                        fg=WHITE, bg=BLUE)
        self.assertText(rows, 25, 22, "Hecho con cariño para estudiantes", fg=LIGHT_CYAN, bg=BLUE)
        self.assertText(rows, 33, 23, "zorva.example.org", fg=CYAN, bg=BLUE)
        self.assertText(rows, 33, 24, "zorva@example.org", fg=CYAN, bg=BLUE)
        # The blanks before the texts are blue too.
        self.assertText(rows, 1, 2, " " * 35, bg=BLUE)
        self.assertText(rows, 1, 24, " " * 32, bg=BLUE)
        self.assertEqual(os.path.getsize(self.path("ZORVA.DAT")), 5397)
        data = self.read_bytes("ZORVA.DAT")
        self.assertEqual(data[257 + 1:257 + 1 + data[257]], b"Black > Negro")


    def test_eight_colour_terminal_shows_bright_colours_as_bold(self):
        open(self.path("ZVLEAME.TXT"), "wb").close()
        s = self.start(term="xterm", env={"PATH": self.dir, "VISUAL": None, "EDITOR": None})
        rows = s.wait_text("Zorva 1.03")
        name = rows[1][35]
        self.assertEqual((name.fg, name.bold), (CYAN, True), "light cyan is bold cyan")
        edition = rows[2][32]
        self.assertEqual((edition.fg, edition.bold), (CYAN, False))
        keys = rows[19][1]
        self.assertEqual((keys.fg, keys.bold), (7, True), "white is bold grey")
        self.assertEqual(keys.bg, BLUE)

    def test_small_terminal_is_told_so_and_a_resize_brings_the_screen_back_whole(self):
        open(self.path("ZVLEAME.TXT"), "wb").close()
        s = self.start(cols=60, rows=20, env={"PATH": self.dir, "VISUAL": None, "EDITOR": None})
        rows = s.wait_text("Zorva necesita 80x24")
        self.assertIn("Ventana demasiado pequeña", s.text())
        self.assertIn("(ahora 60x20)", s.text())
        self.assertNotIn("Black ?", s.text())
        asked = self.read_bytes("ZORVA.DAT")
        # Keys typed while the screen cannot be seen do nothing.
        s.type("negro")
        s.keys("Enter")
        s.tmux("resize-window", "-t", "0", "-x", "80", "-y", "25")
        rows = s.wait_text("zorva@example.org")
        self.assertNotIn("Zorva necesita", s.text())
        self.assertText(rows, 36, 2, "Zorva 1.03", fg=LIGHT_CYAN, bg=BLUE)
        self.assertText(rows, 33, 3, "Versión Gratuita", fg=CYAN, bg=BLUE)
        self.assertText(rows, 2, 11, "Black ?", fg=14, bg=BLUE)
        self.assertEqual(s.row_text(12, rows).strip(), "", "nothing typed")
        self.assertText(rows, 2, 20,
                        "ENTRAR=Siguiente  F1=Nuevo  F2=Reiniciar  F4=Imprimir  F9=Eliminar  ESC=Salida",
                        fg=WHITE, bg=BLUE)
        self.assertEqual(self.read_bytes("ZORVA.DAT"), asked)
        # Typed text survives a terminal that is too small for a while; 80x24
        # is enough, without row 25.
        s.type("neg")
        s.wait_for(lambda rows: s.row_text(12, rows).startswith(" neg "), what="typed text")
        s.tmux("resize-window", "-t", "0", "-x", "79", "-y", "24")
        s.wait_text("(ahora 79x24)")
        s.tmux("resize-window", "-t", "0", "-x", "80", "-y", "24")
        rows = s.wait_text("zorva@example.org")
        self.assertText(rows, 2, 11, "Black ?", fg=14, bg=BLUE)
        self.assertText(rows, 2, 12, "neg", fg=LIGHT_CYAN, bg=BLUE)
        self.assertText(rows, 33, 23, "zorva.example.org", fg=CYAN, bg=BLUE)
        s.type("ro")
        s.keys("Enter")
        rows = s.wait_text("Blue ?")
        self.assertText(rows, 2, 9, "Black > Negro", fg=10)
        s.keys("Escape")
        self.assertEqual(s.exit_status(), 0)

    def test_esc_at_the_small_notice_ends_the_program(self):
        # At a question, and at the welcome screen of a first run, which any
        # other key would only close.
        for what, readme in (("at a question", True), ("at the welcome screen", False)):
            with self.subTest(what):
                for name in os.listdir(self.dir):
                    os.remove(self.path(name))
                if readme:
                    open(self.path("ZVLEAME.TXT"), "wb").close()
                s = self.start(cols=70, rows=20, env={"PATH": self.dir, "VISUAL": None, "EDITOR": None})
                s.wait_text("Pulse Esc para salir")
                text = s.text()
                for line in ("Ventana demasiado pequeña", "Zorva necesita 80x24", "(ahora 70x20)",
                             "o use zorva --plain"):
                    self.assertIn(line, text)
                # What the start has made by then: all of its files at a question.
                made = ["ZORVA.DAT", "ZVLEAME.TXT"] + (["ZVCOPIA.TXT", "ZVNUEVO.TXT"] if readme else [])
                s.wait_for(lambda rows: all(os.path.exists(self.path(n)) for n in made), what="the start-up")
                names = sorted(os.listdir(self.dir))
                asked = self.read_bytes("ZORVA.DAT")
                s.keys("Escape")
                self.assertEqual(s.exit_status(), 0)
                self.assertEqual(s.stderr(), "")
                self.assertRestored(s)
                self.assertEqual(self.read_bytes("ZORVA.DAT"), asked)
                self.assertEqual(sorted(os.listdir(self.dir)), names)
                s.close()
                self.sessions.remove(s)


if __name__ == "__main__":
    unittest.main()
