"""A folder that lets its files be written but refuses new names (mode 0555),
as an unprivileged user: the write-protection refusal, before anything is
changed."""
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from tmuxlib import E2ETestCase, ZORVA_BIN, record, snapshot, unprivileged_prefix  # noqa: E402

BLUE, YELLOW = 1, 14
NOTICE = "La unidad está protegida contra escritura - no es posible continuar"

# Files in the folder before the run: name -> bytes; and files kept in a
# writable folder elsewhere, each linked from the protected one.
CASES = [
    ("a vocabulary with new lines to import", {
        "ZORVA.DAT": record(b"header", 0) + record(b"a > b", 2) + record(b"c > d", 14),
        "ZVNUEVO.TXT": b"x > y\r\n",
        "ZVCOPIA.TXT": b"\r\n",
        "ZVLEAME.TXT": b"\r\n",
    }, {}),
    ("a first run", {}, {}),
    ("the vocabulary linked into a writable folder", {
        "ZVNUEVO.TXT": b"x > y\r\n",
        "ZVCOPIA.TXT": b"\r\n",
        "ZVLEAME.TXT": b"\r\n",
    }, {"ZORVA.DAT": record(b"header", 0) + record(b"a > b", 2)}),
]


class ProtectedFolder(E2ETestCase):
    def setUp(self):
        super().setUp()
        self.prefix = unprivileged_prefix()
        if self.prefix is None:
            self.skipTest("cannot run the program as an unprivileged user")
        # Every folder on the way must let that user through, and the
        # program must be one it may run.
        os.chmod(self.dir, 0o755)
        self.binary = os.path.realpath(ZORVA_BIN)
        probe = subprocess.run(shlex.split(self.prefix) + ["/bin/sh", "-c", 'test -x "$0"', self.binary])
        if probe.returncode != 0:
            copy = tempfile.mkdtemp(prefix="zorva-e2e-bin-")
            self.addCleanup(shutil.rmtree, copy, True)
            os.chmod(copy, 0o755)
            self.binary = os.path.join(copy, "zorva")
            shutil.copy2(ZORVA_BIN, self.binary)
            os.chmod(self.binary, 0o755)

    def tearDown(self):
        os.chmod(self.dir, 0o755)
        super().tearDown()

    def test_refused_over_the_title_screen_and_nothing_changes(self):
        writable = tempfile.mkdtemp(prefix="zorva-e2e-rw-")
        self.addCleanup(shutil.rmtree, writable, True)
        os.chmod(writable, 0o777)
        for what, files, linked in CASES:
            with self.subTest(what):
                os.chmod(self.dir, 0o755)
                for folder in (self.dir, writable):
                    for name in os.listdir(folder):
                        os.remove(os.path.join(folder, name))
                for folder, content in ((self.dir, files), (writable, linked)):
                    for name, data in content.items():
                        path = os.path.join(folder, name)
                        with open(path, "wb") as f:
                            f.write(data)
                        os.chmod(path, 0o644)
                        if os.geteuid() == 0:
                            os.chown(path, 65534, 65534)
                for name in linked:
                    os.symlink(os.path.join(writable, name), self.path(name))
                os.chmod(self.dir, 0o555)
                # The writable folder's own time may change: the start proves
                # it writable there before it finds the protected one.
                before = (snapshot(self.dir), snapshot(writable)[0])
                s = self.start_plain(shell_prefix=self.prefix, argv=[self.binary])
                try:
                    rows = s.wait_text(NOTICE)
                    self.assertText(rows, 8, 11, NOTICE, fg=YELLOW, bg=BLUE)
                    self.assertText(rows, 36, 2, "Zorva 1.03")
                    s.keys("Enter")
                    self.assertEqual(s.exit_status(), 0, s.stderr())
                    self.assertEqual(s.stderr(), "")
                finally:
                    s.kill_program()
                    s.close()
                    self.sessions.remove(s)
                self.assertEqual((snapshot(self.dir), snapshot(writable)[0]), before)


if __name__ == "__main__":
    unittest.main()
