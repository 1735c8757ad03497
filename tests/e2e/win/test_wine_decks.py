"""zorva.exe under wine: --import, --export, --stats and -C write and print
what the Linux build writes and prints for the same files; the export on
standard output has no CR added."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from tmuxlib import ZORVA_BIN  # noqa: E402

ZORVA_WIN = os.environ.get("ZORVA_WIN_BIN", "")
WINE_RUN = os.environ.get("ZORVA_WINE_RUN", "")
PREFIX = os.environ.get("ZORVA_WINEPREFIX", "")

DECKS = {
    "export.txt": ("#separator:tab\n#html:true\n#guid column:1\n#tags column:4\n"
                   "Xk3!pQ\t<b>red</b>\trojo<br>colorado\tcolor\n").encode("utf-8"),
    "sheet.csv": "niño;\"child, kid\";5\r\ncafé;coffee\r\n".encode("cp1252"),
    "wide.txt": "\ufeffpingüino\tpenguin\t13\n".encode("utf-16-le"),
}


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class WineDecks(unittest.TestCase):
    def setUp(self):
        for path in (ZORVA_WIN, WINE_RUN, ZORVA_BIN):
            if not path or not os.path.exists(path):
                # The test command runs this beside the Linux build, and then
                # a build that is not there is a failure.
                if os.environ.get("ZORVA_CROSS") == "1":
                    self.fail("build not there: " + repr(path))
                self.skipTest("builds not given: " + repr(path))
        self.linux = tempfile.mkdtemp(prefix="zorva-e2e-decks-linux-")
        self.win = tempfile.mkdtemp(prefix="zorva-e2e-decks-win-")
        self.addCleanup(shutil.rmtree, self.linux, True)
        self.addCleanup(shutil.rmtree, self.win, True)
        for folder in (self.linux, self.win):
            for name, data in DECKS.items():
                with open(os.path.join(folder, name), "wb") as f:
                    f.write(data)

    def both(self, *args, cwd_win=None):
        """(Linux, Windows) results of the same use, each in its own folder."""
        lin = subprocess.run([ZORVA_BIN, *args], cwd=self.linux, stdin=subprocess.DEVNULL, capture_output=True,
                             timeout=120)
        win = subprocess.run([WINE_RUN, ZORVA_WIN, *args], cwd=cwd_win or self.win, stdin=subprocess.DEVNULL,
                             capture_output=True, timeout=300, env=dict(os.environ, ZORVA_WINEPREFIX=PREFIX))
        return lin, win

    def read(self, folder, name):
        with open(os.path.join(folder, name), "rb") as f:
            return f.read()

    def test_the_same_files_and_texts_as_the_linux_build(self):
        lin, win = self.both("--import", "export.txt", "sheet.csv", "wide.txt")
        self.assertEqual((lin.returncode, win.returncode), (0, 0), win.stderr)
        self.assertEqual(win.stdout.replace(b"\r\n", b"\n"), lin.stdout)
        self.assertEqual(self.read(self.win, "ZORVA.DAT"), self.read(self.linux, "ZORVA.DAT"))

        lin, win = self.both("--export")
        self.assertEqual(win.returncode, 0, win.stderr)
        self.assertEqual(win.stdout, lin.stdout)
        self.assertNotIn(b"\r", win.stdout)

        lin, win = self.both("--export", "out.tsv")
        self.assertEqual(self.read(self.win, "out.tsv"), self.read(self.linux, "out.tsv"))

        lin, win = self.both("--stats")
        self.assertEqual(win.returncode, 0, win.stderr)
        self.assertEqual(win.stdout.replace(b"\r\n", b"\n"), lin.stdout)

        lin, win = self.both("--import", "missing.txt")
        self.assertEqual((lin.returncode, win.returncode), (1, 1))
        self.assertEqual(win.stderr.replace(b"\r\n", b"\n"), lin.stderr)

    def test_directory(self):
        elsewhere = tempfile.mkdtemp(prefix="zorva-e2e-decks-cwd-")
        self.addCleanup(shutil.rmtree, elsewhere, True)
        _, win = self.both("-C", windows_path(self.win), "--import", "wide.txt", cwd_win=elsewhere)
        self.assertEqual(win.returncode, 0, win.stderr)
        self.assertTrue(os.path.exists(os.path.join(self.win, "ZORVA.DAT")))
        self.assertEqual(os.listdir(elsewhere), [])
        _, win = self.both("-C", windows_path(os.path.join(self.win, "nothere")), "--stats", cwd_win=elsewhere)
        self.assertEqual(win.returncode, 2)
        self.assertEqual(os.listdir(elsewhere), [])


if __name__ == "__main__":
    unittest.main()
