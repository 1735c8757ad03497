"""--import, --export, --stats and -C through the built binary: decks in,
the vocabulary out again byte for byte, the counts of a known vocabulary,
every use in another folder, and the lock against a running program."""
import os
import random
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from tmuxlib import ZORVA_BIN, E2ETestCase, record, records_of, snapshot  # noqa: E402

BUILT_IN = [
    "Black > Negro", "Blue > Azul", "Brown > Marrón; Castaño; Café", "Green > Verde", "Grey; Gray > Gris",
    "Orange > Naranja", "Pink > Rosa; Rosado", "Purple > Violeta; Morado; Púrpura", "Red > Rojo",
    "White > Blanco", "Yellow > Amarillo", "Colombia > Café, Flores, Mujeres Bonitas", "Brazo > Arm",
    "Cabeza > Head", "Cuello > Neck", "Mano > Hand", "Ombligo > Navel; Umbilicus", "Pie > Foot",
    "Pierna > Leg", "Rodilla > Knee"]
HEADER = "#separator:tab\n#html:false\n#columns:word\ttranslations\thits\n"


def run(*args, cwd):
    return subprocess.run([ZORVA_BIN, *args], cwd=cwd, stdin=subprocess.DEVNULL, capture_output=True, timeout=120)


class Folder(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="zorva-e2e-decks-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def zorva(self, *args):
        return run(*args, cwd=self.dir)

    def entries(self):
        return records_of(self.read("ZORVA.DAT"))

    def imported_elsewhere(self, deck):
        """The ZORVA.DAT that importing `deck` makes in an empty folder."""
        other = tempfile.mkdtemp(prefix="zorva-e2e-decks-other-")
        self.addCleanup(shutil.rmtree, other, True)
        with open(os.path.join(other, "in.tsv"), "wb") as f:
            f.write(deck)
        r = run("--import", "in.tsv", cwd=other)
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(os.path.join(other, "ZORVA.DAT"), "rb") as f:
            return f.read()


class Import(Folder):
    def test_decks_into_a_folder_without_vocabulary(self):
        # A flashcard program's plain-text export, HTML in its fields.
        self.write("export.txt", (
            "#separator:tab\n#html:true\n#guid column:1\n#notetype column:2\n#deck column:3\n#tags column:6\n"
            "Xk3!pQ\tBasic\tEspañol::Colores\t<b>red</b>\trojo<br>colorado\tcolor\n"
            "a8/Lm0\tBasic\tEspañol\t\"<div>the&nbsp;house</div>\"\t\"<div>la casa</div>\n<div>el hogar</div>\"\t\n"
        ).encode("utf-8"))
        self.write("sheet.csv", "niño;\"child, kid\";5\r\ncafé;coffee\r\n".encode("cp1252"))
        self.write("wide.txt", "\ufeffpingüino\tpenguin\t13\n".encode("utf-16-le"))
        r = self.zorva("--import", "export.txt", "sheet.csv", "wide.txt")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout, b"2 entries imported, 0 already there from export.txt\n"
                                   b"2 entries imported, 0 already there from sheet.csv\n"
                                   b"1 entry imported, 0 already there from wide.txt\n")
        got = self.entries()
        self.assertEqual(len(got), 26)
        self.assertEqual(got[0][1], 0)
        self.assertEqual(got[1:21], [(t.encode("cp850"), 0) for t in BUILT_IN])
        self.assertEqual(got[21:], [(b"red > rojo, colorado", 0), (b"the house > la casa, el hogar", 0),
                                    ("niño > child, kid".encode("cp850"), 5), ("café > coffee".encode("cp850"), 0),
                                    ("pingüino > penguin".encode("cp850"), 13)])
        # Nothing else was written: no readme, no learned copy, no journal.
        self.assertEqual(sorted(os.listdir(self.dir)), ["ZORVA.DAT", "export.txt", "sheet.csv", "wide.txt"])

    def test_refused_decks_change_nothing(self):
        cases = [
            (b"red\trojo\nalone\n", "bad.txt:2: fewer than two fields (a word side and a translations side are needed)"),
            (b"red\trojo\n\tnada\n", "bad.txt:2: the word side is empty"),
            (b"red\trojo\t14\n", 'bad.txt:1: hits must be a number from 0 to 13, not "14"'),
            (b"red,\"rojo\nblue,azul\n", "bad.txt:1: a quoted field is not closed"),
            (b"red\trojo\x00\n", "bad.txt: not a text file (it holds a NUL byte)"),
        ]
        many = b"".join(b"w%d\tt%d\n" % (k, k) for k in range(10000))
        self.write("good.txt", many)
        for existing in (True, False):
            for data, message in cases:
                with self.subTest(message=message, existing=existing):
                    if existing:
                        self.write("ZORVA.DAT", record(b"head", 0) + record(b"a > b", 3))
                    elif os.path.exists(self.path("ZORVA.DAT")):
                        os.unlink(self.path("ZORVA.DAT"))
                    before = self.read("ZORVA.DAT") if existing else None
                    self.write("bad.txt", data)
                    r = self.zorva("--import", "good.txt", "bad.txt")
                    self.assertEqual(r.returncode, 1)
                    self.assertEqual(r.stderr.decode(), "zorva: %s\n" % message)
                    self.assertEqual(r.stdout, b"")
                    if existing:
                        self.assertEqual(self.read("ZORVA.DAT"), before)
                    self.assertEqual(sorted(os.listdir(self.dir)),
                                     ["ZORVA.DAT", "bad.txt", "good.txt"] if existing else ["bad.txt", "good.txt"])

    def test_missing_deck(self):
        r = self.zorva("--import", "nothere.txt")
        self.assertEqual((r.returncode, r.stderr), (1, b"zorva: nothere.txt: no such file\n"))
        self.assertEqual(os.listdir(self.dir), [])


class RoundTrip(Folder):
    def test_built_in_entries(self):
        self.write("empty.tsv", b"")
        r = self.zorva("--import", "empty.tsv")
        self.assertEqual(r.returncode, 0, r.stderr)
        r = self.zorva("--export")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout.decode("utf-8"),
                         HEADER + "".join("%s\t%s\t0\n" % tuple(t.split(" > ")) for t in BUILT_IN))
        self.assertRoundTrip()

    def test_100000_generated_entries_with_random_hits(self):
        rnd = random.Random(21)
        # Printable code page 850 without ">" in the word side, nor blanks at the ends of a side.
        alphabet = [b for b in range(32, 256) if bytes([b]).decode("cp850").isprintable() and b != 0xFF]
        word_alphabet = [b for b in alphabet if b != ord(">")]

        def side(chars, n):
            s = bytes(rnd.choice(chars) for _ in range(n))
            return s.strip(b" ") or b"x"

        entries = []
        for _ in range(100000):
            line = side(word_alphabet, rnd.randint(1, 30)) + b" > " + side(alphabet, rnd.randint(1, 60))
            entries.append((line, rnd.randint(0, 13)))
        # Learned and deleted entries are left out of the export.
        gone = [(b"learned > aprendida", 14), (b"deleted > borrada", 15)]
        self.write("ZORVA.DAT", record(b"head", 0) + b"".join(record(l, h) for l, h in entries[:50000] + gone +
                                                                entries[50000:]))
        r = self.zorva("--export", "out.tsv")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout, b"")
        exported = self.read("out.tsv").decode("utf-8")
        # The text as Python's cp850 codec reads the records; a side that
        # begins with a quote or "#" is quoted.
        def field(side):
            side = side.strip(" ")
            return '"%s"' % side.replace('"', '""') if side[:1] in ('"', "#") else side

        expected = HEADER + "".join("%s\t%s\t%d\n" % (field(w), field(t), h)
                                    for w, t, h in ((*l.decode("cp850").split(">", 1), h) for l, h in entries))
        self.assertEqual(exported, expected)
        self.assertRoundTrip(entries)

    def assertRoundTrip(self, entries=None):
        """Export, then import into an empty folder: the twenty built-in
        entries, then the exported ones byte for byte, each once."""
        mine = self.entries()
        r = self.zorva("--export")
        data = self.imported_elsewhere(r.stdout)
        kept = [e for e in mine[1:] if e[1] < 14]
        if entries is not None:
            self.assertEqual(kept, entries)
        self.assertEqual(data[257:21 * 257], b"".join(record(t.encode("cp850"), 0) for t in BUILT_IN))
        # The built-in entries are there already, and nothing comes in twice.
        seen = {t.encode("cp850") for t in BUILT_IN}
        fresh = []
        for line, hits in kept:
            if line not in seen:
                seen.add(line)
                fresh.append((line, hits))
        self.assertEqual(data[21 * 257:], b"".join(record(l, h) for l, h in fresh))


class ExportFile(Folder):
    def test_the_file_is_replaced_and_the_vocabulary_never(self):
        self.write("ZORVA.DAT", record(b"head", 0) + record(b"a > b", 3))
        self.write("out.tsv", b"old text that is longer than the export will be" * 10)
        os.symlink("out.tsv", self.path("link.tsv"))
        r = self.zorva("--export", "link.tsv")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(self.read("out.tsv"), (HEADER + "a\tb\t3\n").encode())
        self.assertTrue(os.path.islink(self.path("link.tsv")))
        self.assertEqual(sorted(os.listdir(self.dir)), ["ZORVA.DAT", "link.tsv", "out.tsv"])
        before = snapshot(self.dir)
        r = self.zorva("--export", "ZORVA.DAT")
        self.assertEqual(r.returncode, 2)
        self.assertEqual(r.stderr, b"zorva: ZORVA.DAT: one of Zorva's own files, which an export never replaces\n")
        self.assertEqual(snapshot(self.dir), before)

    OWN = ["ZORVA.DAT", "ZVNUEVO.TXT", "ZVLISTA.TXT", "ZVCOPIA.TXT", "ZVLEAME.TXT", "ZORVA.TMP", "ZORVA.ORD",
           "ZORVA.PUR", "ZVNUEVO.TMP", "ZVLISTA.TMP", "ZVCOPIA.TMP", "ZVLEAME.TMP", "ZORVA.PRB", "ZORVA.$$$",
           "ZORVA.JNL", "ZORVA.JNX", "ZVDIARIO.TXT", "ZVDIARIO.TMP", "ZVNUEVO.TXT.utf8", "ZVLISTA.TXT.utf8",
           "ZVCOPIA.TXT.utf8", "ZVLEAME.TXT.utf8"]

    def test_no_own_name_is_replaced_however_it_is_named(self):
        self.write("ZORVA.DAT", record(b"head", 0) + record(b"a > b", 3))
        self.write("ZVCOPIA.TXT", b"the only copy of entries already removed\r\n")
        os.mkdir(self.path("sub"))
        os.symlink("../ZVCOPIA.TXT", self.path("sub/copy.tsv"))    # a link to one that is there
        os.symlink("ZORVA.JNL", self.path("journal.tsv"))          # and to one that is not (yet)
        os.link(self.path("ZVCOPIA.TXT"), self.path("hard.tsv"))   # the same file by another name
        before = snapshot(self.dir)
        names = self.OWN + [n.lower() for n in self.OWN[:3]] + ["./ZVNUEVO.TXT", "sub/../ZORVA.TMP",
                                                                 self.path("ZVLISTA.TXT"), "sub/copy.tsv",
                                                                 "journal.tsv", "hard.tsv"]
        for name in names:
            with self.subTest(name=name):
                r = self.zorva("--export", name)
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertEqual(r.stdout, b"")
                self.assertEqual(r.stderr, b"zorva: %s: one of Zorva's own files, which an export never replaces\n"
                                 % name.encode())
                self.assertEqual(snapshot(self.dir), before)
        # A name like one of them elsewhere is a file like any other.
        r = self.zorva("--export", "sub/ZVCOPIA.TXT")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(self.read("sub/ZVCOPIA.TXT"), (HEADER + "a\tb\t3\n").encode())

    def test_a_dash_is_standard_output(self):
        self.write("ZORVA.DAT", record(b"head", 0) + record(b"a > b", 3))
        r = self.zorva("--export", "-")
        self.assertEqual((r.returncode, r.stdout), (0, (HEADER + "a\tb\t3\n").encode()), r.stderr)
        self.assertEqual(sorted(os.listdir(self.dir)), ["ZORVA.DAT"])


class ControlCodes(Folder):
    def test_export_then_import_gives_every_record_back(self):
        """Empty sides, ESC, CR and every other control code come back byte
        for byte; a tab comes back as the blank the import makes of it; and
        no control byte but tabs and line ends reaches standard output."""
        controls = bytes(b for b in range(1, 32) if b != 9) + b"\x7f"
        entries = [(b" > solo", 2), (b"hola > ", 5), (b"esc\x1b[2J > borra", 0), (b"a\rb > c\r\nd", 1),
                   (b"all" + controls + b" > " + controls, 13), (b"#no header > x", 0), (b'"q" > "r"', 3)]
        self.write("ZORVA.DAT", record(b"head", 0) + b"".join(record(l, h) for l, h in entries) +
                   record(b"tab\there > a\tb", 4))
        r = self.zorva("--export")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual([b for b in r.stdout if (b < 32 and b not in (9, 10)) or b == 127], [])
        self.assertIn("esc\u241b[2J\tborra\t0\n", r.stdout.decode())
        data = self.imported_elsewhere(r.stdout)
        self.assertEqual(data[21 * 257:], b"".join(record(l, h) for l, h in entries) +
                         record(b"tab here > a b", 4))

    def test_names_and_texts_on_the_terminal_hold_no_control_byte(self):
        self.write("d\x1b]0;x\x07.tsv", b"uno\tone\n")
        r = self.zorva("--import", "d\x1b]0;x\x07.tsv")
        self.assertEqual((r.returncode, r.stdout), (0, b"1 entry imported, 0 already there from d?]0;x?.tsv\n"), r.stderr)
        r = self.zorva("--import", "missing\x1b[2J")
        self.assertEqual((r.returncode, r.stderr), (1, b"zorva: missing?[2J: no such file\n"))
        self.write("ZVCOPIA.TXT", b"\r\n" + b"=" * 34 + b"\r\n    Desde : \x1b[31mhoy\r\n" + b"=" * 34 + b"\r\n")
        r = self.zorva("--stats")
        self.assertIn(b"(desde ?[31mhoy)", r.stdout)
        r = self.zorva("-\x1b[31m")
        self.assertEqual((r.returncode, r.stderr), (2, b"zorva: unknown option '-?[31m'\nTry 'zorva --help'.\n"))
        r = self.zorva("-C", "/no\x1b[1m", "--stats")
        self.assertEqual((r.returncode, r.stderr), (2, b"zorva: cannot work in /no?[1m: no such folder\n"))


class Stats(Folder):
    def test_counts_of_a_known_vocabulary(self):
        recs = [record(b"head", 0)] + [record(b"a > b", 0)] * 6 + [record(b"c > d", 2)] * 3 + \
               [record(b"e > f", 13)] * 1 + [record(b"g > h", 14)]
        self.write("ZORVA.DAT", b"".join(recs))
        self.write("ZVCOPIA.TXT", b"\r\n" + b"=" * 34 + b"\r\n            Zorva 1.03\r\nCOPIA DEL VOCABULARIO YA "
                                  b"APRENDIDO\r\n    Desde : Vie  Dic 31, 2026\r\n" + b"=" * 34 +
                                  b"\r\n\r\n\r\nuno > one\r\ndos > two\r\n")
        before = snapshot(self.dir)
        r = self.zorva("--stats")
        self.assertEqual(r.returncode, 0, r.stderr)
        lines = r.stdout.decode().splitlines()
        self.assertEqual(lines[0], "Entradas en estudio: 10")
        self.assertEqual(lines[1], "   0 aciertos:       6 " + "#" * 40)
        self.assertEqual(lines[3], "   2 aciertos:       3 " + "#" * 20)
        self.assertEqual(lines[14], "  13 aciertos:       1 " + "#" * 7)
        self.assertEqual(lines[15], "Aprendidas hasta ahora: 2 (desde Vie  Dic 31, 2026)")
        # (3 x 2 + 13) / (14 x 10) = 13.57 %
        self.assertEqual(lines[16], "Camino recorrido hacia aprendidas: 13,6 %")
        self.assertEqual(snapshot(self.dir), before, "--stats wrote something")

    def test_no_vocabulary_here(self):
        for use in (["--stats"], ["--export"], ["--export", "out.tsv"]):
            r = self.zorva(*use)
            self.assertEqual(r.returncode, 1)
            self.assertEqual(r.stderr, b"zorva: no vocabulary here (ZORVA.DAT is missing)\n")
            self.assertEqual(os.listdir(self.dir), [])


class Directory(E2ETestCase):
    def test_each_use_in_another_folder(self):
        elsewhere = tempfile.mkdtemp(prefix="zorva-e2e-cwd-")
        self.addCleanup(shutil.rmtree, elsewhere, True)
        with open(os.path.join(elsewhere, "deck.tsv"), "wb") as f:
            f.write(b"uno\tone\t1\n")
        deck = os.path.join(elsewhere, "deck.tsv")
        r = run("-C", self.dir, "--import", deck, cwd=elsewhere)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(records_of(self.read_bytes("ZORVA.DAT"))[-1], (b"uno > one", 1))
        r = run("--directory=" + self.dir, "--export", cwd=elsewhere)
        self.assertTrue(r.stdout.endswith(b"uno\tone\t1\n"), r.stdout[-40:])
        r = run("-C", self.dir, "--export", "out.tsv", cwd=elsewhere)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertTrue(os.path.exists(self.path("out.tsv")))
        r = run("--directory", self.dir, "--stats", cwd=elsewhere)
        self.assertTrue(r.stdout.startswith(b"Entradas en estudio: 21\n"), r.stdout)
        self.assertEqual(sorted(os.listdir(elsewhere)), ["deck.tsv"])
        # The study screen, started elsewhere, asks this folder's entries.
        with open(self.path("ZORVA.DAT"), "wb") as f:
            f.write(record(b"header", 0) + record(b"solo > only", 0))
        for name in ("ZVLEAME.TXT", "ZVCOPIA.TXT"):
            with open(self.path(name), "wb") as f:
                f.write(b"\r\n")
        s = self.start_plain(folder=elsewhere, argv=[ZORVA_BIN, "-C", self.dir])
        s.wait_row(11, "solo ?")
        s.keys("Escape")
        self.assertEqual(s.exit_status(), 0, s.stderr())
        self.assertTrue(os.path.exists(self.path("ZVNUEVO.TXT")))
        self.assertEqual(sorted(os.listdir(elsewhere)), ["deck.tsv"])

    def test_a_folder_that_is_not_there(self):
        before = snapshot(self.dir)
        missing = os.path.join(self.dir, "nothere")
        for use in ([], ["--import", "deck.tsv"], ["--export"], ["--stats"]):
            r = run("-C", missing, *use, cwd=self.dir)
            self.assertEqual(r.returncode, 2, use)
            self.assertEqual(r.stderr.decode(), "zorva: cannot work in %s: no such folder\n" % missing)
        self.assertEqual(snapshot(self.dir), before)


class CommandLine(Folder):
    def test_wrong_uses_exit_2_before_anything_is_written(self):
        cases = [
            (["--import"], "option '--import' needs FILE"),
            (["--import", "a.tsv", "--stats"], "option '--stats' cannot be combined with '--import'"),
            (["--export", "--import", "a.tsv"], "option '--import' cannot be combined with '--export'"),
            (["-C"], "option '-C' needs an argument"),
            (["--directory="], "option '-C' needs a folder"),
            (["--stats", "extra"], "unexpected argument 'extra'"),
        ]
        for args, why in cases:
            with self.subTest(args=args):
                r = self.zorva(*args)
                self.assertEqual(r.returncode, 2)
                self.assertEqual(r.stderr.decode(), "zorva: %s\nTry 'zorva --help'.\n" % why)
                self.assertEqual(os.listdir(self.dir), [])


class Lock(E2ETestCase):
    def test_each_use_beside_a_running_program(self):
        with open(self.path("ZORVA.DAT"), "wb") as f:
            f.write(record(b"header", 0) + record(b"a > b", 2) + record(b"c > d", 0))
        for name in ("ZVLEAME.TXT", "ZVCOPIA.TXT"):
            with open(self.path(name), "wb") as f:
                f.write(b"\r\n")
        with open(self.path("deck.tsv"), "wb") as f:
            f.write(b"e\tf\n")
        first = self.start_plain()
        first.wait_row(11, "c ?")
        before = snapshot(self.dir)
        for use in (["--import", "deck.tsv"], ["--export"], ["--export", "out.tsv"], ["--stats"]):
            r = run(*use, cwd=self.dir)
            self.assertEqual(r.returncode, 1, use)
            self.assertEqual(r.stderr.decode(),
                             "zorva: ZORVA.DAT is in use by another Zorva (process %d).\n" % first.pid())
            self.assertEqual(r.stdout, b"")
            self.assertEqual(snapshot(self.dir), before, use)
        first.keys("Escape")
        self.assertEqual(first.exit_status(), 0)
        r = run("--import", "deck.tsv", cwd=self.dir)
        self.assertEqual(r.returncode, 0, r.stderr)


if __name__ == "__main__":
    unittest.main()
