"""The built binary as a citizen of the terminal: the terminal's job-control
keys, Ctrl+L, the keypad, any key, one lit label, --help and --version,
terminals that cannot show the screen, redirected standard input and output,
and a signal while a child program runs."""
import fcntl
import os
import pty
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import termios
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from tmuxlib import E2ETestCase, Session, ZORVA_BIN, snapshot, wait_file, wait_until  # noqa: E402

BLUE, GREEN, CYAN, LIGHT_GREEN, LIGHT_CYAN, WHITE, YELLOW = 1, 2, 3, 10, 11, 15, 14

KEY_HELP = "ENTRAR=Siguiente  F1=Nuevo  F2=Reiniciar  F4=Imprimir  F9=Eliminar  ESC=Salida"


def record(line, hits):
    b = line.encode("cp850")
    return bytes([len(b)]) + b + bytes(255 - len(b)) + bytes([hits])


VOCABULARY = record("header", 0) + record("Black > Negro", 2) + record("Blue > Azul", 4)

# Records its pid and whether its standard input and output are a terminal,
# then stays until it is ended (or for half a minute).
FAKE_NOTEPAD = r"""#!/bin/sh
PATH=/usr/bin:/bin
seen=; [ -t 0 ] && seen=in-tty; [ -t 1 ] && seen="$seen out-tty"
echo $seen > "$REC_DIR/stdio.tmp"
mv "$REC_DIR/stdio.tmp" "$REC_DIR/stdio.txt"
%s
echo $$ > "$REC_DIR/pid.tmp"
mv "$REC_DIR/pid.tmp" "$REC_DIR/pid.txt"
exec sleep 30
"""


def program_pid(s):
    """The program's process, however deep below the pane's shell."""
    todo = [int(s.display("#{pane_pid}"))]
    while todo:
        pid = todo.pop()
        r = subprocess.run(["pgrep", "-P", str(pid)], capture_output=True, text=True)
        for kid in map(int, r.stdout.split()):
            with open("/proc/%d/comm" % kid) as f:
                if f.read().strip() == "zorva":
                    return kid
            todo.append(kid)
    raise AssertionError("program process not found")


def process_state(pid):
    with open("/proc/%d/stat" % pid) as f:
        return f.read().rsplit(")", 1)[1].split()[0]


class Terminal(E2ETestCase):
    def setUp(self):
        super().setUp()
        with open(self.path("ZORVA.DAT"), "wb") as f:
            f.write(VOCABULARY)
        open(self.path("ZVLEAME.TXT"), "wb").close()
        self.rec = tempfile.mkdtemp(prefix="zorva-e2e-rec-")

    def tearDown(self):
        super().tearDown()
        shutil.rmtree(self.rec, ignore_errors=True)

    def env(self):
        # Only the test's own programs can be found; no stand-in editor.
        return {"PATH": self.rec, "REC_DIR": self.rec, "VISUAL": None, "EDITOR": None, "BROWSER": None}

    def question(self, **kw):
        kw.setdefault("env", self.env())
        s = self.start(**kw)
        s.wait_text("Black ?")
        return s

    def assertAnswered(self, s):
        """The answer "negro" was graded right: the next question is asked
        (a wrong answer asks the same again), the entry line shown in green
        (light green, or bold green with 8 colours) where there are colours."""
        rows = s.wait_text("Blue ?")
        self.assertText(rows, 2, 9, "Black > Negro")
        cell = rows[8][1]
        if cell.fg is not None:
            self.assertIn((cell.fg, cell.bold), ((LIGHT_GREEN, False), (GREEN, True)))

    def settled_vocabulary(self):
        """ZORVA.DAT as start-up left it (sorted, its header written)."""
        return self.read_bytes("ZORVA.DAT")

    def test_interrupt_and_quit_keys_end_the_program_the_orderly_way(self):
        for key, sig in (("C-c", signal.SIGINT), ("C-\\", signal.SIGQUIT)):
            with self.subTest(key=key):
                s = self.question(shell_prefix="ulimit -c 0;")
                asked = self.settled_vocabulary()
                s.type("neg")
                s.keys(key)
                self.assertEqual(s.exit_status(), 128 + sig)
                self.assertRestored(s)
                self.assertEqual(s.stderr(), "")
                # The record being asked is left as it was; nothing else was written.
                self.assertEqual(self.read_bytes("ZORVA.DAT"), asked)
                self.assertEqual(sorted(os.listdir(self.dir)),
                                 ["ZORVA.DAT", "ZVCOPIA.TXT", "ZVDIARIO.TXT", "ZVLEAME.TXT", "ZVNUEVO.TXT"])
                # The session that the signal ended has its end in the log.
                self.assertTrue(self.read_bytes("ZVDIARIO.TXT").endswith(b"\tfin\t\t\t\n"))
                s.close()

    def test_line_settings_let_the_job_control_keys_act_and_flow_control_off(self):
        s = self.question()
        modes = s.line_settings()
        for flag in ("isig", "-icanon", "-echo", "-ixon", "-iexten"):
            self.assertIn(flag, modes)
        # Ctrl+S and Ctrl+Q are characters, typed as their DOS glyphs; they
        # neither freeze the screen nor vanish.
        s.keys("C-s", "C-q")
        s.wait_for(lambda rows: s.row_text(12, rows).startswith(" \u203c\u25c4 "), what="the two glyphs")
        s.keys("BSpace", "BSpace")
        s.type("negro")
        s.keys("Enter")
        self.assertAnswered(s)
        s.keys("Escape")
        self.assertEqual(s.exit_status(), 0)

    def test_ctrl_z_suspends_with_the_terminal_restored_and_fg_repaints_the_same_question(self):
        s = self.question(interactive=True)
        s.type("neg")
        s.wait_for(lambda rows: s.row_text(12, rows).startswith(" neg "), what="typed text")
        program = program_pid(s)
        s.keys("C-z")
        wait_until(lambda: process_state(program) == "T", "the program stopped")
        s.wait_text("Stopped")
        state = s.terminal_state()
        self.assertEqual(state, {"alternate": False, "cursor_visible": True, "mouse": False, "keypad": False})
        s.type("fg")
        s.keys("Enter")
        rows = s.wait_for(lambda rows: s.row_text(12, rows).startswith(" neg ") and "zorva@example.org" in s.row_text(24, rows),
                          what="the screen repainted")
        self.assertText(rows, 36, 2, "Zorva 1.03", fg=LIGHT_CYAN, bg=BLUE)
        self.assertText(rows, 2, 11, "Black ?", fg=YELLOW, bg=BLUE)
        self.assertText(rows, 2, 12, "neg", fg=LIGHT_CYAN, bg=BLUE)
        self.assertText(rows, 2, 20, KEY_HELP, fg=WHITE, bg=BLUE)
        self.assertEqual(s.cursor(), (5, 12))
        state = s.terminal_state()
        self.assertTrue(state["alternate"] and state["mouse"] and state["keypad"], state)
        # The typed text is still the answer's beginning.
        s.type("ro")
        s.keys("Enter")
        self.assertAnswered(s)
        s.keys("Escape")
        self.assertEqual(s.exit_status(), 0)
        self.assertRestored(s)

    def test_ctrl_l_repaints_a_garbled_screen_and_types_nothing(self):
        s = self.question()
        s.type("ne")
        good = s.wait_for(lambda rows: s.row_text(12, rows).startswith(" ne "), what="typed text")
        with open(s.display("#{pane_tty}"), "w") as tty:
            tty.write("\x1b[0m\x1b[2J\x1b[5;5HGARBAGE")
        s.wait_text("GARBAGE")
        s.keys("C-l")
        # What shows: a blank's foreground does not.
        flat = lambda rows: [(c.ch, c.bg) if c.ch == " " else (c.ch, c.fg, c.bg, c.bold)  # noqa: E731
                             for r in rows for c in r]
        s.wait_for(lambda rows: flat(rows) == flat(good), what="the screen as it was")
        self.assertEqual(s.cursor(), (4, 12))
        s.type("gro")
        s.keys("Enter")
        self.assertAnswered(s)
        s.keys("Escape")
        self.assertEqual(s.exit_status(), 0)

    def test_other_arguments_are_refused_in_a_terminal_too(self):
        before = snapshot(self.dir)[0]
        s = self.start(argv=[ZORVA_BIN, "--frobnicate", "ZORVA.DAT", "-x"], env=self.env())
        self.assertEqual(s.exit_status(), 2)
        self.assertEqual(s.stderr(), "zorva: unknown option '--frobnicate'\nTry 'zorva --help'.\n")
        self.assertEqual(snapshot(self.dir)[0], before)
        self.assertFalse(s.terminal_state()["mouse"], "pointer tracking switched on")

    def test_vt100_gets_no_pointer_tracking_and_a_stray_report_types_nothing(self):
        s = self.question(term="vt100")
        self.assertFalse(s.terminal_state()["mouse"], "pointer tracking switched on")
        # Reports the terminal would send had it been asked: dropped whole.
        s.mouse_x10(0, 53, 4)
        s.mouse_sgr(35, 53, 4, motion=True)
        s.type("negro")
        s.keys("Enter")
        self.assertAnswered(s)
        self.assertFalse(s.terminal_state()["mouse"])
        s.keys("Escape")
        self.assertEqual(s.exit_status(), 0)
        self.assertRestored(s)

    def test_keypad_types_what_it_shows_and_its_enter_is_enter(self):
        for term in ("tmux-256color", "screen", "xterm-256color", "vt100"):
            with self.subTest(term=term):
                with open(self.path("ZORVA.DAT"), "wb") as f:
                    f.write(VOCABULARY)
                s = self.question(term=term)
                self.assertTrue(s.terminal_state()["keypad"], "keypad mode on")
                s.keys("KP0", "KP1", "KP2", "KP3", "KP4", "KP5", "KP6", "KP7", "KP8", "KP9",
                       "KP/", "KP*", "KP-", "KP+", "KP.")
                s.raw("\x1bOl\x1bOX")  # the VT100 keypad's comma and equals sign
                typed = "0123456789/*-+.,="
                s.wait_for(lambda rows: s.row_text(12, rows).startswith(" " + typed + " "), what="keypad characters")
                # Keypad Enter grades: a wrong answer, logged, the line cleared.
                s.keys("KPEnter")
                rows = s.wait_for(lambda rows: typed in s.row_text(16, rows) and not s.row_text(12, rows).strip(),
                                  what="the wrong answer logged")
                self.assertText(rows, 2, 11, "Black ?")
                s.type("negro")
                s.keys("KPEnter")
                self.assertAnswered(s)
                s.keys("Escape")
                self.assertEqual(s.exit_status(), 0)
                s.close()

    def test_any_key_ends_the_welcome_screen_and_does_nothing_in_the_answer_line(self):
        # tmux key names, or text for a character code page 850 lacks.
        for key in ("F12", "F11", "S-F1", "BTab", "C-Left", "M-x", "C-Space", "€"):
            with self.subTest(key=key):
                sub = tempfile.mkdtemp(dir=self.dir)
                s = Session(sub, env={"PATH": sub, "VISUAL": None, "EDITOR": None})
                self.sessions.append(s)
                s.wait_text("ATENCION")
                send = s.type if key == "€" else s.keys
                send(key)
                s.wait_text("Black ?")
                # In the answer line the same key changes nothing.
                send(key)
                s.type("negro")
                s.keys("Enter")
                rows = s.wait_text("Blue ?")
                self.assertText(rows, 2, 9, "Black > Negro", fg=LIGHT_GREEN)
                s.keys("Escape")
                self.assertEqual(s.exit_status(), 0)
                s.close()

    def test_only_one_label_is_lit_when_the_pointer_jumps(self):
        s = self.question()
        labels = {"ESC=Salida": (70, 20), "F1=Nuevo": (20, 20), "zorva.example.org": (33, 23)}

        def lit(rows):
            return {text for text, (col, row) in labels.items()
                    if all(c.bg == GREEN for c in rows[row - 1][col - 1:col - 1 + len(text)])}

        for text in ("ESC=Salida", "F1=Nuevo", "zorva.example.org", "ESC=Salida"):
            col, row = labels[text]
            s.mouse_sgr(3, col + 1, row - 1, motion=True)
            rows = s.wait_for(lambda rows: lit(rows) == {text}, what="only %s lit" % text)
            self.assertText(rows, col, row, text, fg=WHITE, bg=GREEN)
            self.assertText(rows, 2, 20, "ENTRAR=Siguiente", bg=BLUE)
        # Put out, the web label is cyan on blue again.
        self.assertText(rows, 33, 23, "zorva.example.org", fg=CYAN, bg=BLUE)
        s.keys("Escape")
        self.assertEqual(s.exit_status(), 0)

    def test_redirected_standard_input_or_output_uses_the_terminal(self):
        notepad = os.path.join(self.rec, "NOTEPAD.EXE")
        with open(notepad, "w") as f:
            f.write(FAKE_NOTEPAD % "")
        os.chmod(notepad, 0o755)
        out = os.path.join(self.rec, "out.txt")
        for redirect in ("</dev/null", ">" + out, "</dev/null >" + out):
            with self.subTest(redirect=redirect):
                with open(self.path("ZORVA.DAT"), "wb") as f:
                    f.write(VOCABULARY)
                for name in ("stdio.txt", "pid.txt"):
                    if os.path.exists(os.path.join(self.rec, name)):
                        os.unlink(os.path.join(self.rec, name))
                s = self.question(redirect=redirect)
                s.type("negro")
                s.keys("Enter")
                self.assertAnswered(s)
                # A child is given the terminal as its standard input and output.
                s.keys("F1")
                wait_file(os.path.join(self.rec, "pid.txt"))
                with open(os.path.join(self.rec, "stdio.txt")) as f:
                    self.assertEqual(f.read().split(), ["in-tty", "out-tty"])
                with open(os.path.join(self.rec, "pid.txt")) as f:
                    os.kill(int(f.read()), signal.SIGTERM)
                s.wait_for(lambda rows: s.terminal_state()["mouse"], what="the terminal taken back")
                s.keys("Escape")
                self.assertEqual(s.exit_status(), 0)
                self.assertEqual(s.stderr(), "")
                self.assertRestored(s)
                if os.path.exists(out):
                    self.assertEqual(os.path.getsize(out), 0, "nothing goes to the redirected output")
                s.close()

    def test_without_a_controlling_terminal_it_says_so_and_touches_nothing(self):
        empty = tempfile.mkdtemp(dir=self.dir)
        r = subprocess.run([ZORVA_BIN], cwd=empty, stdin=subprocess.DEVNULL, capture_output=True,
                           start_new_session=True, env=dict(os.environ, TERM="xterm-256color"))
        self.assertEqual(r.returncode, 1)
        self.assertEqual(r.stderr, b"zorva: needs a terminal; 'zorva --plain' reads and writes lines.\n")
        self.assertEqual(r.stdout, b"")
        self.assertEqual(os.listdir(empty), [])

    def test_an_ending_signal_while_a_child_runs_ends_the_child_too(self):
        for sig, setup in ((signal.SIGTERM, ""), (signal.SIGHUP, ""),
                           (signal.SIGTERM, "trap '' TERM HUP")):  # one that ignores it is killed
            with self.subTest(signal=sig.name, child=setup or "obliging"):
                for name in ("stdio.txt", "pid.txt"):
                    if os.path.exists(os.path.join(self.rec, name)):
                        os.unlink(os.path.join(self.rec, name))
                notepad = os.path.join(self.rec, "NOTEPAD.EXE")
                with open(notepad, "w") as f:
                    f.write(FAKE_NOTEPAD % setup)
                os.chmod(notepad, 0o755)
                s = self.question()
                asked = self.settled_vocabulary()
                program = s.pid()
                s.keys("F1")
                wait_file(os.path.join(self.rec, "pid.txt"))
                with open(os.path.join(self.rec, "pid.txt")) as f:
                    child = int(f.read())
                os.kill(program, sig)
                self.assertEqual(s.exit_status(), 128 + sig)
                with self.assertRaises(ProcessLookupError, msg="the child outlived the program"):
                    os.kill(child, 0)
                self.assertRestored(s)
                self.assertEqual(self.read_bytes("ZORVA.DAT"), asked)
                s.close()


def run_in_pty(argv, cwd, env, actions=None, preexec=None):
    """Runs argv with a new pseudo-terminal as its controlling terminal.
    actions(proc, master, output) drives it; returns (status, output bytes,
    stderr bytes, line settings before, line settings after)."""
    master, slave = pty.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, b"\x19\x00\x50\x00\x00\x00\x00\x00")  # 25 rows, 80 columns
    before = termios.tcgetattr(slave)

    def child_setup():
        os.setsid()
        fcntl.ioctl(0, termios.TIOCSCTTY, 0)
        if preexec:
            preexec()

    p = subprocess.Popen(argv, cwd=cwd, env=env, stdin=slave, stdout=slave, stderr=subprocess.PIPE,
                         preexec_fn=child_setup)
    output = bytearray()

    def pump(until=None, timeout=10.0):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if until is not None and until in output:
                return True
            r, _, _ = select.select([master], [], [], 0.05)
            if r:
                try:
                    output.extend(os.read(master, 65536))
                except OSError:
                    break
            elif until is None and p.poll() is not None:
                return True
        return until is None or until in output

    try:
        if actions:
            actions(p, master, pump)
        status = p.wait(timeout=10)
        pump(timeout=0.5)
        after = termios.tcgetattr(slave)
        err = p.stderr.read()
    finally:
        if p.poll() is None:
            p.kill()
            p.wait()
        p.stderr.close()
        os.close(slave)
        os.close(master)
    return status, bytes(output), err, before, after


class TerminalBytes(E2ETestCase):
    """What the program sends the terminal, byte for byte, in a pseudo-terminal."""

    def env(self, term):
        env = {k: v for k, v in os.environ.items() if k not in ("VISUAL", "EDITOR", "BROWSER")}
        env.update({"PATH": self.dir, "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"})
        if term is None:
            env.pop("TERM", None)
        else:
            env["TERM"] = term
        return env

    def test_terminals_that_cannot_show_the_screen_are_refused_before_anything_is_written(self):
        for term in ("dumb", "no-such-terminal", None):
            with self.subTest(term=term):
                status, out, err, _, _ = run_in_pty([ZORVA_BIN], self.dir, self.env(term))
                self.assertEqual(status, 1)
                self.assertEqual(out, b"", "written to the terminal")
                self.assertEqual(err.decode(), "zorva: this terminal is not supported (TERM=%s); "
                                 "'zorva --plain' works on any.\n" % (term or ""))
                self.assertEqual(os.listdir(self.dir), [])

    def test_every_way_out_gives_the_cursor_its_own_style_and_the_line_settings_back(self):
        def esc(p, master, pump):
            self.assertTrue(pump(b"Black ?"))
            os.write(master, b"\x1b")

        def ctrl_c(p, master, pump):
            self.assertTrue(pump(b"Black ?"))
            os.write(master, b"neg\x03")

        def kill(sig):
            def action(p, master, pump):
                self.assertTrue(pump(b"Black ?"))
                os.kill(p.pid, sig)
            return action

        def limit_file_size():
            import resource
            resource.setrlimit(resource.RLIMIT_FSIZE, (4096, 4096))

        ways = [("Esc", esc, None, 0), ("Ctrl+C", ctrl_c, None, -signal.SIGINT),
                ("run-time error", None, limit_file_size, 101)]
        # Every signal whose default ends the process, those with a core too.
        for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGUSR1, signal.SIGUSR2, signal.SIGALRM, signal.SIGPIPE,
                    signal.SIGVTALRM, signal.SIGPROF, signal.SIGPOLL, signal.SIGXCPU, signal.SIGSYS, signal.SIGTRAP,
                    signal.SIGRTMIN + 3):
            ways.append((signal.Signals(sig).name if sig != signal.SIGRTMIN + 3 else "SIGRTMIN+3", kill(sig), None,
                         -sig))
        for name, action, preexec, expected in ways:
            with self.subTest(way=name):
                for f in os.listdir(self.dir):
                    os.unlink(self.path(f))
                if preexec is None:
                    open(self.path("ZVLEAME.TXT"), "wb").close()
                status, out, err, before, after = run_in_pty([ZORVA_BIN], self.dir, self.env("xterm-256color"),
                                                             action, preexec)
                self.assertEqual(status, expected, err)
                self.assertEqual(after, before, "line settings as found")
                # The last word on each mode: the underline cursor was set,
                # then the terminal's own style (0), never a fixed block (2).
                styles = re.findall(rb"\x1b\[(\d) q", out)
                if name != "run-time error":
                    self.assertIn(b"3", styles, "the underline cursor was set")
                if styles:
                    self.assertEqual(styles[-1], b"0", "cursor style left as %r" % styles[-1])
                for on, off in ((b"\x1b[?1049h", b"\x1b[?1049l"), (b"\x1b=", b"\x1b>"), (b"\x1b[?25l", b"\x1b[?25h"),
                                (b"\x1b[?1003h", b"\x1b[?1003l")):
                    if on in out:
                        self.assertGreater(out.rfind(off), out.rfind(on), "%r left on" % on)


class SignalsAtTheWait(unittest.TestCase):
    """A signal that lands between the last look at the signals and the wait
    for a key (a hook of the harness raises it there) ends the wait at once,
    the terminal restored; SIGALRM ends a wait for a lock the same way."""

    HARNESS = os.path.join(os.path.dirname(ZORVA_BIN), "key_wait_harness")

    def setUp(self):
        if not os.path.exists(self.HARNESS):
            self.skipTest("harness not built: " + self.HARNESS)
        self.dir = tempfile.mkdtemp(prefix="zorva-e2e-wait-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.env = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8", LC_ALL="C.UTF-8")

    def check_restored(self, out, before, after):
        self.assertEqual(after, before, "line settings as found")
        for on, off in ((b"\x1b[?1049h", b"\x1b[?1049l"), (b"\x1b[?1003h", b"\x1b[?1003l"), (b"\x1b[?25l", b"\x1b[?25h")):
            if on in out:
                self.assertGreater(out.rfind(off), out.rfind(on), "%r left on" % on)

    def test_a_signal_just_before_the_key_wait_ends_it(self):
        for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT, signal.SIGUSR1):
            with self.subTest(signal=signal.Signals(sig).name):
                started = time.monotonic()
                status, out, err, before, after = run_in_pty([self.HARNESS, str(int(sig)), "key"], self.dir,
                                                             self.env)
                self.assertEqual(status, -sig, err)
                self.assertLess(time.monotonic() - started, 8, "ended only at a key")
                self.assertIn(b"waiting", out)
                self.check_restored(out, before, after)

    def test_sigalrm_ends_the_wait_for_a_lock(self):
        path = os.path.join(self.dir, "L.TXT")
        with open(path, "wb") as f:
            f.write(b"head\r\n")
        holder = open(path, "rb")
        self.addCleanup(holder.close)
        fcntl.flock(holder.fileno(), fcntl.LOCK_EX)
        status, out, err, before, after = run_in_pty([self.HARNESS, "0", "lock", path], self.dir, self.env)
        self.assertEqual(status, -signal.SIGALRM, err)
        self.check_restored(out, before, after)
        with open(path, "rb") as f:
            self.assertEqual(f.read(), b"head\r\n")


class Arguments(unittest.TestCase):
    """--help, --version and a bad command line need no terminal and touch no file."""

    def test_help_and_version(self):
        cases = [(["--version"], "version"), (["-V"], "version"), (["--help"], "help"), (["-h"], "help"),
                 (["-V", "--help"], "version"), (["--help", "-V"], "help"), (["--help", "--"], "help")]
        for args, what in cases:
            with self.subTest(args=args):
                empty = tempfile.mkdtemp(prefix="zorva-e2e-args-")
                try:
                    r = subprocess.run([ZORVA_BIN, *args], cwd=empty, stdin=subprocess.DEVNULL, capture_output=True,
                                       start_new_session=True, env=dict(os.environ, TERM="dumb"), timeout=10)
                    self.assertEqual(r.returncode, 0)
                    self.assertEqual(r.stderr, b"")
                    self.assertEqual(os.listdir(empty), [])
                    out = r.stdout.decode()
                    if what == "version":
                        self.assertEqual(out, "Zorva 1.03\n")
                    else:
                        self.assertTrue(out.startswith("Usage: zorva [-C DIR] [OPTION]...\n"), out)
                        for needed in ("current directory", "ZORVA.DAT", "F1", "F2", "F4", "F9", "Esc", "Ctrl+L",
                                       "Ctrl+Z", "PATH", "VISUAL", "EDITOR", "BROWSER", "TERM", "man zorva",
                                       "--import FILE...", "--export [FILE]", "--stats", "-C, --directory DIR"):
                            self.assertIn(needed, out)
                        for option in ("-h, --help", "-V, --version"):
                            self.assertIn(option, out)
                        self.assertTrue(all(len(line) <= 80 for line in out.splitlines()), "lines fit 80 columns")
                finally:
                    shutil.rmtree(empty, ignore_errors=True)

    def test_a_bad_command_line_is_refused(self):
        # A terminal type that works, so that only the command line can stop
        # the program from starting.
        unknown = "zorva: unknown option '%s'\nTry 'zorva --help'.\n"
        stray = "zorva: unexpected argument '%s'\nTry 'zorva --help'.\n"
        cases = [(["-v"], unknown % "-v"), (["-help"], unknown % "-help"), (["--verbose"], unknown % "--verbose"),
                 (["words.txt"], stray % "words.txt"), (["stray", "--help"], stray % "stray"),
                 (["--", "--help"], stray % "--help"), (["-"], stray % "-"), (["--version", "-x"], unknown % "-x"),
                 (["--help=1"], "zorva: option '--help' takes no argument\nTry 'zorva --help'.\n")]
        for args, message in cases:
            with self.subTest(args=args):
                empty = tempfile.mkdtemp(prefix="zorva-e2e-args-")
                try:
                    r = subprocess.run([ZORVA_BIN, *args], cwd=empty, stdin=subprocess.DEVNULL, capture_output=True,
                                       start_new_session=True, env=dict(os.environ, TERM="xterm"), timeout=10)
                    self.assertEqual(r.returncode, 2, r.stderr)
                    self.assertEqual(r.stdout, b"")
                    self.assertEqual(r.stderr.decode(), message)
                    self.assertEqual(os.listdir(empty), [])
                finally:
                    shutil.rmtree(empty, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()
