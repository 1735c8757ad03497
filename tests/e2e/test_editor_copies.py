"""Words typed into a stand-in editor reach the vocabulary whatever the editor
does: saves after its command has returned, never saves, saves at once, or
finds its file made read-only. Driven through the built binary in tmux."""
import os
import shutil
import signal
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from tmuxlib import E2ETestCase, records_of  # noqa: E402

YELLOW = 14
NOBODY = 65534

# Records its arguments, then behaves as EDIT_MODE says.
FAKE_EDITOR = r"""#!/bin/sh
PATH=/usr/bin:/bin
printf '%s\n' "$*" >> "$REC_DIR/calls.txt"
case "$EDIT_MODE" in
  later) ( sleep 1; printf 'perro > dog\n' >> "$1" ) </dev/null >/dev/null 2>&1 & ;;
  now) printf 'perro > dog\n' >> "$1" ;;
  readonly) printf 'perro > dog\n' >> "$1"; chmod 0444 ZVNUEVO.TXT ;;
  saveandwait) printf 'perro > dog\n' >> "$1"; : > "$REC_DIR/saved"; exec sleep 60 ;;
  wait) : > "$REC_DIR/saved"; exec sleep 60 ;;
  # An overlong '>', U+037E, a '>' before U+0338 and a decomposed accent.
  odd) printf 'a \300\276 b\nuno\315\276dos > one\nmas >\314\270 x\nx\300\276y > z\ncafe\314\201 > coffee\n' >> "$1" ;;
esac
"""

TEMPLATE = b"\r\n\r\nPalabra > Traducci\xf3n#1, Traducci\xf3n#2, Traducci\xf3n#N\r\n"
FILES = ["ZORVA.DAT", "ZVLEAME.TXT", "ZVCOPIA.TXT", "ZVDIARIO.TXT", "ZVNUEVO.TXT"]
COPY = "ZVNUEVO.TXT.utf8"


def record(line, hits):
    b = line.encode("cp850")
    return bytes([len(b)]) + b + bytes(255 - len(b)) + bytes([hits])


class EditorCopies(E2ETestCase):
    def setUp(self):
        super().setUp()
        self.tools = tempfile.mkdtemp(prefix="zorva-e2e-tools-")
        self.rec = tempfile.mkdtemp(prefix="zorva-e2e-rec-")
        self.bin = os.path.join(self.tools, "bin")
        os.mkdir(self.bin)
        editor = os.path.join(self.bin, "fakeed")
        with open(editor, "w") as f:
            f.write(FAKE_EDITOR)
        os.chmod(editor, 0o755)
        with open(self.path("ZORVA.DAT"), "wb") as f:
            f.write(record("header", 0) + record("Black > Negro", 2) + record("Blue > Azul", 4))
        open(self.path("ZVLEAME.TXT"), "wb").close()
        self.prefix = ""
        self.argv = None

    def tearDown(self):
        super().tearDown()
        shutil.rmtree(self.tools, ignore_errors=True)
        shutil.rmtree(self.rec, ignore_errors=True)

    def run_as_unprivileged(self):
        """Root ignores permission bits: the program runs as nobody then."""
        if os.geteuid() != 0:
            return
        if shutil.which("setpriv") is None:
            self.skipTest("root without setpriv cannot run the program as nobody")
        # A copy of the binary that nobody may run, wherever the build lives.
        zorva = os.path.join(self.tools, "zorva")
        shutil.copy2(os.environ.get("ZORVA_BIN") or "build/zorva", zorva)
        for d in (self.tools, self.bin):
            os.chmod(d, 0o755)
        os.chmod(zorva, 0o755)
        os.chmod(self.rec, 0o777)
        for name in [self.dir] + [self.path(n) for n in os.listdir(self.dir)]:
            os.chown(name, NOBODY, NOBODY)
        self.prefix = "setpriv --reuid=%d --regid=%d --clear-groups" % (NOBODY, NOBODY)
        self.argv = [zorva]

    def start_with(self, mode):
        env = {"PATH": self.bin + ":/usr/bin:/bin", "EDITOR": "fakeed", "VISUAL": None, "BROWSER": None,
               "REC_DIR": self.rec, "EDIT_MODE": mode}
        s = self.start(env=env, shell_prefix=self.prefix, argv=self.argv)
        return s

    def poll(self, predicate, what, timeout=10.0):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if predicate():
                return
            time.sleep(0.05)
        raise AssertionError("timed out waiting for " + what)

    def calls(self):
        p = os.path.join(self.rec, "calls.txt")
        if not os.path.exists(p):
            return []
        with open(p) as f:
            return f.read().splitlines()

    def copy_bytes(self):
        try:
            with open(self.path(COPY), "rb") as f:
                return f.read()
        except OSError:
            return None

    def f1_and_back(self, s, n=1):
        """F1, then wait until the editor has been run and the program has the terminal again."""
        s.keys("F1")
        self.poll(lambda: len(self.calls()) >= n, "the editor to be run")
        self.assertEqual(self.calls()[n - 1], COPY)
        s.wait_for(lambda rows: s.terminal_state()["alternate"], what="the terminal taken back")

    def assertQuestion(self, s, text):
        rows = s.wait_text(text)
        self.assertText(rows, 2, 11, text, fg=YELLOW)

    def assertEndsCleanly(self, s):
        s.keys("Escape")
        self.assertEqual(s.exit_status(), 0)
        self.assertEqual(s.stderr(), "")

    def test_f2_imports_what_the_editor_saved_whenever_it_saved(self):
        cases = [
            # mode, what F2 must find: the new word asked first, or the old pass again
            ("later", "perro ?"),
            ("now", "perro ?"),
            ("never", "Black ?"),
        ]
        for mode, question in cases:
            with self.subTest(mode=mode):
                with open(self.path("ZORVA.DAT"), "wb") as f:
                    f.write(record("header", 0) + record("Black > Negro", 2) + record("Blue > Azul", 4))
                if os.path.exists(os.path.join(self.rec, "calls.txt")):
                    os.remove(os.path.join(self.rec, "calls.txt"))
                s = self.start_with(mode)
                self.assertQuestion(s, "Black ?")
                self.f1_and_back(s)
                if mode == "now":
                    self.poll(lambda: self.read_bytes("ZVNUEVO.TXT") == TEMPLATE + b"perro > dog\r\n",
                              "the save written back")
                    self.assertIsNone(self.copy_bytes())
                else:
                    # The command has returned; its copy waits, as the learner may still save it.
                    self.assertIsNotNone(self.copy_bytes())
                if mode == "later":
                    self.poll(lambda: (self.copy_bytes() or b"").endswith(b"perro > dog\n"), "the late save")
                s.keys("F2")
                self.poll(lambda: self.copy_bytes() is None and self.read_bytes("ZVNUEVO.TXT") == TEMPLATE,
                          "the import")
                self.assertQuestion(s, question)
                data = self.read_bytes("ZORVA.DAT")
                self.assertEqual(len(data), (4 if question == "perro ?" else 3) * 257)
                self.assertEndsCleanly(s)
                self.assertEqual(sorted(os.listdir(self.dir)), sorted(FILES))
                s.close()
                self.sessions.remove(s)

    def test_odd_bytes_an_editor_saves_make_no_separator(self):
        s = self.start_with("odd")
        self.assertQuestion(s, "Black ?")
        self.f1_and_back(s)
        s.keys("F2")
        self.poll(lambda: self.read_bytes("ZVNUEVO.TXT") == TEMPLATE and self.copy_bytes() is None, "the import")
        self.assertEndsCleanly(s)
        # The overlong '>' is two malformed bytes, no separator, so its line
        # holds none; NFC turns U+037E into no ';' and composes no '>' away.
        # (In the order the drill gave them.)
        self.assertEqual(sorted(records_of(self.read_bytes("ZORVA.DAT"))[1:]),
                         sorted([(t.encode("cp850"), h) for t, h in [
                             ("uno?dos > one", 0), ("mas > ? x", 0), ("x??y > z", 0), ("café > coffee", 0),
                             ("Black > Negro", 2), ("Blue > Azul", 4)]]))

    def test_a_late_save_reaches_the_next_start_after_esc(self):
        s = self.start_with("later")
        self.assertQuestion(s, "Black ?")
        self.f1_and_back(s)
        self.poll(lambda: (self.copy_bytes() or b"").endswith(b"perro > dog\n"), "the late save")
        self.assertEndsCleanly(s)
        # Taken back as the run ended, to be imported at the next start.
        self.assertIsNone(self.copy_bytes())
        self.assertEqual(self.read_bytes("ZVNUEVO.TXT"), TEMPLATE + b"perro > dog\r\n")
        again = self.start_with("never")
        self.assertQuestion(again, "perro ?")
        self.assertEndsCleanly(again)

    def test_a_file_made_read_only_keeps_the_words_for_the_next_start(self):
        self.run_as_unprivileged()
        s = self.start_with("readonly")
        self.assertQuestion(s, "Black ?")
        self.f1_and_back(s)
        # The program goes on with the drill.
        s.type("negro")
        s.keys("Enter")
        self.assertQuestion(s, "Blue ?")
        self.assertEndsCleanly(s)
        self.assertEqual(self.read_bytes("ZVNUEVO.TXT"), TEMPLATE)
        self.assertTrue(self.copy_bytes().endswith(b"perro > dog\n"))
        # Once the file may be written again, the next start brings the words in.
        os.chmod(self.path("ZVNUEVO.TXT"), 0o644)
        again = self.start_with("never")
        self.assertQuestion(again, "perro ?")
        self.assertIsNone(self.copy_bytes())
        self.assertEqual(self.read_bytes("ZVNUEVO.TXT"), TEMPLATE)
        self.assertEndsCleanly(again)

    def test_ending_signals_take_the_copies_back_as_esc_does(self):
        # Where the end comes: at a question after the editor returned
        # unsaved, or while the editor still runs, saved or not; and how: a
        # key the terminal turns into a signal, or a signal from elsewhere.
        # While the editor runs, Ctrl+C and Ctrl+\ are the editor's own.
        ways = [("never", "C-c", signal.SIGINT), ("never", "C-\\", signal.SIGQUIT)]
        for mode in ("never", "wait", "saveandwait"):
            ways += [(mode, None, sig) for sig in (signal.SIGTERM, signal.SIGHUP)]
        for mode, key, sig in ways:
            with self.subTest(mode=mode, key=key, signal=sig.name):
                with open(self.path("ZVNUEVO.TXT"), "wb") as f:
                    f.write(TEMPLATE)
                for name in ("calls.txt", "saved"):
                    if os.path.exists(os.path.join(self.rec, name)):
                        os.remove(os.path.join(self.rec, name))
                s = self.start_with(mode)
                try:
                    self.assertQuestion(s, "Black ?")
                    program = s.pid()
                    s.keys("F1")
                    self.poll(lambda: len(self.calls()) >= 1, "the editor to be run")
                    if mode == "never":
                        s.wait_for(lambda rows: s.terminal_state()["alternate"], what="the terminal taken back")
                        self.assertQuestion(s, "Black ?")
                    else:
                        self.poll(lambda: os.path.exists(os.path.join(self.rec, "saved")), "the editor's save")
                    self.assertIsNotNone(self.copy_bytes())
                    if key:
                        s.keys(key)
                    else:
                        os.kill(program, sig)
                    self.assertEqual(s.exit_status(timeout=30), 128 + sig, "ended by the signal")
                    self.assertIsNone(self.copy_bytes(), "no copy left")
                    self.assertEqual(sorted(os.listdir(self.dir)), sorted(FILES))
                    saved = TEMPLATE + (b"perro > dog\r\n" if mode == "saveandwait" else b"")
                    self.assertEqual(self.read_bytes("ZVNUEVO.TXT"), saved)
                    self.assertRestored(s)
                finally:
                    s.kill_program()
                    s.close()
                    self.sessions.remove(s)

    def test_a_signal_leaves_only_the_copy_its_file_cannot_take(self):
        self.run_as_unprivileged()
        s = self.start_with("readonly")
        self.assertQuestion(s, "Black ?")
        self.f1_and_back(s)
        self.assertQuestion(s, "Black ?")
        s.keys("C-c")
        self.assertEqual(s.exit_status(timeout=30), 128 + signal.SIGINT)
        self.assertEqual(self.read_bytes("ZVNUEVO.TXT"), TEMPLATE)
        self.assertTrue(self.copy_bytes().endswith(b"perro > dog\n"))
        self.assertEqual(sorted(os.listdir(self.dir)), sorted(FILES + [COPY]))


if __name__ == "__main__":
    unittest.main()
