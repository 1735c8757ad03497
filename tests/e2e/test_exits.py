"""Every way out of the built binary leaves the terminal usable."""
import os
import signal
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from tmuxlib import E2ETestCase  # noqa: E402

BLUE, YELLOW = 1, 14


def read_chars(pid):
    """Bytes the process has read so far (rchar of /proc/PID/io)."""
    with open("/proc/%d/io" % pid) as f:
        for line in f:
            if line.startswith("rchar:"):
                return int(line.split()[1])
    return 0


def sleeping(pid):
    """True while the process is blocked, waiting for input."""
    with open("/proc/%d/stat" % pid) as f:
        return f.read().rsplit(")", 1)[1].split()[0] == "S"


class Exits(E2ETestCase):
    def test_write_failure_while_seeding_reports_runtime_error_101(self):
        # 4 KiB of file size: seeding the 5,397-byte file must fail, not kill us.
        s = self.start(shell_prefix="ulimit -f 4;")
        status = s.exit_status()
        self.assertEqual(status, 101)
        lines = s.stderr().splitlines()
        self.assertEqual(len(lines), 1, lines)
        self.assertRegex(lines[0], r"^Runtime error 101 at .+\.$")
        self.assertRestored(s)
        # Seeded aside: no half-seeded vocabulary, no temporary left.
        self.assertFalse(os.path.exists(self.path("ZORVA.DAT")))
        self.assertFalse(os.path.exists(self.path("ZORVA.TMP")))

    def test_esc_restores_the_terminal(self):
        open(self.path("ZVLEAME.TXT"), "wb").close()
        s = self.start(env={"PATH": self.dir})
        s.wait_text("Black ?")
        s.keys("Escape")
        self.assertEqual(s.exit_status(), 0)
        self.assertRestored(s)

    def test_signals_restore_the_terminal(self):
        # Ending signals end the program the orderly way; a crash signal at
        # least restores the terminal before the process dies of it.
        for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT, signal.SIGQUIT, signal.SIGSEGV, signal.SIGABRT):
            with self.subTest(signal=sig.name):
                s = self.start(shell_prefix="ulimit -c 0;")
                s.wait_text("Zorva 1.03")
                self.assertTrue(s.terminal_state()["alternate"])
                os.kill(s.pid(), sig)
                status = s.exit_status()
                self.assertEqual(status, 128 + sig, "ended by the signal")
                self.assertRestored(s)
                s.close()

    def test_read_only_drive_is_refused_over_the_title_screen(self):
        if os.geteuid() != 0:
            self.skipTest("needs root to mount a read-only tmpfs")
        mnt = self.path("ro")
        os.mkdir(mnt)
        if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1m,ro", "tmpfs", mnt]).returncode != 0:
            self.skipTest("cannot mount here")
        try:
            s = self.start(argv=None)
            s.close()
            self.sessions.remove(s)
            from tmuxlib import Session
            s = Session(mnt)
            self.sessions.append(s)
            notice = "La unidad está protegida contra escritura - no es posible continuar"
            rows = s.wait_text(notice)
            self.assertText(rows, 8, 11, notice, fg=YELLOW, bg=BLUE)
            self.assertText(rows, 36, 2, "Zorva 1.03")
            # A press and a move do not end the wait; the release does. Once
            # the program has read both and sleeps again, it has kept waiting.
            pid = s.pid()
            before = read_chars(pid)
            s.mouse_sgr(0, 10, 10)
            s.mouse_sgr(32, 11, 10, motion=False)
            sent = len("\x1b[<0;11;11M") + len("\x1b[<32;12;11M")
            deadline = time.time() + 30
            while not (read_chars(pid) >= before + sent and sleeping(pid)):
                self.assertLess(time.time(), deadline, "the program never read the mouse events")
                self.assertFalse(os.path.exists(s.status_file), "a press or a move ended the wait")
                time.sleep(0.01)
            self.assertFalse(os.path.exists(s.status_file))
            s.mouse_sgr(0, 11, 10, release=True)
            self.assertEqual(s.exit_status(), 0)
            self.assertRestored(s)
            self.assertEqual(os.listdir(mnt), [])
            # Any key ends the wait too, also one without a code of its own.
            s = Session(mnt)
            self.sessions.append(s)
            s.wait_text(notice)
            s.keys("F12")
            self.assertEqual(s.exit_status(), 0)
            self.assertRestored(s)
            self.assertEqual(os.listdir(mnt), [])
        finally:
            for sess in self.sessions:
                sess.close()
            self.sessions = []
            subprocess.run(["umount", "-l", mnt])


if __name__ == "__main__":
    unittest.main()
