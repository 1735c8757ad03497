"""--import of flashcard packages and KVTML, --export to KVTML, and what
every import now keeps out: entries there already, learned ones, header
rows; what it says of characters the code page lacks. The packages are
made here from the documented schemas (flashcard_packages.py)."""
import io
import os
import shutil
import struct
import sqlite3
import sys
import tempfile
import unittest
import zipfile

sys.path.insert(0, os.path.dirname(__file__))
from flashcard_packages import CLOZE, PLACEHOLDER, NoteType, member, package  # noqa: E402
from tmuxlib import ZORVA_BIN, record, records_of  # noqa: E402
import subprocess  # noqa: E402

BASIC = NoteType(1001, "Basic", ["Front", "Back"])
REVERSED = NoteType(1002, "Basic (and reversed card)", ["Front", "Back"])
CLOZE_TYPE = NoteType(1003, "Cloze", ["Text", "Back Extra"], CLOZE)
NOTES = [
    (BASIC.id, ["gato [sound:gato.mp3]", "el gato<br>la gata"]),
    (REVERSED.id, ["<div>tired</div>", "<ul><li>Estoy cansado.</li><li>Estoy cansada.</li></ul>"]),
    (CLOZE_TYPE.id, ["{{c1::Madrid}} es la capital", ""]),
    (BASIC.id, ["perro &amp; gato", "dog &amp; cat<img src=\"x.jpg\">"]),
    (BASIC.id, ["solo", ""]),
    (BASIC.id, ["[sound:only.mp3]", "nothing to read"]),
]
FROM_NOTES = [b"gato > el gato, la gata", b"tired > Estoy cansado, Estoy cansada", b"perro & gato > dog & cat"]


def run(*args, cwd):
    return subprocess.run([ZORVA_BIN, *args], cwd=cwd, stdin=subprocess.DEVNULL, capture_output=True, timeout=120)


def patched(data, name, change):
    """The zip with `change(bytes, offset, is_central)` made to the local and
    central headers of member `name`."""
    b = bytearray(data)
    for sig, name_len_at, name_at, central in ((b"PK\x03\x04", 26, 30, False), (b"PK\x01\x02", 28, 46, True)):
        at = b.find(sig)
        while at >= 0:
            n = struct.unpack_from("<H", b, at + name_len_at)[0]
            if bytes(b[at + name_at:at + name_at + n]) == name.encode():
                change(b, at, central)
            at = b.find(sig, at + 4)
    return bytes(b)


def declared(size):
    return lambda b, at, central: struct.pack_into("<I", b, at + (24 if central else 22), size)


def encrypted(b, at, central):
    flags = at + (8 if central else 6)
    struct.pack_into("<H", b, flags, struct.unpack_from("<H", b, flags)[0] | 1)


class Folder(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="zorva-e2e-packages-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data if isinstance(data, bytes) else data.encode("utf-8"))

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def zorva(self, *args):
        return run(*args, cwd=self.dir)

    def lines(self):
        return [line for line, _ in records_of(self.read("ZORVA.DAT"))[1:]]

    def contents(self):
        """Every name in the folder with its bytes (an import rewrites the
        header of ZORVA.DAT as it was, which proves the folder writable)."""
        out = {}
        for name in sorted(os.listdir(self.dir)):
            out[name] = self.read(name) if os.path.isfile(self.path(name)) else None
        return out

    def start_with(self, *lines):
        self.write("ZORVA.DAT", record(b"head", 0) + b"".join(record(l, h) for l, h in lines))


class Packages(Folder):
    def test_every_generation(self):
        types = [BASIC, REVERSED, CLOZE_TYPE]
        cases = {
            "collection.anki2": {"collection.anki2": member(types, NOTES, "anki2")},
            "collection.anki21": {"collection.anki21": member(types, NOTES, "anki21")},
            "collection.anki21b": {"collection.anki21b": member(types, NOTES, "anki21b")},
            # A newer package keeps an older placeholder for old programs.
            "collection.anki21b beside a placeholder": {
                "collection.anki2": member(*PLACEHOLDER, "anki2"),
                "collection.anki21b": member(types, NOTES, "anki21b")},
            "collection.anki21 beside a placeholder": {
                "collection.anki2": member(*PLACEHOLDER, "anki2"),
                "collection.anki21": member(types, NOTES, "anki21")},
        }
        for what, members in cases.items():
            for name in ("deck.apkg", "deck.colpkg"):
                with self.subTest(what=what, name=name):
                    self.start_with((b"a > b", 3))
                    self.write(name, package(members))
                    r = self.zorva("--import", name)
                    self.assertEqual(r.returncode, 0, r.stderr)
                    self.assertEqual(r.stdout.decode(), "3 entries imported, 0 already there from %s; "
                                                        "3 skipped (cloze notes or an empty side)\n" % name)
                    self.assertEqual(r.stderr, b"")
                    self.assertEqual(self.lines(), [b"a > b"] + FROM_NOTES)
                    os.unlink(self.path(name))

    def test_fields_by_number_and_by_name(self):
        words = NoteType(2001, "Words", ["English", "Spanish", "Notes"])
        turned = NoteType(2002, "Turned", ["Notes", "Spanish", "English"])
        notes = [(words.id, ["house", "casa", "f."]), (turned.id, ["m.", "perro", "dog"]),
                 (words.id, ["cat", "gato", ""])]
        for generation in ("anki21", "anki21b"):
            self.write("two.apkg", package({"collection." + generation: member([words, turned], notes, generation)}))
            cases = [
                ([], [b"house > casa", b"m. > perro", b"cat > gato"], 0),
                (["--fields=Spanish,English"], [b"casa > house", b"perro > dog", b"gato > cat"], 0),
                (["--fields", "spanish , ENGLISH"], [b"casa > house", b"perro > dog", b"gato > cat"], 0),
                (["--fields=3,2"], [b"f. > casa", b"dog > perro"], 1),
                (["--fields=English,Notes"], [b"house > f.", b"dog > m."], 1),
                (["--fields=Spanish,Nothing"], [], 3),
            ]
            for fields, entries, skipped in cases:
                with self.subTest(generation=generation, fields=fields):
                    self.start_with()
                    r = self.zorva("--import", "two.apkg", *fields)
                    self.assertEqual(r.returncode, 0, r.stderr)
                    self.assertEqual(self.lines(), entries)
                    self.assertEqual(r.stdout.decode().endswith(
                        "; %d skipped (cloze notes or an empty side)\n" % skipped if skipped else "two.apkg\n"), True,
                        r.stdout)

    def test_refusals_change_nothing(self):
        good = package({"collection.anki21": member([BASIC], [(BASIC.id, ["gato", "cat"])], "anki21")})
        lying = io.BytesIO()
        with zipfile.ZipFile(lying, "w", zipfile.ZIP_DEFLATED) as z:
            z.writestr("collection.anki21", member([BASIC], [(BASIC.id, ["a", "b"])], "anki21") + bytes(4 << 20))
        with tempfile.TemporaryDirectory() as d:
            db = sqlite3.connect(os.path.join(d, "other"))
            db.execute("CREATE TABLE things (x)")
            db.commit()
            db.close()
            with open(os.path.join(d, "other"), "rb") as f:
                other = f.read()
        cases = [
            ("not a zip", b"gato\tcat\n", "not a flashcard package: not a zip archive (Not a zip archive)"),
            ("truncated", good[:len(good) // 2], "not a flashcard package: not a zip archive (Not a zip archive)"),
            ("no collection", package({"notes.txt": b"gato"}),
             "not a flashcard package: it holds no collection (collection.anki2, .anki21 or .anki21b)"),
            ("declared too large", patched(good, "collection.anki21", declared(0x50000000)),
             "its collection.anki21 is too large (1342177280 bytes declared, at most 1073741824)"),
            ("larger than declared", patched(lying.getvalue(), "collection.anki21", declared(8192)),
             "its collection.anki21 unpacks to more than the 8192 bytes it declares"),
            ("encrypted", patched(good, "collection.anki21", encrypted), "its collection.anki21 is encrypted"),
            ("no SQLite", package({"collection.anki21": b"SQLite? no." * 200}),
             "not a flashcard package: its collection is no SQLite database (file is not a database)"),
            ("an SQLite that is no collection", package({"collection.anki21": other}),
             "not a flashcard package: its database is no collection (no notes or col table)"),
            ("an unknown schema", package({"collection.anki21": member([BASIC], [(BASIC.id, ["a", "b"])], "anki21",
                                                                       version=19)}),
             "its collection is of schema 19, which this program does not know (it reads 11 and 15 to 18)"),
            ("zstd cut short", package({"collection.anki21b": member([BASIC], [(BASIC.id, ["a", "b"])],
                                                                     "anki21b")[:-40]}),
             "not a flashcard package: its collection is cut short"),
        ]
        for existing in (True, False):
            for what, data, why in cases:
                with self.subTest(what=what, existing=existing):
                    if existing:
                        self.start_with((b"a > b", 3))
                    elif os.path.exists(self.path("ZORVA.DAT")):
                        os.unlink(self.path("ZORVA.DAT"))
                    self.write("bad.apkg", data)
                    self.write("good.tsv", b"uno\tone\n")
                    before = self.contents()
                    r = self.zorva("--import", "good.tsv", "bad.apkg")
                    self.assertEqual((r.returncode, r.stdout), (1, b""))
                    self.assertEqual(r.stderr.decode(), "zorva: bad.apkg: %s\n" % why)
                    self.assertEqual(self.contents(), before)


KDE = """<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE kvtml PUBLIC "kvtml2.dtd" "http://edu.kde.org/kvtml/kvtml2.dtd">
<kvtml version="2.0">
  <information><generator>trainer</generator><title>Casa</title></information>
  <identifiers>
    <identifier id="0"><name>English</name><locale>en</locale></identifier>
    <identifier id="1"><name>Spanish</name><locale>es</locale></identifier>
  </identifiers>
  <entries>
    <entry id="0">
      <translation id="0"><text>house</text></translation>
      <translation id="1"><text>casa &amp; hogar</text>
        <grade fromid="0"><currentgrade>7</currentgrade><count>9</count></grade></translation>
    </entry>
    <entry id="1">
      <translation id="1"><text>perro</text></translation>
      <translation id="0"><text>dog</text></translation>
    </entry>
    <entry id="2"><translation id="0"><text>alone</text></translation></entry>
    <entry id="3">
      <translation id="0"><text>  two
        lines </text></translation>
      <translation id="1"><text>dos</text></translation>
    </entry>
  </entries>
  <lessons><container><name>L1</name><entry id="0"/></container></lessons>
</kvtml>
"""


class Kvtml(Folder):
    def test_in_out_and_back(self):
        self.write("casa.kvtml", KDE)
        self.start_with((b"a > b", 3))
        r = self.zorva("--import", "casa.kvtml")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout, b"3 entries imported, 0 already there from casa.kvtml; "
                                   b"1 skipped (cloze notes or an empty side)\n")
        got = records_of(self.read("ZORVA.DAT"))[1:]
        self.assertEqual(got, [(b"a > b", 3), (b"house > casa & hogar", 13), (b"dog > perro", 0),
                               (b"two lines > dos", 0)])
        r = self.zorva("--import", "casa.kvtml", "--fields=Spanish,0")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(self.lines()[4:], [b"casa & hogar > house", b"perro > dog", b"dos > two lines"])

        # Out, and into a new folder: the same entries and hits, the
        # twenty built-in ones there already.
        self.start_with((b"caf\x82 > coffee", 5), (b"learned > aprendida", 14), (b"a<b & \"c\" > \"&'<", 13),
                        (b"Black > Negro", 0))
        r = self.zorva("--export", "out.kvtml")
        self.assertEqual((r.returncode, r.stdout), (0, b""), r.stderr)
        out = self.read("out.kvtml").decode("utf-8")
        self.assertTrue(out.startswith('<?xml version="1.0" encoding="UTF-8"?>\n<!DOCTYPE kvtml'), out[:80])
        self.assertIn('<kvtml version="2.0">', out)
        other = tempfile.mkdtemp(prefix="zorva-e2e-kvtml-")
        self.addCleanup(shutil.rmtree, other, True)
        shutil.copy(self.path("out.kvtml"), other)
        r = run("--import", "out.kvtml", cwd=other)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout, b"2 entries imported, 1 already there from out.kvtml\n")
        with open(os.path.join(other, "ZORVA.DAT"), "rb") as f:
            self.assertEqual(records_of(f.read())[21:], [(b"caf\x82 > coffee", 5), (b"a<b & \"c\" > \"&'<", 13)])

    def test_refusals(self):
        cases = [
            ("<kvtml version='2.0'><entries>", "casa.kvtml:1: not KVTML: not well-formed XML"),
            ("<?xml version='1.0'?><vocabulary/>", "casa.kvtml: not KVTML: its root element is not kvtml"),
            ("<kvtml version='1.0'/>", 'casa.kvtml: KVTML version "1.0" is not read'),
            ('<!DOCTYPE kvtml [<!ENTITY a "aaaaaaaa">]><kvtml version="2.0"/>',
             "casa.kvtml: not KVTML: it declares entities of its own"),
            ('<kvtml version="2.0">' + "<a>" * 1000000, "casa.kvtml:1: not KVTML: its elements nest more than 64 deep"),
        ]
        for data, why in cases:
            with self.subTest(why=why):
                self.start_with((b"a > b", 3))
                self.write("casa.kvtml", data)
                before = self.contents()
                r = self.zorva("--import", "casa.kvtml")
                self.assertEqual(r.returncode, 1)
                self.assertTrue(r.stderr.decode().startswith("zorva: " + why), r.stderr)
                self.assertEqual(self.contents(), before)
        self.write("casa.kvtml", KDE)
        r = self.zorva("--import", "casa.kvtml", "--fields=French,0")
        self.assertEqual(r.returncode, 1)
        self.assertEqual(r.stderr, b'zorva: casa.kvtml: it has no identifier "French" (it has 0 English, 1 Spanish)\n')


class NeverTwice(Folder):
    def test_there_already_learned_or_earlier_in_the_import(self):
        self.start_with((b"gato > cat", 3), (b"done > hecho", 14))
        self.write("ZVCOPIA.TXT", b"\r\n" + b"=" * 34 + b"\r\n            Zorva 1.03\r\nCOPIA DEL VOCABULARIO YA "
                                  b"APRENDIDO\r\n    Desde : Vie  Dic 31, 2026\r\n" + b"=" * 34 +
                                  b"\r\n\r\n\r\nni\xf1o > child\r\n")
        self.write("a.tsv", "gato\tcat\t0\nniño\tchild\nperro\tdog\ndone\thecho\nperro\tdog\t4\n")
        self.write("b.apkg", package({"collection.anki21": member(
            [BASIC], [(BASIC.id, ["perro", "dog"]), (BASIC.id, ["pez", "fish"])], "anki21")}))
        r = self.zorva("--import", "a.tsv", "b.apkg")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout, b"1 entry imported, 4 already there from a.tsv\n"
                                   b"1 entry imported, 1 already there from b.apkg\n")
        self.assertEqual(self.lines(), [b"gato > cat", b"done > hecho", b"perro > dog", b"pez > fish"])
        before = self.contents()
        r = self.zorva("--import", "a.tsv", "b.apkg")
        self.assertEqual(r.stdout, b"0 entries imported, 5 already there from a.tsv\n"
                                   b"0 entries imported, 2 already there from b.apkg\n")
        self.assertEqual(self.contents(), before)

    def test_header_rows(self):
        cases = [
            ("word,translation,hits\ngato,cat,3\n", [(b"gato > cat", 3)]),
            ("#separator:tab\n#columns:Front\tBack\nFront\tBack\ngato\tcat\n", [(b"gato > cat", 0)]),
        ]
        for data, entries in cases:
            with self.subTest(data=data):
                self.start_with()
                self.write("deck.csv", data)
                r = self.zorva("--import", "deck.csv")
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(records_of(self.read("ZORVA.DAT"))[1:], entries)


class CodePage(Folder):
    def test_lost_characters_are_told_and_strict_refuses_them(self):
        self.write("deck.txt", "euro\t1 €\nok\tbien\nsign\t€ ≠ $\n")
        self.start_with()
        before = self.contents()
        r = self.zorva("--import", "deck.txt", "--strict")
        self.assertEqual(r.returncode, 1)
        self.assertEqual(r.stderr.decode(), 'zorva: deck.txt:1: "€" is not in the code page (refused by --strict)\n')
        self.assertEqual(self.contents(), before)
        r = self.zorva("--import", "deck.txt")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stderr.decode(), 'zorva: deck.txt:1: "€" is not in the code page; 3 characters became "?"\n')
        self.assertEqual(self.lines(), [b"euro > 1 ?", b"ok > bien", b"sign > ? ? $"])


class RelativeNamesElsewhere(Folder):
    def test_messages_name_the_folder(self):
        os.mkdir(self.path("sub"))
        with open(self.path("sub/deck.tsv"), "wb") as f:
            f.write(b"a\tb\n")
        r = self.zorva("-C", "sub", "--import", "deck.tsv")
        self.assertEqual(r.stdout, b"1 entry imported, 0 already there from sub/deck.tsv\n")
        r = self.zorva("-C", "sub", "--import", "nothere.txt")
        self.assertEqual((r.returncode, r.stderr), (1, b"zorva: sub/nothere.txt: no such file\n"))
        r = self.zorva("-C", "sub", "--import", self.path("nothere.txt"))
        self.assertEqual(r.stderr.decode(), "zorva: %s: no such file\n" % self.path("nothere.txt"))


if __name__ == "__main__":
    unittest.main()
