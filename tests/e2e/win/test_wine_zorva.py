"""zorva.exe itself under wine in tmux, as a learner at a Windows console
uses it: a first run with NOTEPAD.EXE on PATH, answers, F4 and Esc, the files
written byte for byte as the Linux build writes them for the same keys; a
click on the command bar; Ctrl+C; a read-only vocabulary; a run-time error;
a second program on the same vocabulary; a bad command line.

NOTEPAD.EXE is a copy of fake_program.exe, which appends "NAME [arg]" to
calls.txt in its working directory; for the Linux build a shell script does
the same.
"""
import datetime
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from tmuxlib import ZORVA_BIN, E2ETestCase, Session, record, snapshot, wait_until  # noqa: E402

ZORVA_WIN = os.environ.get("ZORVA_WIN_BIN", "")
FAKE = os.environ.get("ZORVA_WIN_FAKE", "")
INJECT = os.environ.get("ZORVA_WIN_INJECT", "")
WINE_RUN = os.environ.get("ZORVA_WINE_RUN", "")
PREFIX = os.environ.get("ZORVA_WINEPREFIX", "")

BLUE, LIGHT_GREEN, CYAN, YELLOW = 1, 10, 3, 14
FILES = ["ZORVA.DAT", "ZVCOPIA.TXT", "ZVDIARIO.TXT", "ZVLEAME.TXT", "ZVLISTA.TXT", "ZVNUEVO.TXT"]
# A new wine prefix takes some seconds to come up on the first start.
FIRST_START = 90

LINUX_FAKE = """#!/bin/sh
{ printf '%s' "$(basename "$0")"; for a in "$@"; do printf ' [%s]' "$a"; done; printf '\\n'; } >> calls.txt
"""


def ended_within(session, seconds):
    """True once the program has ended, polled for at most `seconds`."""
    deadline = time.time() + seconds
    while time.time() < deadline:
        if session.ended():
            return True
        time.sleep(0.05)
    return session.ended()


def windows_path(path):
    """The path as wine's drive Z:, the root of this system, names it."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class WineZorva(E2ETestCase):
    def setUp(self):
        super().setUp()
        for path in (ZORVA_WIN, FAKE, INJECT, WINE_RUN):
            if not path or not os.path.exists(path):
                self.skipTest("Windows build not given: " + repr(path))
        self.tools = tempfile.mkdtemp(prefix="zorva-e2e-wintools-")
        shutil.copy(FAKE, os.path.join(self.tools, "NOTEPAD.EXE"))
        shutil.copy(FAKE, os.path.join(self.tools, "EXPLORER.EXE"))

    def tearDown(self):
        super().tearDown()
        shutil.rmtree(self.tools, ignore_errors=True)

    def start_win(self, extra=None):
        """zorva.exe in the test's folder, the fake programs first on its PATH."""
        env = {"ZORVA_WINEPREFIX": PREFIX, "WINEPATH": windows_path(self.tools)}
        env.update(extra or {})
        return self.start(argv=[WINE_RUN, ZORVA_WIN], env=env)

    def calls(self, folder=None):
        p = os.path.join(folder or self.dir, "calls.txt")
        if not os.path.exists(p):
            return []
        with open(p) as f:
            return f.read().splitlines()

    def wait_calls(self, n, folder=None):
        wait_until(lambda: len(self.calls(folder)) >= n, "NOTEPAD.EXE called %d times" % n, timeout=30)
        return self.calls(folder)

    def seed(self, folder=None, readme=True):
        """A vocabulary of its own, no welcome screen."""
        folder = folder or self.dir
        with open(os.path.join(folder, "ZORVA.DAT"), "wb") as f:
            f.write(record(b"header", 0) + record(b"Black > Negro", 2) + record(b"Blue > Azul", 4))
        if readme:
            open(os.path.join(folder, "ZVLEAME.TXT"), "wb").close()

    def first_run(self, s, folder):
        """The keys of a first run: the welcome, a right answer, a wrong one,
        F4, Esc. Returns the exit status."""
        rows = s.wait_text("ATENCION", timeout=FIRST_START)
        self.assertText(rows, 35, 4, "Zorva 1.03", fg=11, bg=BLUE)
        self.assertEqual(sorted(f for f in os.listdir(folder) if f != "ZORVA.LCK"), ["ZORVA.DAT", "ZVLEAME.TXT"])
        s.keys("Enter")
        self.assertEqual(self.wait_calls(1, folder), ["NOTEPAD.EXE [ZVLEAME.TXT]"])
        rows = s.wait_text("Black ?")
        self.assertText(rows, 2, 11, "Black ?", fg=YELLOW, bg=BLUE)
        self.assertEqual(sorted(f for f in os.listdir(folder) if f not in ("ZORVA.LCK", "calls.txt")),
                         ["ZORVA.DAT", "ZVCOPIA.TXT", "ZVDIARIO.TXT", "ZVLEAME.TXT", "ZVNUEVO.TXT"])
        s.type("negro")
        s.keys("Enter")
        rows = s.wait_text("Blue ?")
        self.assertText(rows, 2, 9, "Black > Negro", fg=LIGHT_GREEN, bg=BLUE)
        s.type("rojo")
        s.keys("Enter")
        rows = s.wait_text("rojo")
        self.assertText(rows, 2, 16, "rojo", fg=CYAN, bg=BLUE)
        s.keys("F4")
        self.assertEqual(self.wait_calls(2, folder)[1], "NOTEPAD.EXE [ZVLISTA.TXT]")
        s.wait_text("Blue ?")
        s.keys("Escape")
        return s.exit_status(timeout=30)

    def test_first_run_writes_every_file_as_the_linux_build_does(self):
        if not os.path.exists(ZORVA_BIN):
            # Beside the Linux build (the test command's last pass) it must be there.
            if os.environ.get("ZORVA_CROSS") == "1":
                self.fail("the Linux build is not there: " + ZORVA_BIN)
            self.skipTest("the Linux build is not there: " + ZORVA_BIN)
        today = datetime.date.today()
        win = self.start_win()
        self.assertEqual(self.first_run(win, self.dir), 0)
        self.assertEqual(sorted(os.listdir(self.dir)), sorted(FILES + ["calls.txt"]))

        linux_dir = tempfile.mkdtemp(prefix="zorva-e2e-linux-")
        self.addCleanup(shutil.rmtree, linux_dir, True)
        linux_tools = os.path.join(linux_dir, ".tools")
        os.mkdir(linux_tools)
        with open(os.path.join(linux_tools, "NOTEPAD.EXE"), "w") as f:
            f.write(LINUX_FAKE)
        os.chmod(os.path.join(linux_tools, "NOTEPAD.EXE"), 0o755)
        work = os.path.join(linux_dir, "work")
        os.mkdir(work)
        linux = Session(work, env={"PATH": linux_tools + ":/usr/bin:/bin", "VISUAL": None, "EDITOR": None,
                                   "BROWSER": None})
        self.sessions.append(linux)
        self.assertEqual(self.first_run(linux, work), 0)
        if datetime.date.today() != today:
            self.skipTest("midnight came between the two runs")

        self.assertEqual(sorted(os.listdir(work)), sorted(os.listdir(self.dir)))
        for name in FILES + ["calls.txt"]:
            with open(os.path.join(self.dir, name), "rb") as f, open(os.path.join(work, name), "rb") as g:
                mine, theirs = f.read(), g.read()
            if name == "ZVDIARIO.TXT":
                # The two runs were not at the same second: the times are
                # compared by their form, every other byte as it is.
                stamp = re.compile(rb"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d\t", re.M)
                self.assertEqual(len(stamp.findall(mine)), mine.count(b"\n") - 1, mine)
                mine, theirs = stamp.sub(b"T\t", mine), stamp.sub(b"T\t", theirs)
                self.assertEqual(mine, b"fecha\tsuceso\tentrada\taciertos\tintentos\nT\tinicio\t\t20\t0\n"
                                       b"T\tbien\tBlack > Negro\t1\t1\nT\tfin\t\t\t\n")
            self.assertEqual(mine, theirs, name)
        # The date is today's, and the first answer counted.
        days = ["Lun", "Mar", "Mie", "Jue", "Vie", "Sab", "Dom"]  # from Monday, as Python counts
        months = ["Ene", "Feb", "Mar", "Abr", "May", "Jun", "Jul", "Ago", "Sep", "Oct", "Nov", "Dic"]
        date = "%s  %s %02d, %d" % (days[today.weekday()], months[today.month - 1], today.day, today.year)
        with open(os.path.join(self.dir, "ZVCOPIA.TXT"), "rb") as f:
            self.assertEqual(f.read().split(b"\r\n")[4], b"    Desde : " + date.encode())
        with open(os.path.join(self.dir, "ZORVA.DAT"), "rb") as f:
            data = f.read()
        self.assertEqual(len(data), 21 * 257)
        self.assertEqual((data[257 + 1:257 + 1 + data[257]], data[257 + 256]), (b"Black > Negro", 1))

    def test_a_click_on_the_command_bar_reaches_the_program(self):
        self.seed()
        s = self.start_win()
        s.wait_text("Black ?", timeout=FIRST_START)
        # The pointer over "F4=Imprimir" (columns 44 to 54 of row 20) lights
        # it; the click there is the F4 command.
        self.inject("move", 48, 19)
        s.wait_for(lambda rows: rows[19][47].bg == 2, what="F4 label lit")
        self.inject("click", 48, 19)
        self.assertEqual(self.wait_calls(1), ["NOTEPAD.EXE [ZVLISTA.TXT]"])
        with open(self.path("ZVLISTA.TXT"), "rb") as f:
            self.assertEqual(f.read().split(b"\r\n")[8:10], [b"Black > Negro", b"Blue > Azul"])
        # The web address opens in EXPLORER.EXE.
        self.inject("click", 41 - len("zorva.example.org") // 2, 22)
        self.assertEqual(self.wait_calls(2)[1], "EXPLORER.EXE [https://zorva.example.org/]")
        s.wait_text("Black ?")
        s.keys("Escape")
        self.assertEqual(s.exit_status(timeout=30), 0)

    def inject(self, action, *args):
        argv = [WINE_RUN, INJECT, "zorva.exe", action] + [str(a) for a in args]
        env = dict(os.environ, ZORVA_WINEPREFIX=PREFIX)
        r = subprocess.run(argv, env=env, stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120)
        self.assertEqual(r.returncode, 0, r.stderr)

    def test_ctrl_c_is_the_childs_while_it_runs_then_ends_the_program(self):
        self.seed()
        s = self.start_win(extra={"ZORVA_FAKE_HANG": "1"})
        s.wait_text("Black ?", timeout=FIRST_START)
        s.keys("F1")
        # NOTEPAD.EXE hangs until Ctrl+C ends it; the program goes on.
        self.assertEqual(self.wait_calls(1), ["NOTEPAD.EXE [ZVNUEVO.TXT]"])
        s.keys("C-c")
        rows = s.wait_text("Black ?")
        self.assertText(rows, 2, 11, "Black ?", fg=YELLOW, bg=BLUE)
        self.assertFalse(s.ended())
        # Now Ctrl+C is the program's: it ends as a program ended by Ctrl+C,
        # the console given back, its lock gone. (For a moment after the
        # child's end a Ctrl+C is still taken as the child's, which the
        # console may hand over late: it is pressed until the program ends.)
        for _ in range(20):
            s.keys("C-c")
            if ended_within(s, 1.0):
                break
        self.assertEqual(s.exit_status(timeout=30), 0xC000013A & 0xFF)
        s.wait_for(lambda rows: not any("Black ?" in "".join(c.ch for c in r) for r in rows),
                   what="the console's own screen back", after_end=True)
        self.assertEqual(sorted(os.listdir(self.dir)), ["ZORVA.DAT", "ZVCOPIA.TXT", "ZVDIARIO.TXT", "ZVLEAME.TXT",
                                                        "ZVNUEVO.TXT",
                                                        "calls.txt"])

    def test_a_read_only_vocabulary_is_refused_over_the_title_screen(self):
        self.seed()
        os.chmod(self.path("ZORVA.DAT"), 0o444)  # wine's read-only attribute
        # Names and contents; the lock file comes and goes in the folder.
        before = snapshot(self.dir)[0]
        s = self.start_win()
        rows = s.wait_text("La unidad está protegida contra escritura", timeout=FIRST_START)
        self.assertText(rows, 8, 11, "La unidad está protegida contra escritura - no es posible continuar",
                        fg=YELLOW, bg=BLUE)
        self.assertText(rows, 36, 2, "Zorva 1.03")
        s.keys("x")
        self.assertEqual(s.exit_status(timeout=30), 0)
        self.assertEqual(snapshot(self.dir)[0], before)

    def test_a_run_time_error_is_reported_on_the_console_given_back(self):
        # A folder in the readme's place: the first run cannot write it.
        os.mkdir(self.path("ZVLEAME.TXT"))
        s = self.start_win()
        self.assertEqual(s.exit_status(timeout=FIRST_START), 5)
        self.assertEqual(s.stderr().replace("\r\n", "\n"), "Runtime error 5 at rewrite ZVLEAME.TXT.\n")
        s.wait_for(lambda rows: not any("Zorva 1.03" in "".join(c.ch for c in r) for r in rows),
                   what="the console's own screen back", after_end=True)
        self.assertEqual(sorted(os.listdir(self.dir)), ["ZORVA.DAT", "ZVLEAME.TXT"])

    def test_a_second_program_on_the_same_vocabulary_is_told_who_holds_it(self):
        self.seed()
        s = self.start_win()
        s.wait_text("Black ?", timeout=FIRST_START)
        with open(self.path("ZORVA.LCK")) as f:
            holder = f.read().strip()
        self.assertTrue(holder.isdigit(), holder)
        before = snapshot(self.dir)[0]
        env = dict(os.environ, ZORVA_WINEPREFIX=PREFIX)
        r = subprocess.run([WINE_RUN, ZORVA_WIN], cwd=self.dir, env=env, stdin=subprocess.DEVNULL,
                           capture_output=True, text=True, timeout=120)
        self.assertEqual(r.returncode, 1)
        self.assertEqual(r.stderr.replace("\r\n", "\n"),
                         "zorva: ZORVA.DAT is in use by another Zorva (process %s).\n" % holder)
        self.assertEqual(snapshot(self.dir)[0], before)
        # Wine's console may drop keys typed just after another program on it
        # has ended: the answer is typed again until the next question shows.
        for attempt in range(5):
            s.type("negro")
            s.keys("Enter")
            try:
                s.wait_text("Blue ?", timeout=5)
                break
            except AssertionError:
                if attempt == 4:
                    raise
        s.keys("Escape")
        self.assertEqual(s.exit_status(timeout=30), 0)
        self.assertNotIn("ZORVA.LCK", os.listdir(self.dir))

    def test_a_bad_command_line_is_refused_and_nothing_is_written(self):
        env = dict(os.environ, ZORVA_WINEPREFIX=PREFIX)
        for args, bad in ((["-v"], "unknown option '-v'"), (["/?"], "unexpected argument '/?'"),
                          (["stray", "--help"], "unexpected argument 'stray'"), (["--", "-h"], "unexpected argument '-h'"),
                          (["--import", "deck.apkg"], None), (["--export", "out.kvtml"], None)):
            with self.subTest(args=args):
                r = subprocess.run([WINE_RUN, ZORVA_WIN, *args], cwd=self.dir, env=env, stdin=subprocess.DEVNULL,
                                   capture_output=True, text=True, timeout=FIRST_START)
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertEqual(r.stdout, "")
                # The readers of packages and KVTML are not in this build: one line says so.
                wanted = ("zorva: %s\nTry 'zorva --help'.\n" % bad if bad else
                          "zorva: %s: flashcard packages and KVTML are not read or written by this build (it has no "
                          "SQLite, zip, zstd or XML library); the Linux build reads them\n" % args[1])
                self.assertEqual(r.stderr.replace("\r\n", "\n"), wanted)
                self.assertEqual(os.listdir(self.dir), [])
        r = subprocess.run([WINE_RUN, ZORVA_WIN, "--help"], cwd=self.dir, env=env, stdin=subprocess.DEVNULL,
                           capture_output=True, text=True, timeout=FIRST_START)
        self.assertEqual(r.returncode, 0, r.stderr)
        for option in ("-h, --help", "-V, --version"):
            self.assertIn(option, r.stdout)
        self.assertEqual(os.listdir(self.dir), [])


if __name__ == "__main__":
    unittest.main()
