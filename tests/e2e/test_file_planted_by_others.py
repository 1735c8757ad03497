"""Two unprivileged users in a shared folder (mode 1777): the files another
user plants under the names of the program's own journal, temporaries and
editor copies are never read, trusted, renamed or removed, and stop nothing.
The learner's vocabulary keeps every entry and hit, the first question comes
as ever, and each planted file keeps its bytes and its owner."""
import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from tmuxlib import E2ETestCase, ZORVA_BIN, record, records_of  # noqa: E402

LEARNER = 65534  # nobody
PLANTER = 1      # another unprivileged user
SETPRIV = "setpriv --reuid=%d --regid=%d --clear-groups" % (LEARNER, LEARNER)
ENTRIES = [(b"a > b", 2), (b"c > d", 3), (b"e > f", 4), (b"g > h", 5), (b"i > j", 6)]
VOCABULARY = record(b"header", 0) + b"".join(record(t, h) for t, h in ENTRIES)


def fnv(data):
    h = 0xcbf29ce484222325
    for c in data:
        h = ((h ^ c) * 0x100000001b3) & 0xffffffffffffffff
    return h


def fitting_journal(vocabulary, keep):
    """A whole journal that would cut `vocabulary` back to `keep` records,
    made as anyone who can read the vocabulary could make it."""
    length = 257 * keep
    before = vocabulary[length - 257:length]
    digest = fnv(before[:1 + before[0]] + before[256:257])
    body = b"ZORVA JOURNAL 2\nlength %d\nbefore %016x\nfirst %s\n" % (length, digest,
                                                                     vocabulary[length:length + 257].hex().encode())
    return body + b"check %016x\n" % fnv(body)


class PlantedByOthers(E2ETestCase):
    def setUp(self):
        super().setUp()
        if os.geteuid() != 0 or shutil.which("setpriv") is None:
            self.skipTest("needs root and setpriv to run as two other users")
        os.chmod(self.dir, 0o1777)
        bindir = tempfile.mkdtemp(prefix="zorva-e2e-bin-")
        self.addCleanup(shutil.rmtree, bindir, True)
        os.chmod(bindir, 0o755)
        self.binary = os.path.join(bindir, "zorva")
        shutil.copy2(os.path.realpath(ZORVA_BIN), self.binary)
        os.chmod(self.binary, 0o755)

    def put(self, name, data, uid):
        p = self.path(name)
        with open(p, "wb") as f:
            f.write(data)
        os.chmod(p, 0o644)
        os.chown(p, uid, uid)

    def test_planted_files_stop_nothing_and_change_nothing(self):
        planted = {
            "ZORVA.JNL": fitting_journal(VOCABULARY, 3),
            "ZVNUEVO.TMP": b"x",
            "ZORVA.ORD": b"x",
            "ZORVA.PUR": b"x",
            "ZVCOPIA.TMP": b"x",
            "ZVLEAME.TMP": b"x",
            "ZVLISTA.TMP": b"x",
            "ZVDIARIO.TMP": b"x",
            "ZORVA.PRB": b"x",
            "ZORVA.$$$": b"x",
            "ZVCOPIA.PND": b"x",
            "ZVNUEVO.TXT.utf8": b"planted > plantado\n",
            "ZVLISTA.TXT.utf8": b"planted\n",
            "ZVLEAME.TXT.utf8": b"planted\n",
        }
        for name, data in (("ZORVA.DAT", VOCABULARY), ("ZVLEAME.TXT", b"\r\n"), ("ZVCOPIA.TXT", b"\r\n"),
                           ("ZVNUEVO.TXT", b"\r\n")):
            self.put(name, data, LEARNER)
        for name, data in planted.items():
            self.put(name, data, PLANTER)
        for run in range(2):
            with self.subTest(run=run):
                s = self.start_plain(shell_prefix=SETPRIV, argv=[self.binary])
                try:
                    s.wait_row(11, "a ?")
                    s.keys("F4")
                    s.wait_row(11, "a ?")
                    s.keys("Escape")
                    self.assertEqual(s.exit_status(), 0, s.stderr())
                finally:
                    s.kill_program()
                    s.close()
                    self.sessions.remove(s)
                self.assertEqual(records_of(self.read_bytes("ZORVA.DAT"))[1:], ENTRIES)
                for name, data in planted.items():
                    st = os.lstat(self.path(name))
                    self.assertEqual(st.st_uid, PLANTER, name)
                    self.assertEqual(self.read_bytes(name), data, name)
                self.assertNotIn(b"planted", self.read_bytes("ZVNUEVO.TXT"))
                self.assertNotIn(b"planted", self.read_bytes("ZVLISTA.TXT"))
                # Nothing of the learner's is left beside the planted names.
                left = [n for n in os.listdir(self.dir) if os.lstat(self.path(n)).st_uid == LEARNER and
                        n not in ("ZORVA.DAT", "ZVLEAME.TXT", "ZVCOPIA.TXT", "ZVNUEVO.TXT", "ZVLISTA.TXT", "ZVDIARIO.TXT")]
                self.assertEqual(left, [])

    def test_the_same_journal_of_the_learners_own_is_trusted(self):
        # The control: the planted journal is one that would cut, were it ours.
        for name, data in (("ZORVA.DAT", VOCABULARY), ("ZVLEAME.TXT", b"\r\n"), ("ZVCOPIA.TXT", b"\r\n"),
                           ("ZVNUEVO.TXT", b"\r\n"), ("ZORVA.JNL", fitting_journal(VOCABULARY, 3))):
            self.put(name, data, LEARNER)
        s = self.start_plain(shell_prefix=SETPRIV, argv=[self.binary])
        try:
            s.wait_row(11, "a ?")
            s.keys("Escape")
            self.assertEqual(s.exit_status(), 0, s.stderr())
        finally:
            s.kill_program()
            s.close()
            self.sessions.remove(s)
        self.assertEqual(records_of(self.read_bytes("ZORVA.DAT"))[1:], ENTRIES[:2])
        self.assertFalse(os.path.exists(self.path("ZORVA.JNL")))


if __name__ == "__main__":
    unittest.main()
