"""A ZORVA.DAT without write permission bits is refused like a protected
drive, by the same rule for root as for any user: the notice over the title
screen, exit 0, and nothing in the folder changed or made."""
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

FILES = {
    # A header the start would rewrite, an entry at 14 the purge would drop,
    # lines to import, and no ZVCOPIA.TXT or ZVLEAME.TXT yet.
    "ZORVA.DAT": record(b"old header", 9) + record(b"a > b", 2) + record(b"c > d", 14),
    "ZVNUEVO.TXT": b"x > y\r\n",
}


class ReadOnlyVocabulary(E2ETestCase):
    def runners(self):
        """(what, shell prefix, binary) for the user running the tests, and,
        as root, for an unprivileged user as well."""
        out = [("as %s" % ("root" if os.geteuid() == 0 else "this user"), "", ZORVA_BIN)]
        prefix = unprivileged_prefix()
        if os.geteuid() == 0 and prefix:
            binary = os.path.realpath(ZORVA_BIN)
            probe = subprocess.run(shlex.split(prefix) + ["/bin/sh", "-c", 'test -x "$0"', binary])
            if probe.returncode != 0:
                copy = tempfile.mkdtemp(prefix="zorva-e2e-bin-")
                self.addCleanup(shutil.rmtree, copy, True)
                os.chmod(copy, 0o755)
                binary = os.path.join(copy, "zorva")
                shutil.copy2(ZORVA_BIN, binary)
                os.chmod(binary, 0o755)
            out.append(("as an unprivileged user", prefix, binary))
        return out

    def test_refused_and_nothing_changes(self):
        # The folder is writable to everyone, so only the file's bits refuse.
        os.chmod(self.dir, 0o777)
        for what, prefix, binary in self.runners():
            for mode in (0o444, 0o400):
                with self.subTest(what, mode=oct(mode)):
                    for name in os.listdir(self.dir):
                        os.remove(self.path(name))
                    for name, data in FILES.items():
                        with open(self.path(name), "wb") as f:
                            f.write(data)
                        if prefix:
                            os.chown(self.path(name), 65534, 65534)
                    os.chmod(self.path("ZORVA.DAT"), mode)
                    before = snapshot(self.dir)
                    s = self.start_plain(shell_prefix=prefix, argv=[binary])
                    try:
                        rows = s.wait_text(NOTICE)
                        self.assertText(rows, 8, 11, NOTICE, fg=YELLOW, bg=BLUE)
                        s.keys("Enter")
                        self.assertEqual(s.exit_status(), 0, s.stderr())
                        self.assertEqual(s.stderr(), "")
                        self.assertRestored(s)
                    finally:
                        s.kill_program()
                        s.close()
                        self.sessions.remove(s)
                    after = snapshot(self.dir)
                    self.assertEqual(sorted(after[0]), sorted(before[0]), "no file made or removed")
                    self.assertEqual(after, before)
                    self.assertEqual(self.read_bytes("ZORVA.DAT"), FILES["ZORVA.DAT"])


if __name__ == "__main__":
    unittest.main()
