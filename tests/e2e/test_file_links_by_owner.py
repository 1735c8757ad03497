"""A shared folder (mode 1777) where another user has planted links among the
learner's files, pointing at the learner's own files elsewhere (a ~/.bashrc):
such a link is never followed, as root or as an ordinary user. It is taken
for what it is, no regular file: the refusal for ZORVA.DAT, run-time error 5
for a text file, before anything is read or written through it. A link that
belongs to the learner is followed as before; one of the folder's owner only
where it leads into that owner's own files, so that nobody can point the
learner's (or root's) writes at the learner's (or root's) own files."""
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from tmuxlib import E2ETestCase, ZORVA_BIN, record, records_of, snapshot, unprivileged_prefix  # noqa: E402

NOTICE = "La unidad está protegida contra escritura - no es posible continuar"
OTHER = 1  # another user: neither the learner nor the folder's owner (root)
VOCABULARY = record(b"header", 0) + record(b"a > b", 2) + record(b"c > d", 3)
PRIVATE = b"export SECRET=1\nsecret > line\r\n"

# name: the planted link. via: None (it points at the private file) or the
# name of a link, owned by `owner`, on its way to the private file's folder.
# owner: "other", "folder" (root, who owns the shared folder) or "learner".
# run: "F4" (the listing), "import" (the start imports the private file's
# line), "start" (the start itself fails) or "refusal".
# followed: whether the private file is to be changed.
CASES = [
    dict(name="ZVLISTA.TXT", via=None, owner="other", run="F4", followed=False),
    dict(name="ZVNUEVO.TXT", via=None, owner="other", run="start", followed=False),
    dict(name="ZVCOPIA.TXT", via=None, owner="other", run="start", followed=False),
    dict(name="ZORVA.DAT", via=None, owner="other", run="refusal", followed=False),
    # The learner's own link, through another user's link to a folder.
    dict(name="ZVLISTA.TXT", via="way", owner="other", run="F4", followed=False),
    # The folder's owner may place links there, as the kernel allows too,
    # but they lead only into that owner's files: followed for root, whose
    # file it is, not for another learner. The learner's own links work as ever.
    dict(name="ZVLISTA.TXT", via=None, owner="folder", run="F4", followed="root"),
    dict(name="ZVLISTA.TXT", via=None, owner="learner", run="F4", followed=True),
    dict(name="ZVNUEVO.TXT", via="way", owner="learner", run="import", followed=True),
]


class LinksByOwner(E2ETestCase):
    def setUp(self):
        super().setUp()
        if os.geteuid() != 0:
            self.skipTest("only root can plant links that belong to other users")
        os.chmod(self.dir, 0o1777)
        self.learners = [("root", "", 0)]
        prefix = unprivileged_prefix()
        if prefix:
            self.learners.append(("nobody", prefix, 65534))
        # A copy of the binary that every user may run, wherever the build lives.
        bindir = tempfile.mkdtemp(prefix="zorva-e2e-bin-")
        self.addCleanup(shutil.rmtree, bindir, True)
        os.chmod(bindir, 0o755)
        self.binary = os.path.join(bindir, "zorva")
        shutil.copy2(os.path.realpath(ZORVA_BIN), self.binary)
        os.chmod(self.binary, 0o755)
        self.home = tempfile.mkdtemp(prefix="zorva-e2e-home-")
        self.addCleanup(shutil.rmtree, self.home, True)

    def put(self, path, data, uid):
        with open(path, "wb") as f:
            f.write(data)
        os.chmod(path, 0o644)
        os.chown(path, uid, uid)

    def prepare(self, case, uid):
        for folder in (self.dir, self.home):
            for name in os.listdir(folder):
                os.remove(os.path.join(folder, name))
        os.chmod(self.home, 0o755)
        os.chown(self.home, uid, uid)
        private = os.path.join(self.home, ".bashrc" if case["via"] is None else case["name"])
        self.put(private, PRIVATE, uid)
        for name, data in (("ZORVA.DAT", VOCABULARY), ("ZVLEAME.TXT", b"\r\n"), ("ZVCOPIA.TXT", b"\r\n")):
            if name != case["name"]:
                self.put(self.path(name), data, uid)
        owner = {"other": OTHER, "folder": 0, "learner": uid}[case["owner"]]
        if case["via"] is None:
            os.symlink(private, self.path(case["name"]))
            os.lchown(self.path(case["name"]), owner, owner)
        else:
            os.symlink(self.home, self.path(case["via"]))
            os.lchown(self.path(case["via"]), owner, owner)
            os.symlink(os.path.join(case["via"], case["name"]), self.path(case["name"]))
            os.lchown(self.path(case["name"]), uid, uid)
        return private

    def test_links_of_other_users_are_not_followed(self):
        for learner, prefix, uid in self.learners:
            for n, case in enumerate(CASES):
                with self.subTest(learner=learner, case=n, name=case["name"], via=case["via"]):
                    self.run_case(case, prefix, uid)

    def test_a_folder_owners_link_to_roots_file_is_not_followed_by_root(self):
        # Root works in a folder of another user, whose ZVNUEVO.TXT (and
        # ZVLISTA.TXT) lead to a file of root's: the start stops at it with
        # error 5 (F4 likewise), and root's file keeps every byte.
        for name, run in (("ZVNUEVO.TXT", "start"), ("ZVLISTA.TXT", "F4")):
            with self.subTest(name=name):
                for folder in (self.dir, self.home):
                    for n in os.listdir(folder):
                        os.remove(os.path.join(folder, n))
                os.chown(self.dir, OTHER, OTHER)
                os.chown(self.home, 0, 0)
                private = os.path.join(self.home, "roots-file")
                self.put(private, PRIVATE, 0)
                for n, data in (("ZORVA.DAT", VOCABULARY), ("ZVLEAME.TXT", b"\r\n"), ("ZVCOPIA.TXT", b"\r\n")):
                    self.put(self.path(n), data, 0)
                os.symlink(private, self.path(name))
                os.lchown(self.path(name), OTHER, OTHER)
                s = self.start_plain(argv=[self.binary])
                try:
                    if run == "F4":
                        s.wait_row(11, "a ?")
                        s.keys("F4")
                    self.assertEqual(s.exit_status(), 5, s.text())
                    self.assertIn("Runtime error 5", s.stderr())
                finally:
                    s.kill_program()
                    s.close()
                    self.sessions.remove(s)
                    os.chown(self.dir, 0, 0)
                with open(private, "rb") as f:
                    self.assertEqual(f.read(), PRIVATE)

    def run_case(self, case, prefix, uid):
        case = dict(case, followed=case["followed"] is True or (case["followed"] == "root" and uid == 0))
        private = self.prepare(case, uid)
        home_before = snapshot(self.home)
        vocabulary_before = None if case["name"] == "ZORVA.DAT" else self.read_bytes("ZORVA.DAT")
        s = self.start_plain(shell_prefix=prefix, argv=[self.binary])
        try:
            if case["run"] == "refusal":
                s.wait_text(NOTICE)
                s.keys("Enter")
                self.assertEqual(s.exit_status(), 0, s.stderr())
            elif case["run"] == "start":
                self.assertEqual(s.exit_status(), 5, s.text())
                self.assertIn("Runtime error 5", s.stderr())
            elif case["run"] == "import":
                s.wait_row(11, "secret ?")  # the new entry, no hits yet, asked first
                s.keys("Escape")
                self.assertEqual(s.exit_status(), 0, s.stderr())
            else:
                s.wait_row(11, "a ?")
                s.keys("F4")
                if case["followed"]:
                    s.wait_row(11, "a ?")
                    s.keys("Escape")
                    self.assertEqual(s.exit_status(), 0, s.stderr())
                else:
                    self.assertEqual(s.exit_status(), 5, s.text())
                    self.assertIn("Runtime error 5", s.stderr())
        finally:
            s.kill_program()
            s.close()
            self.sessions.remove(s)
        with open(private, "rb") as f:
            data = f.read()
        if case["followed"] and case["run"] == "import":
            self.assertEqual(data, b"\r\n\r\nPalabra > Traducci\xf3n#1, Traducci\xf3n#2, Traducci\xf3n#N\r\n")
            self.assertIn((b"secret > line", 0), records_of(self.read_bytes("ZORVA.DAT")))
            return
        if case["followed"]:
            self.assertIn(b"a > b\r\nc > d\r\n", data)
            return
        self.assertEqual(data, PRIVATE)
        self.assertEqual(snapshot(self.home), home_before)
        # Nothing of the private file reached the vocabulary.
        if vocabulary_before is not None:
            self.assertEqual(records_of(self.read_bytes("ZORVA.DAT"))[1:], records_of(vocabulary_before)[1:])
        # The planted link is left as it was.
        self.assertTrue(os.path.islink(self.path(case["name"])))


if __name__ == "__main__":
    unittest.main()
