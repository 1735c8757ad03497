"""A learner's file that is a symbolic link to a file in another folder (a
synced folder, a USB stick): every change reaches the file the link names,
and the link stays a link."""
import os
import shutil
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from tmuxlib import E2ETestCase, record, records_of  # noqa: E402

TEMPLATE = b"\r\n\r\nPalabra > Traducci\xf3n#1, Traducci\xf3n#2, Traducci\xf3n#N\r\n"

# name: the linked file. target: its target's bytes before the run (None: the
# link dangles). vocabulary: ZORVA.DAT's bytes when it is not the linked file.
# steps: (question on row 11, keys) in turn. expect: what the target holds
# afterwards: ("records", entries after the header), ("bytes", exact bytes),
# ("head", its first lines) or ("tail", first line number, lines to the end).
CASES = [
    dict(name="ZORVA.DAT", relative=False,
         # The last entry is learned: the removal at start replaces the
         # file, then the ordering moves "c > d" ahead of "a > b".
         target=record(b"old header", 0) + record(b"a > b", 2) + record(b"c > d", 0) + record(b"e > f", 14),
         vocabulary=None,
         steps=[("c ?", None)],
         expect=("records", [(b"c > d", 0), (b"a > b", 2)])),
    dict(name="ZORVA.DAT", relative=True,
         target=record(b"old header", 0) + record(b"a > b", 2) + record(b"c > d", 0),
         vocabulary=None,
         steps=[("c ?", ["d", "Enter"]), ("a ?", None)],
         expect=("records", [(b"c > d", 1), (b"a > b", 2)])),
    dict(name="ZVNUEVO.TXT", relative=False,
         target=b"x > y\r\n",
         vocabulary=record(b"header", 0) + record(b"a > b", 2),
         steps=[("x ?", None)],
         expect=("bytes", TEMPLATE)),
    dict(name="ZVCOPIA.TXT", relative=True,
         target=b"\r\nmy learned words\r\n",
         vocabulary=record(b"header", 0) + record(b"a > b", 13) + record(b"c > d", 13),
         steps=[("b ?", ["a", "Enter"]), ("d ?", None)],
         expect=("bytes", b"\r\nmy learned words\r\na > b\r\n")),
    dict(name="ZVCOPIA.TXT", relative=False,
         target=None,  # made through the link at the first start
         vocabulary=record(b"header", 0) + record(b"a > b", 2),
         steps=[("a ?", None)],
         expect=("head", [b"", b"=" * 34, b"            Zorva 1.03", b"COPIA DEL VOCABULARIO YA APRENDIDO"])),
    dict(name="ZVLISTA.TXT", relative=False,
         target=b"an old listing\r\n",
         vocabulary=record(b"header", 0) + record(b"a > b", 2) + record(b"c > d", 3),
         steps=[("a ?", ["F4"]), ("a ?", None)],
         expect=("tail", 9, [b"a > b", b"c > d", b""])),
]

TEMPORARIES = {"ZORVA.DAT": ("ZORVA.TMP", "ZORVA.NEW", "ZORVA.ORD", "ZORVA.PUR"), "ZVNUEVO.TXT": ("ZVNUEVO.TMP",),
               "ZVCOPIA.TXT": ("ZVCOPIA.TMP",), "ZVLISTA.TXT": ("ZVLISTA.TMP",)}


class LinkedFiles(E2ETestCase):
    def setUp(self):
        super().setUp()
        self.elsewhere = tempfile.mkdtemp(prefix="zorva-e2e-elsewhere-")
        self.addCleanup(shutil.rmtree, self.elsewhere, True)

    def reset(self):
        for folder in (self.dir, self.elsewhere):
            for name in os.listdir(folder):
                os.remove(os.path.join(folder, name))

    def holds(self, data, expect):
        kind, *value = expect
        if kind == "records":
            return len(data) % 257 == 0 and records_of(data)[1:] == value[0]
        if kind == "bytes":
            return data == value[0]
        if kind == "head":
            return data.split(b"\r\n")[:len(value[0])] == value[0]
        first, lines = value
        return data.split(b"\r\n")[first - 1:] == lines

    @staticmethod
    def contents(path):
        if not os.path.isfile(path):
            return None
        with open(path, "rb") as f:
            return f.read()

    def wait_until_target_holds(self, target, expect):
        deadline = time.time() + 10
        while True:
            data = self.contents(target)
            if data is not None and self.holds(data, expect):
                return
            if time.time() > deadline:
                self.fail("the target never held the change; it holds %r" % (data if data is None else data[:300]))
            time.sleep(0.05)

    def test_changes_reach_the_target_and_the_link_survives(self):
        for n, case in enumerate(CASES):
            with self.subTest(case=n, name=case["name"]):
                self.reset()
                name = case["name"]
                target = os.path.join(self.elsewhere, "real-" + name.lower())
                if case["target"] is not None:
                    with open(target, "wb") as f:
                        f.write(case["target"])
                link = os.path.relpath(target, self.dir) if case["relative"] else target
                os.symlink(link, self.path(name))
                if case["vocabulary"] is not None:
                    with open(self.path("ZORVA.DAT"), "wb") as f:
                        f.write(case["vocabulary"])
                for other in ("ZVLEAME.TXT", "ZVCOPIA.TXT"):
                    if other != name:
                        with open(self.path(other), "wb") as f:
                            f.write(b"\r\n")
                # A stale temporary beside the target that is a link itself:
                # removed, never followed.
                victim = os.path.join(self.elsewhere, "victim")
                with open(victim, "wb") as f:
                    f.write(b"not to be touched")
                for temporary in TEMPORARIES[name]:
                    os.symlink(victim, os.path.join(self.elsewhere, temporary))

                s = self.start_plain()
                try:
                    for question, keys in case["steps"]:
                        s.wait_row(11, question)
                        for k in keys or []:
                            if len(k) == 1:
                                s.type(k)
                            else:
                                s.keys(k)
                    self.wait_until_target_holds(target, case["expect"])
                    s.keys("Escape")
                    self.assertEqual(s.exit_status(), 0, s.stderr())
                finally:
                    s.kill_program()
                    s.close()
                    self.sessions.remove(s)

                self.assertTrue(os.path.islink(self.path(name)), "the link was replaced")
                self.assertEqual(os.readlink(self.path(name)), link)
                self.assertTrue(self.holds(self.contents(target), case["expect"]))
                with open(victim, "rb") as f:
                    self.assertEqual(f.read(), b"not to be touched")
                for folder in (self.dir, self.elsewhere):
                    left = [f for f in os.listdir(folder)
                            if f.endswith(".TMP") or f in ("ZORVA.$$$", "ZORVA.JNL")]
                    self.assertEqual(left, [], folder)


if __name__ == "__main__":
    unittest.main()
