"""Ends the program did not choose: its terminal vanishing, memory running out."""
import os
import pty
import select
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from tmuxlib import E2ETestCase, ZORVA_BIN  # noqa: E402


class AbruptEnds(E2ETestCase):
    def test_terminal_that_goes_away_ends_the_program_instead_of_spinning(self):
        open(self.path("ZVLEAME.TXT"), "wb").close()
        master, slave = pty.openpty()
        env = dict(os.environ, TERM="xterm-256color", PATH=self.dir)
        # A new session without a controlling terminal: no hang-up signal comes.
        p = subprocess.Popen([ZORVA_BIN], cwd=self.dir, stdin=slave, stdout=slave, stderr=subprocess.PIPE,
                             env=env, start_new_session=True)
        os.close(slave)
        seen = b""
        deadline = time.time() + 10
        while b"Black ?" not in seen and time.time() < deadline:
            r, _, _ = select.select([master], [], [], 0.2)
            if r:
                seen += os.read(master, 65536)
        self.assertIn(b"Black ?", seen)
        os.close(master)
        try:
            status = p.wait(timeout=10)
        except subprocess.TimeoutExpired:
            p.kill()
            self.fail("the program kept running without its terminal")
        self.assertEqual(status, 162)
        self.assertRegex(p.stderr.read().decode(), r"^Runtime error 162 at .+\.\n$")

    def test_memory_running_out_reports_a_runtime_error_and_restores_the_terminal(self):
        open(self.path("ZVLEAME.TXT"), "wb").close()
        # A sparse vocabulary of eight million records: ordering it needs more
        # memory than the limit allows.
        with open(self.path("ZORVA.DAT"), "wb") as f:
            f.truncate(257 * 8_000_000)
        s = self.start(shell_prefix="ulimit -v 40000;", env={"PATH": self.dir})
        self.assertEqual(s.exit_status(timeout=60), 203)
        self.assertEqual(s.stderr(), "Runtime error 203 at heap.\n")
        state = s.terminal_state()
        self.assertFalse(state["alternate"])
        self.assertTrue(state["cursor_visible"])
        self.assertFalse(state["mouse"])
        self.assertEqual(os.path.getsize(self.path("ZORVA.DAT")), 257 * 8_000_000)


if __name__ == "__main__":
    unittest.main()
