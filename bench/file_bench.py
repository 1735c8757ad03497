#!/usr/bin/env python3
"""Times every command of the program that walks the whole vocabulary file,
each beside a copy of the file with cp in the same run, on generated
vocabularies; and the peak memory and the answer line's latency.

  python3 bench/file_bench.py [SIZES...] [--reps N] [--keys N] [--lines N]

SIZES are numbers of entries (default 1000 100000 1000000); --reps (or REPS)
the runs per size, of which the median is shown (default 3); --keys the
keystrokes and Enters timed per run (default 100); --lines the typed lines
of the import (default 100000). The program is ZORVA_BIN (default
build/zorva); several programs separated by ":" are timed side by side, in
turns within each run, and compared at the end; the files go to a folder under TMPDIR, or under build/ when
TMPDIR is not set (1,000,000 entries need about 2 GB there), which is removed
at the end. Needs no root and no tmux: the program runs in a pty of 80x25
whose output a small terminal model below turns back into a screen.

What is timed, one table per size:
- start to first question: from the start of the process to the question
  on row 11 with the cursor back on the answer line;
- the same start with Esc at the first question, to the end of the process:
  the whole ordering, flushed, also where it is not done by the question;
- F4 at the first question: from the key sent at once to the editor's start;
- F4: from the key sent to the start of the editor, a NOTEPAD.EXE on PATH
  that only tells its start through a FIFO and ends;
- F2 with nothing to import: from the key to the first question of the
  new pass, after "Cargando..." and the ordering;
- the import of LINES typed lines (ZVNUEVO.TXT of "word K > translation K"):
  a start with them less a start without them (the template only), and less
  a start of the file that the import leaves, whose ordering is the same;
- the removal with every second entry learned, the last one too: a start
  of that file less a start of the file that the removal leaves, with the
  kept entries and none learned;
- --import of a deck of LINES tab-separated lines into an empty folder,
  beside cp of the ZORVA.DAT it makes;
- cp of ZORVA.DAT, and cp then fsync of the copy; for the removal the same
  of a file the size of the one it writes;
- keystroke to echo on the answer line, and Enter on an empty answer to the
  next question: from the byte written to the pty to the changed screen;
- peak memory: VmHWM of the program, read before Esc; and RssAnon (heap and
  stacks, without the pages of a view of a file, which are the file's cache)
  sampled every 10 ms through each run, the largest shown.
Each file is written, then flushed with sync, before it is read, so that
the program and cp find it alike in the page cache.
"""
import argparse
import fcntl
import os
import pty
import re
import select
import shlex
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
import gen_vocab  # noqa: E402

RECORD = 257
TEMPLATE = b"\r\n\r\nPalabra > Traducci\xf3n#1, Traducci\xf3n#2, Traducci\xf3n#N\r\n"
ROWS, COLS = 25, 80
STATUS_ROW, ANSWER_ROW = 10, 11  # 0-based rows 11 and 12
KEY_F2, KEY_F4, KEY_ESC, KEY_ENTER = b"\x1bOQ", b"\x1bOS", b"\x1b", b"\r"
TIMEOUT = 600.0
SAMPLE = 0.01  # seconds between samples of the program's memory


class Screen:
    """The screen as a terminal of the xterm kind shows it: characters only,
    colours dropped. Covers what ncurses sends for TERM=xterm-256color."""

    CSI = re.compile(rb"\x1b\[([0-?]*)([ -/]*)([@-~])")

    def __init__(self):
        self.grid = [[" "] * COLS for _ in range(ROWS)]
        self.row = self.col = 0
        self.top, self.bottom = 0, ROWS - 1
        self.wrap = False
        self.last = " "
        self.saved = (0, 0)
        self.pending = b""

    def text(self, row):
        return "".join(self.grid[row])

    def dump(self):
        return "\n".join(self.text(r).rstrip() for r in range(ROWS))

    def cursor(self):
        return self.row, self.col

    def _scroll_up(self, n=1):
        for _ in range(n):
            del self.grid[self.top]
            self.grid.insert(self.bottom, [" "] * COLS)

    def _scroll_down(self, n=1):
        for _ in range(n):
            del self.grid[self.bottom]
            self.grid.insert(self.top, [" "] * COLS)

    def _line_feed(self):
        self.wrap = False
        if self.row == self.bottom:
            self._scroll_up()
        elif self.row < ROWS - 1:
            self.row += 1

    def _put(self, ch):
        if self.wrap:
            self.col = 0
            self._line_feed()
        self.grid[self.row][self.col] = ch
        self.last = ch
        if self.col < COLS - 1:
            self.col += 1
        else:
            self.wrap = True

    def _csi(self, params, final):
        private = params.startswith(b"?") or params.startswith(b">")
        nums = [int(p) if p.isdigit() else 0 for p in params.lstrip(b"?>=").split(b";")] if params else []
        n = nums[0] if nums and nums[0] > 0 else 1
        if private or final in b"mhlntqc":
            if private and final in b"hl" and b"1049" in params:
                self._erase(0, ROWS, 0, COLS)
            return
        self.wrap = False
        if final == ord("A"):
            self.row = max(0, self.row - n)
        elif final in b"Be":
            self.row = min(ROWS - 1, self.row + n)
        elif final in b"Ca":
            self.col = min(COLS - 1, self.col + n)
        elif final == ord("D"):
            self.col = max(0, self.col - n)
        elif final == ord("E"):
            self.row, self.col = min(ROWS - 1, self.row + n), 0
        elif final == ord("F"):
            self.row, self.col = max(0, self.row - n), 0
        elif final in b"G`":
            self.col = min(COLS - 1, n - 1)
        elif final == ord("d"):
            self.row = min(ROWS - 1, n - 1)
        elif final in b"Hf":
            r = nums[0] if nums and nums[0] > 0 else 1
            c = nums[1] if len(nums) > 1 and nums[1] > 0 else 1
            self.row, self.col = min(ROWS - 1, r - 1), min(COLS - 1, c - 1)
        elif final == ord("J"):
            mode = nums[0] if nums else 0
            if mode == 0:
                self._erase(self.row, self.row + 1, self.col, COLS)
                self._erase(self.row + 1, ROWS, 0, COLS)
            elif mode == 1:
                self._erase(0, self.row, 0, COLS)
                self._erase(self.row, self.row + 1, 0, self.col + 1)
            else:
                self._erase(0, ROWS, 0, COLS)
        elif final == ord("K"):
            mode = nums[0] if nums else 0
            lo, hi = {0: (self.col, COLS), 1: (0, self.col + 1)}.get(mode, (0, COLS))
            self._erase(self.row, self.row + 1, lo, hi)
        elif final == ord("X"):
            self._erase(self.row, self.row + 1, self.col, min(COLS, self.col + n))
        elif final == ord("@"):
            line = self.grid[self.row]
            line[self.col:self.col] = [" "] * n
            del line[COLS:]
        elif final == ord("P"):
            line = self.grid[self.row]
            del line[self.col:self.col + n]
            line.extend([" "] * (COLS - len(line)))
        elif final in b"LM" and self.top <= self.row <= self.bottom:
            saved = self.top
            self.top = self.row
            (self._scroll_down if final == ord("L") else self._scroll_up)(n)
            self.top = saved
            self.col = 0
        elif final == ord("S"):
            self._scroll_up(n)
        elif final == ord("T"):
            self._scroll_down(n)
        elif final == ord("r"):
            self.top = (nums[0] - 1) if nums and nums[0] > 0 else 0
            self.bottom = (nums[1] - 1) if len(nums) > 1 and nums[1] > 0 else ROWS - 1
            self.row = self.col = 0
        elif final == ord("b"):
            for _ in range(n):
                self._put(self.last)

    def _erase(self, r0, r1, c0, c1):
        for r in range(max(0, r0), min(ROWS, r1)):
            for c in range(max(0, c0), min(COLS, c1)):
                self.grid[r][c] = " "

    def feed(self, data):
        data = self.pending + data
        self.pending = b""
        i, end = 0, len(data)
        while i < end:
            b = data[i]
            if b == 0x1B:
                if i + 1 >= end:
                    break
                nxt = data[i + 1]
                if nxt == ord("["):
                    m = self.CSI.match(data, i)
                    if not m:
                        if re.fullmatch(rb"\x1b\[[0-?]*[ -/]*", data[i:]):
                            break  # the rest comes with the next read
                        i += 2
                        continue
                    self._csi(m.group(1), m.group(3)[0])
                    i = m.end()
                elif nxt == ord("]"):
                    stop = re.compile(rb"\x07|\x1b\\").search(data, i)
                    if not stop:
                        break
                    i = stop.end()
                elif nxt in b"()*+":
                    if i + 2 >= end:
                        break
                    i += 3
                else:
                    if nxt == ord("7"):
                        self.saved = (self.row, self.col)
                    elif nxt == ord("8"):
                        self.row, self.col = self.saved
                    elif nxt == ord("D"):
                        self._line_feed()
                    elif nxt == ord("E"):
                        self.col = 0
                        self._line_feed()
                    elif nxt == ord("M"):
                        self.wrap = False
                        if self.row == self.top:
                            self._scroll_down()
                        elif self.row > 0:
                            self.row -= 1
                    i += 2
            elif b == 0x0D:
                self.col, self.wrap = 0, False
                i += 1
            elif b in (0x0A, 0x0B, 0x0C):
                self._line_feed()
                i += 1
            elif b == 0x08:
                self.col, self.wrap = max(0, self.col - 1), False
                i += 1
            elif b == 0x09:
                self.col = min(COLS - 1, (self.col // 8 + 1) * 8)
                i += 1
            elif b < 0x20 or b == 0x7F:
                i += 1
            else:
                size = 1 if b < 0x80 else 2 if b < 0xE0 else 3 if b < 0xF0 else 4
                if i + size > end:
                    break
                self._put(data[i:i + size].decode("utf-8", "replace"))
                i += size
        self.pending = data[i:]


class Program:
    """The program in a pty; every read of its output goes through the screen."""

    def __init__(self, binary, workdir, env):
        self.screen = Screen()
        self.raw = bytearray()  # everything since the last mark()
        self.closed = False
        self.started = time.perf_counter()
        pid, fd = pty.fork()
        if pid == 0:
            try:
                os.chdir(workdir)
                fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLS, 0, 0))
                os.execve(binary, [binary], env)
            finally:
                os._exit(127)
        self.pid, self.fd = pid, fd
        self.name = os.path.basename(binary)[:15]
        self.anon_kib = 0  # the largest RssAnon seen
        self.ended = None

    def sample(self):
        """RssAnon now (heap and stacks; pages of a view of a file are not in it)."""
        try:
            with open("/proc/%d/status" % self.pid) as f:
                status = f.read()
        except OSError:
            return
        fields = dict(line.split(":", 1) for line in status.splitlines() if ":" in line)
        # Not yet the program: the forked copy of this script before its exec.
        if fields.get("Name", "").strip() != self.name or "RssAnon" not in fields:
            return
        self.anon_kib = max(self.anon_kib, int(fields["RssAnon"].split()[0]))

    def _read(self, timeout, others=()):
        """Reads what is there within timeout, RssAnon sampled at least every
        SAMPLE seconds meanwhile; returns the other fds that are ready."""
        while timeout > SAMPLE:
            self.sample()
            ready = self._read_once(SAMPLE, others)
            if ready or self.closed or self.fd in self._last:
                return ready
            timeout -= SAMPLE
        self.sample()
        return self._read_once(timeout, others)

    def _read_once(self, timeout, others=()):
        self._last = []
        if self.closed:
            ready, _, _ = select.select(list(others), [], [], timeout)
            return ready
        ready, _, _ = select.select([self.fd, *others], [], [], timeout)
        self._last = ready
        if self.fd in ready:
            try:
                data = os.read(self.fd, 65536)
            except OSError:
                data = b""
            if not data:
                self.closed = True
                self.ended = time.perf_counter()
            else:
                self.screen.feed(data)
                self.raw += data
        return [r for r in ready if r != self.fd]

    def send(self, data):
        os.write(self.fd, data)
        return time.perf_counter()

    def mark(self):
        self.raw = bytearray()

    def wait(self, predicate, what, timeout=TIMEOUT):
        """The moment the screen first satisfies predicate."""
        deadline = time.perf_counter() + timeout
        while not predicate(self.screen):
            if self.closed:
                raise RuntimeError("program ended while waiting for %s; screen:\n%s" % (what, self.screen.dump()))
            if time.perf_counter() > deadline:
                raise RuntimeError("timed out waiting for %s; screen:\n%s" % (what, self.screen.dump()))
            self._read(1.0)
        return time.perf_counter()

    def wait_fd(self, fd, what, timeout=TIMEOUT):
        """The moment fd becomes readable, the program's output read meanwhile."""
        deadline = time.perf_counter() + timeout
        while True:
            if self._read(1.0, [fd]):
                return time.perf_counter()
            if time.perf_counter() > deadline:
                raise RuntimeError("timed out waiting for %s; screen:\n%s" % (what, self.screen.dump()))

    def quiet(self, seconds=0.05, timeout=TIMEOUT):
        """Reads until the program has written nothing for `seconds`."""
        deadline = time.perf_counter() + timeout
        last = len(self.raw)
        while time.perf_counter() < deadline:
            self._read(seconds)
            if len(self.raw) == last or self.closed:
                return
            last = len(self.raw)

    def peak_kib(self):
        with open("/proc/%d/status" % self.pid) as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
        return 0

    def quit(self):
        """Esc, then the exit status; a program that does not end is killed.
        The moment it ended is in self.ended."""
        try:
            self.send(KEY_ESC)
            deadline = time.perf_counter() + 60
            while not self.closed and time.perf_counter() < deadline:
                self._read(1.0)
        finally:
            if not self.closed:
                os.kill(self.pid, signal.SIGKILL)
            _, status = os.waitpid(self.pid, 0)
            if self.ended is None:
                self.ended = time.perf_counter()
            os.close(self.fd)
        return os.waitstatus_to_exitcode(status)


def question(screen):
    """The question on the status row, once the cursor waits on the answer line."""
    text = screen.text(STATUS_ROW).rstrip()
    if text.endswith("?") and screen.cursor() == (ANSWER_ROW, 1):
        return text
    return None


def sync_file(path):
    fd = os.open(path, os.O_RDONLY)
    try:
        os.fsync(fd)
    finally:
        os.close(fd)


def copy_time(src, dst, flush):
    """cp of src, and with flush an fsync of the copy, as one time."""
    os.sync()
    t0 = time.perf_counter()
    subprocess.run(["cp", src, dst], check=True)
    if flush:
        sync_file(dst)
    t = time.perf_counter() - t0
    os.unlink(dst)
    os.sync()
    return t


def append_records(path, lines):
    with open(path, "ab") as f:
        f.write(b"".join(gen_vocab.record(line, 0) for line in lines))


def keep_unlearned(src, dst):
    """The file that the removal leaves: header and the entries below 14."""
    with open(src, "rb") as f, open(dst, "wb") as out:
        out.write(f.read(RECORD))
        while True:
            block = f.read(RECORD * 4096)
            if not block:
                break
            out.write(b"".join(block[k:k + RECORD] for k in range(0, len(block), RECORD)
                               if block[k + RECORD - 1] < 14))


class Bench:
    def __init__(self, binaries, root, reps, keys, lines):
        self.binaries, self.root, self.reps, self.keys, self.lines = binaries, root, reps, keys, lines
        self.binary = binaries[0]
        self.bin = os.path.join(root, "bin")
        os.mkdir(self.bin)
        self.fifo = os.path.join(root, "editor.fifo")
        os.mkfifo(self.fifo)
        # Held open for reading and writing, so that the editor's open never
        # blocks and the FIFO shows readable only once it has written.
        self.fifo_fd = os.open(self.fifo, os.O_RDWR | os.O_NONBLOCK)
        editor = os.path.join(self.bin, "NOTEPAD.EXE")
        with open(editor, "w") as f:
            f.write("#!/bin/sh\nprintf x >%s\nexit 0\n" % shlex.quote(self.fifo))
        os.chmod(editor, 0o755)
        self.env = {"TERM": "xterm-256color", "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8", "HOME": root,
                    "PATH": self.bin + ":/usr/bin:/bin"}
        self.editor_alone = self._editor_alone()

    def _drain_fifo(self):
        try:
            while os.read(self.fifo_fd, 4096):
                pass
        except BlockingIOError:
            pass

    def _editor_alone(self):
        """The fake editor's own start: what F4 measures beyond the program."""
        times = []
        for _ in range(20):
            t0 = time.perf_counter()
            proc = subprocess.Popen([os.path.join(self.bin, "NOTEPAD.EXE"), "ZVLISTA.TXT"])
            select.select([self.fifo_fd], [], [], 10)
            times.append(time.perf_counter() - t0)
            self._drain_fifo()
            proc.wait()
        return statistics.median(times)

    def _session_dir(self, vocabulary, new_vocabulary=TEMPLATE):
        work = tempfile.mkdtemp(prefix="run-", dir=self.root)
        shutil.copyfile(vocabulary, os.path.join(work, "ZORVA.DAT"))
        # Not a first run: no welcome screen, no learned-copy header to write.
        open(os.path.join(work, "ZVLEAME.TXT"), "wb").close()
        open(os.path.join(work, "ZVCOPIA.TXT"), "wb").close()
        with open(os.path.join(work, "ZVNUEVO.TXT"), "wb") as f:
            f.write(new_vocabulary)
        os.sync()
        return work

    def _finish(self, prog, work):
        peak = prog.peak_kib()
        status = prog.quit()
        if status != 0:
            raise RuntimeError("program ended with status %d; screen:\n%s" % (status, prog.screen.dump()))
        shutil.rmtree(work)
        os.sync()
        return peak

    def start_only(self, vocabulary, new_vocabulary=TEMPLATE, out=None):
        """Start to first question, and the peak memory; with `out`, also the
        time to the end after Esc at the question (a replacement still being
        written is waited for), and the peak of RssAnon."""
        work = self._session_dir(vocabulary, new_vocabulary)
        prog = Program(self.binary, work, self.env)
        first = prog.wait(question, "the first question") - prog.started
        peak = self._finish(prog, work)
        if out is not None:
            out["end"] = prog.ended - prog.started
            out["anon"] = prog.anon_kib
        return first, peak

    def f4_at_once(self, vocabulary):
        """F4 sent as soon as the first question is there: key to editor."""
        work = self._session_dir(vocabulary)
        prog = Program(self.binary, work, self.env)
        prog.wait(question, "the first question")
        self._drain_fifo()
        t0 = prog.send(KEY_F4)
        took = prog.wait_fd(self.fifo_fd, "the editor") - t0
        self._drain_fifo()
        prog.quiet(0.1)
        self._finish(prog, work)
        return took, prog.anon_kib

    def deck_import(self, deck):
        """zorva --import of a deck into an empty folder, and cp of the
        ZORVA.DAT it makes, each as one time."""
        work = tempfile.mkdtemp(prefix="deck-", dir=self.root)
        try:
            os.sync()
            t0 = time.perf_counter()
            r = subprocess.run([self.binary, "-C", work, "--import", deck], stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
            t = time.perf_counter() - t0
            if r.returncode != 0:
                return None, None  # a program from before decks
            made = os.path.join(work, "ZORVA.DAT")
            return t, copy_time(made, os.path.join(work, "copy"), False)
        finally:
            shutil.rmtree(work, ignore_errors=True)

    def full(self, vocabulary):
        """Start, keystrokes, Enters, F4 and F2 in one run of the program."""
        out = {}
        work = self._session_dir(vocabulary)
        prog = Program(self.binary, work, self.env)
        out["start"] = prog.wait(question, "the first question") - prog.started
        prog.quiet()

        # Keystroke to echo: rows of 20 letters, each row sent as a (wrong) answer.
        echo = []
        while len(echo) < self.keys:
            for k in range(1, min(20, self.keys - len(echo)) + 1):
                t0 = prog.send(b"x")
                echo.append(prog.wait(lambda s, k=k: s.grid[ANSWER_ROW][k] == "x", "the echo") - t0)
            prog.send(KEY_ENTER)
            prog.wait(lambda s: s.text(ANSWER_ROW)[1:22].strip() == "" and question(s), "a cleared answer line")
            prog.quiet()
        out["echo"] = echo

        # Enter on an empty answer closes the question; the next one follows.
        enter = []
        for _ in range(self.keys):
            before = question(prog.screen)
            t0 = prog.send(KEY_ENTER)
            enter.append(prog.wait(lambda s: question(s) not in (None, before), "the next question") - t0)
        out["enter"] = enter
        prog.quiet()

        os.sync()
        self._drain_fifo()
        t0 = prog.send(KEY_F4)
        out["f4"] = prog.wait_fd(self.fifo_fd, "the editor") - t0
        self._drain_fifo()
        prog.quiet(0.1)

        os.sync()
        prog.mark()
        t0 = prog.send(KEY_F2)
        out["f2"] = prog.wait(lambda s: b"Cargando" in prog.raw and question(s), "the new pass") - t0
        out["peak"] = self._finish(prog, work)
        out["anon"] = prog.anon_kib
        return out

    def size(self, n):
        d = tempfile.mkdtemp(prefix="size-", dir=self.root)
        try:
            return self._size(n, d)
        finally:
            shutil.rmtree(d, ignore_errors=True)
            os.sync()

    def _size(self, n, d):
        plain, half, kept, imported = (os.path.join(d, x) for x in ("plain.dat", "half.dat", "kept.dat", "imported.dat"))
        gen_vocab.generate(plain, n, seed=1)
        gen_vocab.generate(half, n, seed=1, learned_last=True, learned_every=2)
        keep_unlearned(half, kept)
        typed = [b"word %d > translation %d" % (k, k) for k in range(self.lines)]
        new_vocabulary = b"".join(t + b"\r\n" for t in typed)
        deck = os.path.join(d, "deck.tsv")
        with open(deck, "wb") as f:
            f.write(b"".join(b"word %d\ttranslation %d\t%d\n" % (k, k, k % 14) for k in range(self.lines)))
        shutil.copyfile(plain, imported)
        append_records(imported, typed)
        os.sync()

        load_before = os.getloadavg()[0]
        shared = {k: [] for k in ("cp", "cps", "kcp", "kcps")}
        keys = ("start", "end", "f4", "f4now", "f2", "imp", "imp_base", "imp_after", "rem", "rem_base",
                "peak_main", "peak_imp", "peak_rem", "anon", "deck", "deckcp")
        per = {b: dict({k: [] for k in keys}, echo=[], enter=[]) for b in self.binaries}
        for rep in range(self.reps):
            print("  size %d, run %d of %d ..." % (n, rep + 1, self.reps), file=sys.stderr, flush=True)
            shared["cp"].append(copy_time(plain, os.path.join(d, "copy"), False))
            shared["cps"].append(copy_time(plain, os.path.join(d, "copy"), True))
            shared["kcp"].append(copy_time(kept, os.path.join(d, "copy"), False))
            shared["kcps"].append(copy_time(kept, os.path.join(d, "copy"), True))
            # The programs side by side, in turns, the order changing with each run.
            order = self.binaries if rep % 2 == 0 else self.binaries[::-1]
            for binary in order:
                self.binary = binary
                rows = per[binary]
                anon = []
                full = self.full(plain)
                for k in ("start", "f4", "f2"):
                    rows[k].append(full[k])
                rows["peak_main"].append(full["peak"])
                anon.append(full["anon"])
                rows["echo"] += full["echo"]
                rows["enter"] += full["enter"]
                out = {}
                rows["imp_base"].append(self.start_only(plain, out=out)[0])
                rows["end"].append(out["end"])
                anon.append(out["anon"])
                f4, a = self.f4_at_once(plain)
                rows["f4now"].append(f4)
                anon.append(a)
                with_lines, peak = self.start_only(plain, new_vocabulary, out=out)
                rows["imp"].append(with_lines)
                rows["peak_imp"].append(peak)
                anon.append(out["anon"])
                rows["imp_after"].append(self.start_only(imported)[0])
                removal, peak = self.start_only(half, out=out)
                rows["rem"].append(removal)
                rows["peak_rem"].append(peak)
                anon.append(out["anon"])
                rows["rem_base"].append(self.start_only(kept)[0])
                rows["anon"].append(max(anon))
                deck_time, deck_cp = self.deck_import(deck)
                if deck_time is not None:
                    rows["deck"].append(deck_time)
                    rows["deckcp"].append(deck_cp)
        load_after = os.getloadavg()[0]
        results = []
        for binary in self.binaries:
            rows = dict(per[binary])
            echo, enter = rows.pop("echo"), rows.pop("enter")
            rows.update(shared)
            results.append(dict(n=n, size=os.path.getsize(plain), kept_size=os.path.getsize(kept), rows=rows,
                                echo=echo, enter=enter, load=(load_before, load_after), binary=binary))
        return results


def median(xs):
    return statistics.median(xs)


def report(r, reps, lines, editor_alone):
    rows = r["rows"]
    binary = r["binary"]
    med = {k: median(v) for k, v in rows.items() if v}

    def diff(a, b):
        return median([x - y for x, y in zip(rows[a], rows[b])])

    cp, cps, kcp, kcps = med["cp"], med["cps"], med["kcp"], med["kcps"]
    n = r["n"]
    big = n >= 100000
    million = n >= 1000000

    def verdict(applies, value, limit, base):
        if not applies:
            return ""
        return "<= %gx %s: %s" % (limit, base, "ok" if value <= limit else "OVER")

    out = []
    out.append("== %s entries: ZORVA.DAT %.1f MB; median of %d runs; %s" % (
        format(n, ","), r["size"] / 1e6, reps, binary))
    out.append("   load average %.2f before, %.2f after; the fake editor alone starts in %.2f ms" % (
        r["load"][0], r["load"][1], editor_alone * 1e3))
    head = "%-52s %10s %8s %10s %9s  %s" % ("operation", "time s", "x cp", "x cp+fsync", "peak MiB", "target")
    out.append(head)
    out.append("-" * len(head))

    def line(label, t, base_cp, base_cps, peak=None, target=""):
        out.append("%-52s %10.4f %8.2f %10.2f %9s  %s" % (
            label, t, t / base_cp, t / base_cps, "%.1f" % (peak / 1024) if peak else "", target))

    out.append("%-52s %10.4f" % ("cp ZORVA.DAT", cp))
    out.append("%-52s %10.4f" % ("cp ZORVA.DAT, then fsync of the copy", cps))
    limit = 1.6 if million else 2
    line("start to first question", med["start"], cp, cps, max(rows["peak_main"]),
         verdict(big, med["start"] / cps, limit, "cp+fsync"))
    line("start, Esc at the first question, to the end", med["end"], cp, cps, None,
         verdict(big, med["end"] / cps, limit, "cp+fsync"))
    line("F4 at the first question: editor started", med["f4now"], cp, cps, None,
         verdict(million, med["f4now"] / cp, 3, "cp"))
    line("F4 later: study list written, editor started", med["f4"], cp, cps, None,
         verdict(big, med["f4"] / cp, 3, "cp"))
    line("F2, nothing to import: new pass, first question", med["f2"], cp, cps)
    line("import of %s lines: start" % format(lines, ","), med["imp"], cp, cps, max(rows["peak_imp"]))
    line("  start without them (template only)", med["imp_base"], cp, cps)
    imp = diff("imp", "imp_base")
    line("  extra over the start without them", imp, cp, cps, None, verdict(million, imp / cp, 3, "cp"))
    line("  start of the file the import leaves", med["imp_after"], cp, cps)
    line("  extra over the start of the file it leaves", diff("imp", "imp_after"), cp, cps)
    out.append("%-52s %10.4f" % ("cp of a file the size the removal writes (%.1f MB)" % (r["kept_size"] / 1e6), kcp))
    out.append("%-52s %10.4f" % ("  the same, then fsync of the copy", kcps))
    line("removal, every 2nd entry learned: start", med["rem"], kcp, kcps, max(rows["peak_rem"]))
    line("  start of the file it leaves (none learned)", med["rem_base"], kcp, kcps)
    rem = diff("rem", "rem_base")
    line("  removal: the extra time", rem, kcp, kcps, None, verdict(million, rem / kcps, 1.5, "cp+fsync"))
    if "deck" in med:
        line("--import of a deck of %s lines, empty folder" % format(lines, ","), med["deck"], med["deckcp"],
             med["deckcp"], None, verdict(lines >= 100000, med["deck"] / med["deckcp"], 3, "cp of the ZORVA.DAT made"))
    out.append("%-52s %10.3f ms" % ("keystroke to echo (median of %d)" % len(r["echo"]), median(r["echo"]) * 1e3))
    out.append("%-52s %10.3f ms" % ("Enter to next question (median of %d)" % len(r["enter"]), median(r["enter"]) * 1e3))
    peak = max(max(rows["peak_main"]), max(rows["peak_imp"]), max(rows["peak_rem"]))
    out.append("%-52s %10s %8s %10s %9.1f" % ("peak memory (VmHWM, file pages included), largest", "", "", "",
                                             peak / 1024))
    anon = max(rows["anon"])
    out.append("%-52s %10s %8s %10s %9.1f  %s" % ("peak RssAnon sampled through the runs, largest", "", "", "",
                                                 anon / 1024,
                                                 "<= 32 MiB: %s" % ("ok" if anon <= 32 * 1024 else "OVER")))
    out.append("   the removal rows are ratios to the copy of the size it writes; extras are medians of the"
               " differences within a run")
    return "\n".join(out)


def side_by_side(results):
    """The main rows of every program in one table."""
    def ratio(r, key, base):
        rows = r["rows"]
        return median(rows[key]) / median(rows[base])
    labels = [("start to first question, x cp+fsync", lambda r: ratio(r, "start", "cps")),
              ("start, Esc at once, to the end, x cp+fsync", lambda r: ratio(r, "end", "cps")),
              ("F4 at the first question, x cp", lambda r: ratio(r, "f4now", "cp")),
              ("import extra, s", lambda r: median([x - y for x, y in zip(r["rows"]["imp"], r["rows"]["imp_base"])])),
              ("removal extra, x cp+fsync of its size", lambda r: median(
                  [x - y for x, y in zip(r["rows"]["rem"], r["rows"]["rem_base"])]) / median(r["rows"]["kcps"])),
              ("keystroke to echo, ms", lambda r: median(r["echo"]) * 1e3),
              ("peak RssAnon, MiB", lambda r: max(r["rows"]["anon"]) / 1024)]
    out = ["-- %s entries side by side: %s" % (format(results[0]["n"], ","),
                                              "  |  ".join(r["binary"] for r in results))]
    for label, f in labels:
        out.append("%-46s %s" % (label, "  ->  ".join("%9.3f" % f(r) for r in results)))
    return "\n".join(out)


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                formatter_class=argparse.RawDescriptionHelpFormatter, epilog=__doc__)
    p.add_argument("sizes", nargs="*", type=int, default=[1000, 100000, 1000000])
    p.add_argument("--reps", type=int, default=int(os.environ.get("REPS", "3")))
    p.add_argument("--keys", type=int, default=100)
    p.add_argument("--lines", type=int, default=100000)
    a = p.parse_args()
    binaries = [os.path.abspath(b) for b in
                (os.environ.get("ZORVA_BIN") or os.path.join(ROOT, "build", "zorva")).split(os.pathsep)]
    for binary in binaries:
        if not os.access(binary, os.X_OK):
            sys.exit("no program at %s (set ZORVA_BIN)" % binary)
    if a.reps < 1 or a.keys < 1:
        sys.exit("--reps and --keys must be at least 1")
    parent = os.environ.get("TMPDIR") or os.path.join(ROOT, "build")
    os.makedirs(parent, exist_ok=True)
    root = tempfile.mkdtemp(prefix="zorva-file-bench-", dir=parent)
    try:
        bench = Bench(binaries, root, a.reps, a.keys, a.lines)
        for n in a.sizes:
            results = bench.size(n)
            for r in results:
                print(report(r, a.reps, a.lines, bench.editor_alone), flush=True)
                print(flush=True)
            if len(results) > 1:
                print(side_by_side(results), flush=True)
                print(flush=True)
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
