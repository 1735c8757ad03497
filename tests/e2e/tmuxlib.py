"""Drives the built binary in a real terminal emulator (tmux) and reads the
screen back as a person sees it: characters, foreground and background.

Each Session has its own tmux server (-L socket, -f /dev/null), an 80x25
window, and a wrapper that records the program's exit status in a file.
"""
import itertools
import os
import re
import shlex
import shutil
import signal
import stat
import subprocess
import tempfile
import time
import unittest

ZORVA_BIN = os.environ.get("ZORVA_BIN") or os.path.join(
    os.path.dirname(__file__), "..", "..", "build", "zorva")

# ANSI colour number -> PC colour number.
ANSI_TO_PC = [0, 4, 2, 6, 1, 5, 3, 7]

ESC = "\x1b"


def record(line, hits):
    """One 257-byte vocabulary record: length byte, 255 text bytes, hits."""
    return bytes([len(line)]) + line + bytes(255 - len(line)) + bytes([hits])


def records_of(data):
    """(text, hits) of every whole record; a fragment at the end is left out."""
    return [(data[k + 1:k + 1 + data[k]], data[k + 256]) for k in range(0, len(data) - 256, 257)]


def snapshot(folder):
    """Every name in a folder with its kind, contents (or link target) and
    modification time, and the folder's own modification time: equal
    snapshots mean nothing was written, made, removed or renamed there."""
    names = {}
    for name in sorted(os.listdir(folder)):
        p = os.path.join(folder, name)
        st = os.lstat(p)
        if stat.S_ISLNK(st.st_mode):
            content = "link:" + os.readlink(p)
        elif stat.S_ISREG(st.st_mode):
            with open(p, "rb") as f:
                content = f.read()
        else:
            content = "kind:%o" % stat.S_IFMT(st.st_mode)
        names[name] = (content, st.st_mtime_ns, stat.S_IMODE(st.st_mode))
    return names, os.stat(folder).st_mtime_ns


def unprivileged_prefix():
    """A command prefix that runs a program as user nobody when we are root
    (root ignores permission bits), "" when we are not root, None when
    neither can be had."""
    if os.geteuid() != 0:
        return ""
    for prefix in (["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"],
                   ["runuser", "-u", "nobody", "--"]):
        if shutil.which(prefix[0]) is None:
            continue
        r = subprocess.run(prefix + ["/usr/bin/id", "-u"], capture_output=True, text=True)
        if r.returncode == 0 and r.stdout.strip() == "65534":
            return shlex.join(prefix)
    return None


class Cell:
    __slots__ = ("ch", "fg", "bg", "bold")

    def __init__(self, ch, fg, bg, bold):
        self.ch, self.fg, self.bg, self.bold = ch, fg, bg, bold

    def __repr__(self):
        return "Cell(%r, fg=%r, bg=%r%s)" % (self.ch, self.fg, self.bg, ", bold" if self.bold else "")


def _pc(ansi):
    """ANSI 0..15 -> PC colour; None stays None (the terminal default)."""
    if ansi is None:
        return None
    return ANSI_TO_PC[ansi & 7] + (8 if ansi >= 8 else 0)


def parse_capture(text, cols=80):
    """Parses `capture-pane -p -e` output into rows of Cells with PC colours."""
    rows = []
    fg = bg = None
    bold = False
    for line in text.split("\n"):
        row = []
        i = 0
        while i < len(line):
            ch = line[i]
            if ch == ESC and i + 1 < len(line) and line[i + 1] == "[":
                m = re.match(r"\x1b\[([0-9;:]*)([A-Za-z])", line[i:])
                if not m:
                    i += 1
                    continue
                i += m.end()
                if m.group(2) != "m":
                    continue
                params = [p for p in re.split("[;:]", m.group(1))] if m.group(1) else ["0"]
                j = 0
                while j < len(params):
                    p = int(params[j] or 0)
                    if p == 0:
                        fg = bg = None
                        bold = False
                    elif p == 1:
                        bold = True
                    elif p == 22:
                        bold = False
                    elif 30 <= p <= 37:
                        fg = p - 30
                    elif p == 39:
                        fg = None
                    elif 40 <= p <= 47:
                        bg = p - 40
                    elif p == 49:
                        bg = None
                    elif 90 <= p <= 97:
                        fg = p - 90 + 8
                    elif 100 <= p <= 107:
                        bg = p - 100 + 8
                    elif p in (38, 48) and j + 2 < len(params) and params[j + 1] == "5":
                        n = int(params[j + 2])
                        if p == 38:
                            fg = n
                        else:
                            bg = n
                        j += 2
                    j += 1
                continue
            row.append(Cell(ch, _pc(fg), _pc(bg), bold))
            i += 1
        # tmux leaves out trailing blank cells; their colours are unknown.
        while len(row) < cols:
            row.append(Cell(" ", None, None, False))
        rows.append(row)
        # capture-pane restarts attributes on each line as needed; keep state.
    return rows


_sessions = itertools.count()


class Session:
    """One program run in its own tmux server."""

    def __init__(self, workdir, term="xterm-256color", env=None, cols=80, rows=25, argv=None, shell_prefix="",
                 redirect="", interactive=False):
        """env: extra variables for the program; a value of None unsets one.
        redirect: redirections of the program's standard input or output
        (such as "</dev/null"). interactive: the program is started from an
        interactive shell with job control, where Ctrl+Z and fg work."""
        self.workdir = workdir
        # A name never used before in this process: an id() is reused once a
        # session is gone, and a server still exiting on a reused name makes
        # the next new-session fail with "server exited unexpectedly".
        self.socket = "zorva-e2e-%d-%d" % (os.getpid(), next(_sessions))
        # Kept outside the working directory, which tests list and may mount read-only.
        self.private = tempfile.mkdtemp(prefix="zorva-e2e-session-")
        self.status_file = os.path.join(self.private, "exit-status")
        self.stderr_file = os.path.join(self.private, "stderr")
        # The terminal's line settings before the program started and after it ended.
        self.stty_before = os.path.join(self.private, "stty-before")
        self.stty_after = os.path.join(self.private, "stty-after")
        cmd = shlex.join(argv or [ZORVA_BIN])
        full_env = {"TERM": term, "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"}
        if env:
            full_env.update(env)
        # tmux sets TERM for its panes itself, so the environment is given to
        # the program alone (a test's PATH must not hide the shell's tools).
        unset = " ".join("-u %s" % k for k, v in full_env.items() if v is None)
        assigns = " ".join("%s=%s" % (k, shlex.quote(v)) for k, v in full_env.items() if v is not None)
        run = "%s /usr/bin/env %s %s %s %s 2>%s" % (shell_prefix, unset, assigns, cmd, redirect,
                                                     shlex.quote(self.stderr_file))
        # The status is written last, so that whoever sees it sees the rest too.
        record = "stty -g > %s; echo $s > %s" % (shlex.quote(self.stty_after), shlex.quote(self.status_file))
        before = "stty -g > %s" % shlex.quote(self.stty_before)
        self.term = term
        if interactive:
            # The program is a job of an interactive shell, as typed at its
            # prompt; the shell records how it ended at the next prompt that
            # finds no job stopped.
            shell = ["/usr/bin/env", "PS1=$ ", "HISTFILE=/dev/null", "bash", "--norc", "--noprofile", "-i"]
            on_prompt = 's=$?; if [ -z "$(jobs -sp)" ]; then %s; PROMPT_COMMAND=; fi' % record
            typed = "%s; PROMPT_COMMAND=%s; %s" % (before, shlex.quote(on_prompt), run)
        else:
            # The shell outlives a Ctrl+C or Ctrl+\ meant for the program (a
            # trapped signal is the default again in the program).
            shell = ["bash", "--norc", "--noprofile", "-c",
                     "trap true INT QUIT; %s; %s; s=$?; %s; exec /bin/sleep 600" % (before, run, record)]
        self.tmux("new-session", "-d", "-x", str(cols), "-y", str(rows), "-c", workdir, *shell)
        # Keep the pane's size fixed whatever clients attach.
        self.tmux("set-option", "-g", "window-size", "manual")
        if interactive:
            self.wait_for(lambda rows: any(r[0].ch == "$" for r in rows), what="the prompt")
            self.type(typed)
            self.keys("Enter")

    def tmux(self, *args, check=True):
        r = subprocess.run(["tmux", "-L", self.socket, "-f", "/dev/null", *args],
                           capture_output=True, text=True)
        if check and r.returncode != 0:
            raise RuntimeError("tmux %s failed: %s" % (args, r.stderr))
        return r.stdout

    def close(self):
        subprocess.run(["tmux", "-L", self.socket, "kill-server"], capture_output=True)
        shutil.rmtree(self.private, ignore_errors=True)

    def pid(self):
        """The program's process id (the pane runs a shell that waits for it)."""
        shell = int(self.display("#{pane_pid}"))
        deadline = time.time() + 5
        while time.time() < deadline:
            r = subprocess.run(["pgrep", "-P", str(shell)], capture_output=True, text=True)
            kids = [int(p) for p in r.stdout.split()]
            for k in kids:
                try:
                    with open("/proc/%d/comm" % k) as f:
                        if f.read().strip() != "sleep":
                            return k
                except OSError:
                    pass
            time.sleep(0.05)
        raise AssertionError("program process not found")

    def terminal_state(self):
        """What the terminal was left in: alternate screen, cursor, mouse and keypad modes."""
        fmt = ("#{alternate_on} #{cursor_flag} #{mouse_any_flag} #{mouse_all_flag} #{mouse_button_flag} "
               "#{mouse_standard_flag} #{keypad_flag} #{keypad_cursor_flag}")
        a, c, any_, all_, btn, std, kp, kpc = self.display(fmt).split()
        return {"alternate": a == "1", "cursor_visible": c == "1",
                "mouse": "1" in (any_, all_, btn, std), "keypad": "1" in (kp, kpc)}

    def line_settings(self):
        """The pane terminal's line settings now, as stty -a lists them."""
        tty = self.display("#{pane_tty}")
        r = subprocess.run(["stty", "-a", "-F", tty], capture_output=True, text=True, check=True)
        return r.stdout.split()

    def stty_around(self):
        """The line settings (stty -g) before the program started and after it ended."""
        with open(self.stty_before) as f, open(self.stty_after) as g:
            return f.read().strip(), g.read().strip()

    # --- input -------------------------------------------------------------
    def keys(self, *names):
        """tmux key names: Enter, Escape, F1, BSpace, Left, ..."""
        self.tmux("send-keys", "-t", "0", *names)

    def type(self, text):
        self.tmux("send-keys", "-t", "0", "-l", text)

    def raw(self, data):
        """Raw bytes as the terminal would send them (escape sequences)."""
        self.tmux("send-keys", "-t", "0", "-l", data)

    def mouse_sgr(self, button, col0, row0, release=False, motion=False):
        b = button + (32 if motion else 0)
        self.raw("\x1b[<%d;%d;%d%s" % (b, col0 + 1, row0 + 1, "m" if release else "M"))

    def mouse_x10(self, button, col0, row0, motion=False):
        """X10 form: button 0..2 pressed, 3 released; +32 for motion."""
        b = button + (32 if motion else 0)
        self.raw("\x1b[M" + chr(32 + b) + chr(33 + col0) + chr(33 + row0))

    # --- output ------------------------------------------------------------
    def capture(self):
        return parse_capture(self.tmux("capture-pane", "-p", "-e", "-t", "0"))

    def text(self):
        return self.tmux("capture-pane", "-p", "-t", "0")

    def row_text(self, row1, rows=None):
        rows = rows or self.capture()
        return "".join(c.ch for c in rows[row1 - 1])

    def display(self, fmt):
        return self.tmux("display-message", "-p", "-t", "0", fmt).strip()

    def cursor(self):
        """1-based (column, row) of the terminal cursor."""
        x, y = self.display("#{cursor_x} #{cursor_y}").split()
        return int(x) + 1, int(y) + 1

    def wait_for(self, predicate, timeout=10.0, what="condition", after_end=False):
        """after_end: the program has ended, and what is awaited may still
        come from another process (wine's console gives its screen back
        after the program's status is in)."""
        deadline = time.time() + timeout
        last = None
        ended = False
        while time.time() < deadline:
            # Read before the capture: a screen taken after the end is final.
            ended = self.ended() and not after_end
            rows = self.capture()
            last = rows
            if predicate(rows):
                return self._settled(rows, predicate)
            if ended:
                break
            time.sleep(0.05)
        screen = "\n".join("".join(c.ch for c in r) for r in (last or []))
        if ended:
            with open(self.status_file) as f:
                status = f.read().strip()
            raise AssertionError("the program ended (status %s, standard error %r) before %s; screen:\n%s" % (
                status, self.stderr(), what, screen))
        raise AssertionError("timed out waiting for %s; screen:\n%s" % (what, screen))

    def _settled(self, rows, predicate, timeout=2.0):
        """The screen once the program has finished painting it: the terminal
        may be read in the middle of one repaint."""
        def flat(rs):
            return [(c.ch, c.fg, c.bg, c.bold) for r in rs for c in r]
        deadline = time.time() + timeout
        while time.time() < deadline:
            time.sleep(0.03)
            again = self.capture()
            if flat(again) == flat(rows) and predicate(again):
                return again
            rows = again
        return rows

    def wait_row(self, row1, text, timeout=10.0):
        """Waits until a screen row, blanks at its ends aside, is exactly `text`."""
        return self.wait_for(lambda rows: "".join(c.ch for c in rows[row1 - 1]).strip() == text,
                             timeout, "row %d to read %r" % (row1, text))

    def wait_text(self, text, timeout=10.0):
        return self.wait_for(lambda rows: any(text in "".join(c.ch for c in r) for r in rows),
                             timeout, repr(text))

    def exit_status(self, timeout=10.0):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if os.path.exists(self.status_file):
                with open(self.status_file) as f:
                    s = f.read().strip()
                if s:
                    return int(s)
            time.sleep(0.05)
        raise AssertionError("program did not end; screen:\n" + self.text())

    def stderr(self):
        with open(self.stderr_file) as f:
            return f.read()

    def ended(self):
        try:
            with open(self.status_file) as f:
                return f.read().strip() != ""
        except FileNotFoundError:
            return False

    def kill_program(self):
        """SIGKILL for a program still running (one stuck where it must not be)."""
        if self.ended():
            return
        try:
            os.kill(self.pid(), signal.SIGKILL)
        except (AssertionError, ProcessLookupError):
            pass


def wait_until(predicate, what, timeout=10.0):
    deadline = time.time() + timeout
    while time.time() < deadline:
        if predicate():
            return
        time.sleep(0.05)
    raise AssertionError("timed out waiting for " + what)


def wait_file(path, timeout=10.0):
    wait_until(lambda: os.path.exists(path), "%s to appear" % path, timeout)


class E2ETestCase(unittest.TestCase):
    """A test with a fresh working directory and sessions closed afterwards."""

    def setUp(self):
        if shutil.which("tmux") is None:
            self.skipTest("tmux is not installed")
        self.dir = tempfile.mkdtemp(prefix="zorva-e2e-")
        self.sessions = []

    def tearDown(self):
        for s in self.sessions:
            s.close()
        shutil.rmtree(self.dir, ignore_errors=True)

    def start(self, **kw):
        s = Session(self.dir, **kw)
        self.sessions.append(s)
        return s

    def start_plain(self, folder=None, env=None, **kw):
        """A run in which no editor or browser can be found, so that commands
        that would open one pass it over."""
        full = {"PATH": "/nonexistent", "VISUAL": None, "EDITOR": None, "BROWSER": None}
        full.update(env or {})
        s = Session(folder or self.dir, env=full, **kw)
        self.sessions.append(s)
        return s

    def path(self, name):
        return os.path.join(self.dir, name)

    def read_bytes(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def assertRestored(self, s):
        """The program ended with the terminal as it found it."""
        state = s.terminal_state()
        self.assertFalse(state["alternate"], "alternate screen left")
        self.assertTrue(state["cursor_visible"], "cursor hidden")
        self.assertFalse(state["mouse"], "mouse reporting left on")
        self.assertFalse(state["keypad"], "keypad mode left on")
        before, after = s.stty_around()
        self.assertEqual(after, before, "line settings as found")

    def assertText(self, rows, col1, row1, text, fg=None, bg=None):
        got = "".join(c.ch for c in rows[row1 - 1][col1 - 1:col1 - 1 + len(text)])
        self.assertEqual(got, text, "row %d from column %d" % (row1, col1))
        for k, c in enumerate(rows[row1 - 1][col1 - 1:col1 - 1 + len(text)]):
            if fg is not None and not c.ch.isspace():
                self.assertEqual(c.fg, fg, "foreground at column %d row %d" % (col1 + k, row1))
            if bg is not None:
                self.assertEqual(c.bg, bg, "background at column %d row %d" % (col1 + k, row1))
