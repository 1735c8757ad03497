"""zorva --plain: the drill as lines of text. The same session on the study
screen in tmux and through --plain from a pipe leaves the same files and
asks the same questions; the transcript is text and line feeds only; it runs
where TERM is dumb, with the terminal in its own line mode; the ending
signals end it as they end the screen."""
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unicodedata
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from tmuxlib import ZORVA_BIN, E2ETestCase, record, records_of  # noqa: E402

# A vocabulary whose first pass has every case of the session in it; Red
# stands at 13 hits (asked the other way round) for the learned step.
ENTRIES = [(b"Black > Negro", 0), (b"Blue > Azul", 0), (b"Brown > Marr\xa2n; Casta\xa4o", 0),
           (b"Green > Verde", 0), (b"White > Blanco", 2), (b"Red > Rojo", 13)]
NEW_WORDS = b"Orange > Naranja\r\nPink > Rosa; Rosado\r\nSmall > Peque\xf1o\r\n"

F9, F2, F4, ESC = "F9", "F2", "F4", "Escape"
# The time at the start of each line of the study log, which two runs
# cannot share.
STAMP = re.compile(rb"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d\t", re.M)
PLAIN_COMMANDS = {F9: ":eliminar", F2: ":reiniciar", F4: ":imprimir", ESC: ":salir"}


def vocabulary(entries):
    return record(b"ZORVA", 0) + b"".join(record(line, hits) for line, hits in entries)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def control_bytes(data):
    """The bytes below 0x20 other than LF, and DEL."""
    return sorted({b for b in data if (b < 0x20 and b != 0x0A) or b == 0x7F})


class Policy:
    """What the learner does at each question: the answers planned for it,
    then F2 once new words are written, then F4, then Esc."""

    def __init__(self):
        self.plan = {"Black ?": ["negro"], "Blue ?": [":rojo", "azul"], "Brown ?": ["gris", "azúl", "verde"],
                     "Green ?": [""], "White ?": [F9], "Rojo ?": ["red"]}
        self.done = []

    def next(self, question):
        left = self.plan.get(question)
        if left:
            return left.pop(0)
        for step in (F2, F4):
            if step not in self.done:
                self.done.append(step)
                return step
        return ESC


class PlainRun:
    """zorva --plain with standard input and output pipes, read as it writes."""

    def __init__(self, folder, env, args=("--plain",)):
        self.p = subprocess.Popen([ZORVA_BIN, *args], cwd=folder, env=env, stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.out = b""
        self.seen = 0  # how much of out the prompts have been looked for in

    def prompt(self, timeout=10.0):
        """The next question or request line, once it is waiting for a line."""
        deadline = time.time() + timeout
        while True:
            while b"\n" in self.out[self.seen:]:
                end = self.out.index(b"\n", self.seen)
                line = self.out[self.seen:end].decode()
                self.seen = end + 1
                if line.endswith("?") or line.startswith("Por favor ingrese"):
                    return line
            left = deadline - time.time()
            if left <= 0:
                raise AssertionError("no prompt; transcript so far:\n" + self.out.decode(errors="replace"))
            ready, _, _ = select.select([self.p.stdout], [], [], left)
            if ready:
                chunk = os.read(self.p.stdout.fileno(), 65536)
                if not chunk:
                    raise AssertionError("ended before a prompt:\n" + self.out.decode(errors="replace"))
                self.out += chunk

    def until(self, text, timeout=10.0):
        """Reads on until `text` has been written."""
        deadline = time.time() + timeout
        while text not in self.out:
            left = deadline - time.time()
            if left <= 0 or not select.select([self.p.stdout], [], [], left)[0]:
                raise AssertionError("%r never came:\n%s" % (text, self.out.decode(errors="replace")))
            chunk = os.read(self.p.stdout.fileno(), 65536)
            if not chunk:
                raise AssertionError("ended before %r" % text)
            self.out += chunk

    def close(self):
        if self.p.poll() is None:
            self.p.kill()
            self.p.wait()
        for f in (self.p.stdin, self.p.stdout, self.p.stderr):
            f.close()

    def send(self, line):
        self.p.stdin.write(line.encode() + b"\n")
        self.p.stdin.flush()

    def finish(self, timeout=10.0):
        if not self.p.stdin.closed:
            self.p.stdin.close()
        self.p.wait(timeout=timeout)
        self.out += self.p.stdout.read()
        err = self.p.stderr.read()
        self.p.stdout.close()
        self.p.stderr.close()
        return self.p.returncode, err


def log_rows(rows):
    return ["".join(c.ch for c in r) for r in rows[4:10] + rows[13:17]]


def row(rows, n):
    return "".join(c.ch for c in rows[n - 1]).strip()


class PlainEndToEnd(E2ETestCase):
    def setUp(self):
        super().setUp()
        self.no_programs = tempfile.mkdtemp(prefix="zorva-e2e-noprog-")
        self.addCleanup(shutil.rmtree, self.no_programs, True)

    def env(self, **extra):
        env = {k: v for k, v in os.environ.items() if k not in ("VISUAL", "EDITOR", "BROWSER", "TERM")}
        env.update({"PATH": self.no_programs, "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"})
        env.update(extra)
        return env

    def folder(self, name, entries=ENTRIES, readme=True):
        folder = os.path.join(self.dir, name)
        os.makedirs(folder)
        with open(os.path.join(folder, "ZORVA.DAT"), "wb") as f:
            f.write(vocabulary(entries))
        if readme:
            open(os.path.join(folder, "ZVLEAME.TXT"), "wb").close()
        return folder

    def plain_run(self, folder):
        run = PlainRun(folder, self.env())
        self.addCleanup(run.close)
        return run

    def files(self, folder):
        """Every file's bytes; the study log's times as "T", once each line is
        seen to have one."""
        out = {}
        for name in sorted(os.listdir(folder)):
            with open(os.path.join(folder, name), "rb") as f:
                out[name] = f.read()
        if "ZVDIARIO.TXT" in out:
            log = out["ZVDIARIO.TXT"]
            self.assertEqual(len(STAMP.findall(log)), log.count(b"\n") - 1, log)
            out["ZVDIARIO.TXT"] = STAMP.sub(b"T\t", log)
        return out

    def write_new_words(self, folder):
        with open(os.path.join(folder, "ZVNUEVO.TXT"), "wb") as f:
            f.write(NEW_WORDS)

    def run_screen(self, folder):
        s = self.start_plain(folder=folder, env={"PATH": self.no_programs})
        policy, questions = Policy(), []
        rows = s.wait_for(lambda r: row(r, 11).endswith("?"), what="the first question")
        while True:
            question = row(rows, 11)
            questions.append(question)
            action = policy.next(question)
            before = log_rows(rows)
            if action == ESC:
                s.keys("Escape")
                self.assertEqual(s.exit_status(), 0)
                return questions
            if action == F4:
                s.keys("F4")
                s.wait_for(lambda r: os.path.exists(os.path.join(folder, "ZVLISTA.TXT")), what="ZVLISTA.TXT")
            elif action == F2:
                self.write_new_words(folder)
                s.keys("F2")
                # The import leaves the template behind; a new pass then asks.
                s.wait_for(lambda r: read(os.path.join(folder, "ZVNUEVO.TXT")) != NEW_WORDS,
                           what="the import")
            else:
                if action in (F9,):
                    s.keys("F9")
                else:
                    if action:
                        s.type(action)
                        s.wait_for(lambda r: row(r, 12) == action, what="the typed answer")
                    s.keys("Enter")
                # Every graded answer and F9 writes to one of the two logs.
                s.wait_for(lambda r: log_rows(r) != before, what="the result of %r" % action)
            rows = s.wait_for(lambda r: row(r, 11).endswith("?"), what="the next question")

    def run_plain(self, folder):
        run = self.plain_run(folder)
        policy, questions = Policy(), []
        while True:
            question = run.prompt()
            questions.append(question)
            action = policy.next(question)
            if action == F2:
                self.write_new_words(folder)
            if action in PLAIN_COMMANDS:
                run.send(PLAIN_COMMANDS[action])
            else:
                run.send(":" + action if action.startswith(":") else action)
            if action == ESC:
                status, err = run.finish()
                self.assertEqual((status, err), (0, b""))
                return questions, run.out

    def test_the_same_session_on_the_screen_and_in_plain_lines_leaves_the_same_files(self):
        screen_dir, plain_dir = self.folder("screen"), self.folder("plain")
        screen_questions = self.run_screen(screen_dir)
        plain_questions, transcript = self.run_plain(plain_dir)
        self.assertEqual(plain_questions, screen_questions)
        # Every case came up: the learned step, the deletion, F2's new pass.
        self.assertIn("Rojo ?", plain_questions)
        self.assertIn("White ?", plain_questions)
        screen_files, plain_files = self.files(screen_dir), self.files(plain_dir)
        self.assertEqual(sorted(plain_files), sorted(screen_files))
        for name in screen_files:
            self.assertEqual(plain_files[name], screen_files[name], name)
        # What the session did, so that two equally broken runs cannot pass.
        kept = dict(records_of(plain_files["ZORVA.DAT"]))
        self.assertEqual(kept[b"Red > Rojo"], 14)
        self.assertEqual(kept[b"White > Blanco"], 14)
        self.assertIn(b"Pink > Rosa; Rosado", kept)
        self.assertTrue(plain_files["ZVCOPIA.TXT"].endswith(b"Red > Rojo\r\n"))
        self.assertNotIn(b"White", plain_files["ZVCOPIA.TXT"])
        events = [line.split(b"\t")[1] for line in plain_files["ZVDIARIO.TXT"].splitlines()[1:]]
        self.assertEqual(events[0], b"inicio")
        self.assertEqual(events[-1], b"fin")
        self.assertEqual(events.count(b"borrada"), 1)
        self.assertEqual(events.count(b"bien"), 3)  # Black, Blue, the learned step
        text = transcript.decode()
        for line in ("Bien: Black > Negro", "Mal: :rojo (quedan 2 intentos)", "Bien: Blue > Azul",
                     "Mal: azúl (queda 1 intento)", "Fallada: Brown > Marrón; Castaño",
                     "Fallada: Green > Verde", "Eliminada: White > Blanco", "Aprendida: Rojo > Red", "ZVLISTA.TXT"):
            self.assertIn(line + "\n", text)
        self.assertEqual(control_bytes(transcript), [])

    def test_the_transcript_is_text_and_line_feeds_in_either_encoding(self):
        # Entries with the DOS glyphs of the control range, which the screen
        # shows as characters: never sent as the control bytes themselves.
        entries = [(b"Bell\x07 > Campana\x1f", 0), (b"Tab\x09 > Nulo\x00", 0), (b"\xa8Qu\x82? > What", 0)]
        for locale, ascii_only in (("C.UTF-8", False), ("C", True), ("POSIX", True)):
            with self.subTest(locale=locale):
                folder = self.folder("t-" + locale, entries, readme=False)
                r = subprocess.run([ZORVA_BIN, "--plain"], cwd=folder, input=b"x\n:ayuda\n:foo\n\n:imprimir\n",
                                   capture_output=True, env=self.env(LANG=locale, LC_ALL=locale), timeout=20)
                self.assertEqual((r.returncode, r.stderr), (0, b""))
                self.assertEqual(control_bytes(r.stdout), [])
                self.assertNotIn(b"\x1b", r.stdout)
                if ascii_only:
                    self.assertTrue(all(b < 0x80 for b in r.stdout), "ASCII under %s" % locale)
                    self.assertIn(b"Version Gratuita", r.stdout)
                else:
                    self.assertIn("Versión Gratuita".encode(), r.stdout)
                    self.assertIn("Campana▼".encode(), r.stdout)
                # The first run's welcome and readme as lines; no editor.
                self.assertIn(b"ATENCION\n", r.stdout)
                self.assertIn(b"  Eso es todo, gracias.\n", r.stdout)

    def test_ascii_look_alikes_are_the_letters_of_the_compatibility_decomposition(self):
        # Python's codecs and Unicode data as the independent source: where a
        # character's decomposition is ASCII letters and accents, the
        # look-alike is those letters; any other is some ASCII of its own.
        halves = [bytes(range(0x80, 0xC0)), bytes(range(0xC0, 0x100))]
        folder = self.folder("lookalikes", [(h + b" > x", 0) for h in halves])
        r = subprocess.run([ZORVA_BIN, "--plain"], cwd=folder, input=b"x\nx\n", capture_output=True,
                           env=self.env(LANG="C", LC_ALL="C"), timeout=20)
        self.assertEqual(r.returncode, 0)
        asked = [line for line in r.stdout.decode("ascii").split("\n") if line.endswith(" ?")][:2]
        for half, line in zip(halves, asked):
            pattern = ""
            for ch in half.decode("cp850"):
                parts = [c for c in unicodedata.normalize("NFKD", ch) if not unicodedata.combining(c)]
                plain = "".join(parts)
                if ch == "\xad":
                    pattern += "-"  # the soft hyphen shows as a hyphen, as on the screen
                elif parts and all(" " <= c <= "~" for c in parts):
                    pattern += re.escape(plain)
                else:
                    pattern += "[ -~]+?"
            self.assertRegex(line, "^" + pattern + " \\?$")

    def test_an_answer_that_begins_with_a_colon_is_typed_twice(self):
        folder = self.folder("colon", [(b"Colon > :", 0), (b"Two > ::", 0)])
        # The last line has no line end, the first a CR LF: both are lines.
        r = subprocess.run([ZORVA_BIN, "--plain"], cwd=folder, input=b"::\r\n:::", capture_output=True,
                           env=self.env(), timeout=20)
        self.assertEqual(r.returncode, 0)
        self.assertIn(b"Bien: Colon > :\n", r.stdout)
        self.assertIn(b"Bien: Two > ::\n", r.stdout)
        self.assertEqual([h for _, h in records_of(read(os.path.join(folder, "ZORVA.DAT")))][1:],
                         [1, 1])

    def test_results_are_told_by_what_happened_not_by_the_count(self):
        # 15 hits is what the delete command gives an entry before grading;
        # one stored with 15 (or 16, after a deletion where the empty answer
        # matched) is asked like any other, and its result is no deletion.
        folder = self.folder("past", [(b"Odd > Raro", 15), (b"Even > Par", 16), (b"Empty > a;", 0)])
        r = subprocess.run([ZORVA_BIN, "--plain"], cwd=folder, input=b":eliminar\nodd\npar\n", capture_output=True,
                           env=self.env(), timeout=20)
        self.assertEqual(r.returncode, 0)
        self.assertIn(b"Eliminada: Empty > a;\n", r.stdout)  # the empty item matched: still a deletion
        self.assertIn(b"Bien: Raro > Odd\n", r.stdout)
        self.assertIn(b"Bien: Even > Par\n", r.stdout)
        self.assertEqual(records_of(read(os.path.join(folder, "ZORVA.DAT")))[1:],
                         [(b"Empty > a;", 16), (b"Odd > Raro", 16), (b"Even > Par", 17)])

    def test_the_empty_vocabulary_asks_for_words_and_an_import_brings_them(self):
        folder = self.folder("empty", [])
        run = self.plain_run(folder)
        self.assertEqual(run.prompt(), "Por favor ingrese un nuevo vocabulario (:nuevo, :reiniciar, :salir)")
        run.until(b"Escriba en ZVNUEVO.TXT y use :reiniciar\n")
        self.write_new_words(folder)
        run.send(":reiniciar")
        self.assertEqual(run.prompt(), "Orange ?")
        status, err = run.finish()  # the end of the input quits
        self.assertEqual((status, err), (0, b""))

    def test_plain_lines_are_a_use_of_their_own_on_the_command_line(self):
        folder = self.folder("cmdline")
        before = self.files(folder)
        for args, message in ((["--plain", "--stats"], "option '--stats' cannot be combined with '--plain'"),
                              (["--import", "a.txt", "--plain"], "option '--plain' cannot be combined with '--import'"),
                              (["--plain=yes"], "option '--plain' takes no argument")):
            with self.subTest(args=args):
                r = subprocess.run([ZORVA_BIN, *args], cwd=folder, input=b"", capture_output=True, env=self.env(),
                                   timeout=20)
                self.assertEqual(r.returncode, 2)
                self.assertEqual(r.stderr.decode(), "zorva: %s\nTry 'zorva --help'.\n" % message)
                self.assertEqual(self.files(folder), before)
        # -C works for it as for every use.
        r = subprocess.run([ZORVA_BIN, "-C", folder, "--plain"], cwd=self.dir, input=b"negro\n", capture_output=True,
                           env=self.env(), timeout=20)
        self.assertEqual(r.returncode, 0)
        self.assertIn(b"Bien: Black > Negro\n", r.stdout)

    def test_a_write_protected_drive_is_refused_on_standard_error(self):
        if os.geteuid() != 0 or shutil.which("mount") is None:
            self.skipTest("needs root for a read-only mount")
        folder = self.folder("ro")
        if subprocess.run(["mount", "--bind", "-o", "ro", folder, folder], capture_output=True).returncode != 0:
            self.skipTest("no read-only bind mount here")
        self.addCleanup(subprocess.run, ["umount", folder], capture_output=True)
        subprocess.run(["mount", "-o", "remount,ro,bind", folder], capture_output=True)
        r = subprocess.run([ZORVA_BIN, "--plain"], cwd=folder, input=b"", capture_output=True, env=self.env(),
                           timeout=20)
        if b"protegida" not in r.stderr:
            self.skipTest("the mount is writable here: %r" % r.stderr)
        self.assertEqual(r.returncode, 0)
        self.assertEqual(r.stderr.decode(),
                         "zorva: La unidad está protegida contra escritura - no es posible continuar\n")
        self.assertEqual(r.stdout, b"")

    # --- in a terminal --------------------------------------------------------
    def start_in_terminal(self, folder, term="dumb"):
        return self.start_plain(folder=folder, term=term, argv=[ZORVA_BIN, "--plain"],
                                env={"PATH": self.no_programs})

    def test_a_dumb_terminal_keeps_its_own_line_editing_and_echo(self):
        for term in ("dumb", None):
            with self.subTest(term=term):
                folder = self.folder("dumb-%s" % term)
                s = self.start_in_terminal(folder, term=term)
                s.wait_text("Black ?")
                settings = s.line_settings()
                for flag in ("icanon", "echo", "isig", "icrnl"):
                    self.assertIn(flag, settings)
                # The terminal's own editing: the erased letters never reach the program.
                s.type("negrx")
                s.keys("BSpace")
                s.type("o")
                s.keys("Enter")
                s.wait_text("Bien: Black > Negro")
                s.type(":salir")
                s.keys("Enter")
                self.assertEqual(s.exit_status(), 0)
                self.assertEqual(s.stderr(), "")
                before, after = s.stty_around()
                self.assertEqual(after, before)
                self.assertFalse(s.terminal_state()["alternate"])

    def test_ending_signals_end_it_as_they_end_the_screen(self):
        cases = (("Ctrl+C", lambda s: s.keys("C-c"), 130), ("SIGTERM", signal.SIGTERM, 143),
                 ("SIGHUP", signal.SIGHUP, 129))
        for what, how, status in cases:
            with self.subTest(what):
                folder = self.folder("sig-" + what)
                s = self.start_in_terminal(folder)
                s.wait_text("Black ?")
                s.type("negro")
                s.keys("Enter")
                s.wait_text("Blue ?")
                before = read(os.path.join(folder, "ZORVA.DAT"))
                if callable(how):
                    how(s)
                else:
                    os.kill(s.pid(), how)
                self.assertEqual(s.exit_status(), status)
                self.assertEqual(read(os.path.join(folder, "ZORVA.DAT")), before)
                self.assertEqual(dict(records_of(before))[b"Black > Negro"], 1)
                self.assertEqual(sorted(os.listdir(folder)), ["ZORVA.DAT", "ZVCOPIA.TXT", "ZVDIARIO.TXT",
                                                              "ZVLEAME.TXT", "ZVNUEVO.TXT"])
                # The session's end is in the study log, as at Esc.
                self.assertEqual(read(os.path.join(folder, "ZVDIARIO.TXT")).splitlines()[-1].split(b"\t")[1],
                                 b"fin")

    def test_an_ending_signal_while_the_editor_runs_takes_its_copy_back(self):
        # The stand-in editor, on a terminal only, gets a UTF-8 copy; what it
        # saved before the end is in ZVNUEVO.TXT afterwards, and no copy is left.
        folder = self.folder("editor")
        editor = os.path.join(self.no_programs, "ed.sh")
        with open(editor, "w") as f:
            f.write('#!/bin/sh\nprintf "Sun > Sol\\n" > "$1"\ntouch "$1.saved"\nexec sleep 60\n')
        os.chmod(editor, 0o755)
        s = self.start_plain(folder=folder, term="dumb", argv=[ZORVA_BIN, "--plain"],
                             env={"PATH": self.no_programs + ":/usr/bin:/bin", "VISUAL": editor})
        s.wait_text("Black ?")
        s.type(":nuevo")
        s.keys("Enter")
        deadline = time.time() + 10
        while not any(n.endswith(".saved") for n in os.listdir(folder)) and time.time() < deadline:
            time.sleep(0.05)
        os.kill(s.pid(), signal.SIGTERM)
        self.assertEqual(s.exit_status(), 143)
        self.assertIn(b"Sun > Sol\r\n", read(os.path.join(folder, "ZVNUEVO.TXT")))
        left = [n for n in os.listdir(folder)
                if n not in ("ZORVA.DAT", "ZVCOPIA.TXT", "ZVDIARIO.TXT", "ZVLEAME.TXT", "ZVNUEVO.TXT")
                and not n.endswith(".saved")]
        self.assertEqual(left, [])


if __name__ == "__main__":
    unittest.main()
