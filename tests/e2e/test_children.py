"""The built binary starts child programs: the first run's readme in Notepad,
with the terminal handed over while the child runs."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from tmuxlib import E2ETestCase, wait_file  # noqa: E402

BLUE, CYAN, LIGHT_GREEN, LIGHT_CYAN, WHITE = 1, 3, 10, 11, 15

# Records what it was given and the terminal's modes, then waits until the
# test lets it go (or gives up after a while).
FAKE_NOTEPAD = r"""#!/bin/sh
PATH=/usr/bin:/bin
stty -a > "$REC_DIR/stty.txt" 2>&1
{ for a in "$0" "$@"; do printf '%s\n' "$a"; done; pwd; } > "$REC_DIR/argv.tmp"
mv "$REC_DIR/argv.tmp" "$REC_DIR/argv.txt"
i=0
while [ ! -e "$REC_DIR/release" ] && [ $i -lt 400 ]; do sleep 0.05; i=$((i+1)); done
"""

FILES = ["ZORVA.DAT", "ZVLEAME.TXT", "ZVCOPIA.TXT", "ZVDIARIO.TXT", "ZVNUEVO.TXT"]


class Children(E2ETestCase):
    def setUp(self):
        super().setUp()
        self.tools = tempfile.mkdtemp(prefix="zorva-e2e-tools-")
        self.rec = tempfile.mkdtemp(prefix="zorva-e2e-rec-")
        self.bin = os.path.join(self.tools, "bin")
        os.mkdir(self.bin)

    def tearDown(self):
        super().tearDown()
        shutil.rmtree(self.tools, ignore_errors=True)
        shutil.rmtree(self.rec, ignore_errors=True)

    def env(self):
        # Only the test's own programs can be found; no stand-in editor.
        return {"PATH": self.bin, "REC_DIR": self.rec, "VISUAL": "", "EDITOR": ""}

    def assertWelcome(self, rows):
        self.assertText(rows, 35, 4, "Zorva 1.03", fg=LIGHT_CYAN, bg=BLUE)
        self.assertText(rows, 9, 12, "ATENCION", fg=CYAN, bg=BLUE)
        self.assertText(rows, 7, 13, "  Los siguientes archivos creados por Zorva pueden ser vistos bajo",
                        fg=WHITE, bg=BLUE)
        self.assertText(rows, 7, 23, "Si deseas más información te recomiendo leer el archivo", fg=WHITE, bg=BLUE)
        self.assertText(rows, 64, 23, "ZVLEAME.TXT", fg=LIGHT_GREEN, bg=BLUE)
        # The frame left of the window and the window's own blanks (tmux
        # does not report the colours of blanks at the end of a row).
        self.assertText(rows, 1, 13, "   ", bg=CYAN)
        self.assertText(rows, 4, 13, "   ", bg=BLUE)

    def test_first_run_shows_the_welcome_then_opens_the_readme_in_notepad(self):
        notepad = os.path.join(self.bin, "NOTEPAD.EXE")
        with open(notepad, "w") as f:
            f.write(FAKE_NOTEPAD)
        os.chmod(notepad, 0o755)

        s = self.start(env=self.env())
        rows = s.wait_text("ATENCION")
        self.assertWelcome(rows)
        self.assertTrue(os.path.exists(self.path("ZVLEAME.TXT")))
        self.assertFalse(os.path.exists(os.path.join(self.rec, "argv.txt")))

        s.keys("x")
        argv_file = os.path.join(self.rec, "argv.txt")
        wait_file(argv_file)
        with open(argv_file) as f:
            argv = f.read().splitlines()
        self.assertEqual(argv, [notepad, "ZVLEAME.TXT", os.path.realpath(self.dir)])

        # While the child runs it has the terminal as a shell would give it.
        state = s.terminal_state()
        self.assertFalse(state["alternate"], "normal screen for the child")
        self.assertFalse(state["mouse"], "mouse reporting off for the child")
        self.assertTrue(state["cursor_visible"], "cursor shown for the child")
        self.assertFalse(state["keypad"], "keypad mode off for the child")
        with open(os.path.join(self.rec, "stty.txt")) as f:
            modes = f.read().split()
        self.assertIn("icanon", modes)
        self.assertIn("echo", modes)
        # The child finds the line settings the program found.
        with open(s.stty_before) as f:
            found = f.read().strip()
        self.assertEqual(subprocess.run(["stty", "-g", "-F", s.display("#{pane_tty}")], capture_output=True,
                                        text=True).stdout.strip(), found)

        open(os.path.join(self.rec, "release"), "w").close()
        for name in FILES:
            wait_file(self.path(name))
        # The program has the terminal back: its screen, its mouse.
        s.wait_for(lambda rows: s.terminal_state()["alternate"] and s.terminal_state()["mouse"],
                   what="the terminal taken back")
        s.keys("Escape")
        self.assertEqual(s.exit_status(), 0)
        self.assertEqual(s.stderr(), "")
        readme = self.read_bytes("ZVLEAME.TXT")
        self.assertEqual(readme.count(b"\r\n"), 58)
        self.assertEqual(self.read_bytes("ZVNUEVO.TXT"),
                         b"\r\n\r\nPalabra > Traducci\xf3n#1, Traducci\xf3n#2, Traducci\xf3n#N\r\n")

    def test_without_any_editor_the_start_goes_on_silently(self):
        s = self.start(env=self.env())
        rows = s.wait_text("ATENCION")
        self.assertWelcome(rows)
        s.keys("x")
        for name in FILES:
            wait_file(self.path(name))
        s.wait_for(lambda rows: not any("ATENCION" in "".join(c.ch for c in r) for r in rows),
                   what="the welcome screen gone")
        s.keys("Escape")
        self.assertEqual(s.exit_status(), 0)
        self.assertEqual(s.stderr(), "")

    def test_stand_in_editor_works_in_utf8_and_its_edits_come_back_in_windows_1252(self):
        vim = shutil.which("vim")
        if vim is None:
            self.skipTest("vim is not installed")
        env = self.env()
        env["PATH"] = self.bin + ":" + os.path.dirname(vim)
        env["EDITOR"] = "vim -u NONE -N -i NONE"
        s = self.start(env=env)
        s.wait_text("ATENCION")
        s.keys("x")
        s.wait_text("ZVLEAME.TXT.utf8")
        rows = s.wait_text("  Además :")
        self.assertIn("  * Funciones implementadas a través del Bloc de Notas de Windows.",
                      ["".join(c.ch for c in r).rstrip() for r in rows])
        s.keys("G")
        s.type("o¿niño’s? Ω")
        s.keys("Escape")
        s.type(":wq")
        s.keys("Enter")
        s.wait_for(lambda rows: not os.path.exists(self.path("ZVLEAME.TXT.utf8"))
                   and self.read_bytes("ZVLEAME.TXT").endswith(b"gracias.\r\n\xbfni\xf1o\x92s? ?\r\n"),
                   what="the edit saved back")
        s.wait_for(lambda rows: s.terminal_state()["mouse"], what="the terminal taken back")
        s.keys("Escape")
        self.assertEqual(s.exit_status(), 0)
        self.assertEqual(sorted(os.listdir(self.dir)), sorted(FILES))

    def test_welcome_is_shown_once_per_directory(self):
        with open(self.path("ZVLEAME.TXT"), "wb") as f:
            f.write(b"")
        notepad = os.path.join(self.bin, "NOTEPAD.EXE")
        with open(notepad, "w") as f:
            f.write(FAKE_NOTEPAD)
        os.chmod(notepad, 0o755)
        s = self.start(env=self.env())
        for name in FILES:
            wait_file(self.path(name))
        rows = s.wait_for(lambda rows: any(c.ch != " " for r in rows for c in r), what="a screen")
        self.assertFalse(any("ATENCION" in "".join(c.ch for c in r) for r in rows))
        s.keys("Escape")
        self.assertEqual(s.exit_status(), 0)
        self.assertFalse(os.path.exists(os.path.join(self.rec, "argv.txt")))
        self.assertEqual(self.read_bytes("ZVLEAME.TXT"), b"")


if __name__ == "__main__":
    unittest.main()
