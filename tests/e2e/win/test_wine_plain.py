"""zorva.exe --plain under wine: with standard input redirected from a file
(as `zorva.exe --plain < answers.txt` in cmd or PowerShell) the transcript
and every file are the Linux build's; in a console, lines typed and read
through the console, and Ctrl+C ending it."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from tmuxlib import ZORVA_BIN, E2ETestCase, record, records_of  # noqa: E402

ZORVA_WIN = os.environ.get("ZORVA_WIN_BIN", "")
WINE_RUN = os.environ.get("ZORVA_WINE_RUN", "")
PREFIX = os.environ.get("ZORVA_WINEPREFIX", "")
FIRST_START = 90

VOCABULARY = (record(b"ZORVA", 0) + record(b"Black > Negro", 0) + record(b"Blue > Azul", 0)
              + record(b"Brown > Marr\xa2n; Casta\xa4o", 0) + record(b"Red > Rojo", 13) + record(b"White > Blanco", 2))
# Line ends as cmd writes them; an accented answer in UTF-8, a "::" answer.
ANSWERS = "negro\r\n::rojo\r\nazul\r\nmarrón\r\n:eliminar\r\nred\r\n:imprimir\r\n\r\n:salir\r\n".encode()


# The time at the start of each line of the study log, which two runs
# cannot share.
STAMP = re.compile(rb"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d\t", re.M)


def seeded(folder):
    with open(os.path.join(folder, "ZORVA.DAT"), "wb") as f:
        f.write(VOCABULARY)
    open(os.path.join(folder, "ZVLEAME.TXT"), "wb").close()


def files(folder):
    out = {}
    for name in sorted(os.listdir(folder)):
        if name in ("ZORVA.LCK", "answers.txt"):
            continue
        with open(os.path.join(folder, name), "rb") as f:
            out[name] = f.read()
    if "ZVDIARIO.TXT" in out:
        out["ZVDIARIO.TXT"] = STAMP.sub(b"T\t", out["ZVDIARIO.TXT"])
    return out


class WinePlain(E2ETestCase):
    def setUp(self):
        super().setUp()
        for path in (ZORVA_WIN, WINE_RUN):
            if not path or not os.path.exists(path):
                self.skipTest("Windows build not given: " + repr(path))
        self.env = dict(os.environ, ZORVA_WINEPREFIX=PREFIX, LANG="C.UTF-8", LC_ALL="C.UTF-8")
        self.env.pop("TERM", None)

    def test_redirected_input_gives_the_files_and_transcript_of_the_linux_build(self):
        if not os.path.exists(ZORVA_BIN):
            if os.environ.get("ZORVA_CROSS") == "1":
                self.fail("the Linux build is not there: " + ZORVA_BIN)
            self.skipTest("the Linux build is not there: " + ZORVA_BIN)
        win_dir = os.path.join(self.dir, "win")
        linux_dir = tempfile.mkdtemp(prefix="zorva-e2e-linux-")
        self.addCleanup(shutil.rmtree, linux_dir, True)
        os.mkdir(win_dir)
        seeded(win_dir)
        seeded(linux_dir)
        win = subprocess.run([WINE_RUN, ZORVA_WIN, "--plain"], cwd=win_dir, input=ANSWERS, capture_output=True,
                             env=self.env, timeout=FIRST_START + 60)
        lin = subprocess.run([ZORVA_BIN, "--plain"], cwd=linux_dir, input=ANSWERS, capture_output=True,
                             env=self.env, timeout=60)
        self.assertEqual((lin.returncode, lin.stderr), (0, b""))
        self.assertEqual((win.returncode, win.stderr), (0, b""))
        self.assertEqual(win.stdout, lin.stdout)
        for line in ("Bien: Black > Negro", "Mal: :rojo (quedan 2 intentos)", "Bien: Brown > Marrón; Castaño",
                     "Eliminada: White > Blanco", "Aprendida: Rojo > Red", "ZVLISTA.TXT",
                     "Fallada: Negro > Black"):
            self.assertIn((line + "\n").encode(), win.stdout)
        self.assertNotIn(b"\r", win.stdout)
        w, li = files(win_dir), files(linux_dir)
        self.assertEqual(sorted(w), sorted(li))
        for name in li:
            self.assertEqual(w[name], li[name], name)

    def test_in_a_console_with_input_redirected_and_typed(self):
        with open(self.path("answers.txt"), "wb") as f:
            f.write(b"negro\r\n:salir\r\n")
        seeded(self.dir)
        env = {"ZORVA_WINEPREFIX": PREFIX}
        s = self.start(argv=[WINE_RUN, ZORVA_WIN, "--plain"], env=env, redirect="<answers.txt")
        s.wait_text("Bien: Black > Negro", timeout=FIRST_START)
        self.assertEqual(s.exit_status(timeout=30), 0)
        with open(self.path("ZORVA.DAT"), "rb") as f:
            self.assertEqual(dict(records_of(f.read()))[b"Black > Negro"], 1)

        # Typed at the console: read through it; Ctrl+C then ends the program.
        seeded(self.dir)
        s = self.start(argv=[WINE_RUN, ZORVA_WIN, "--plain"], env=env)
        s.wait_text("Black ?", timeout=FIRST_START)
        s.type("negro")
        s.keys("Enter")
        s.wait_text("Bien: Black > Negro", timeout=30)
        before = self.read_bytes("ZORVA.DAT")
        s.keys("C-c")
        self.assertEqual(s.exit_status(timeout=30), 0xC000013A & 0xFF)
        self.assertEqual(self.read_bytes("ZORVA.DAT"), before)
        self.assertEqual(dict(records_of(before))[b"Black > Negro"], 1)


if __name__ == "__main__":
    unittest.main()
