"""Flashcard packages made from the documented schemas of their collections,
for the tests: a zip (zipfile) holding an SQLite collection (sqlite3), in the
newest generation zstd-compressed (the zstd tool).

The older schema (version 11, collection.anki2 and collection.anki21) keeps
its note types as JSON in the col table's models column; the newer one
(version 18, collection.anki21b) keeps them in the notetypes table, with a
protocol-buffers config whose field 1 is the kind (1 cloze), and their
fields in the fields table. Notes keep their fields apart with 0x1F."""
import io
import json
import os
import sqlite3
import subprocess
import tempfile
import zipfile

BASIC, CLOZE = 0, 1

OLDER_SCHEMA = """
CREATE TABLE col (id integer PRIMARY KEY, crt integer NOT NULL, mod integer NOT NULL, scm integer NOT NULL,
  ver integer NOT NULL, dty integer NOT NULL, usn integer NOT NULL, ls integer NOT NULL, conf text NOT NULL,
  models text NOT NULL, decks text NOT NULL, dconf text NOT NULL, tags text NOT NULL);
CREATE TABLE notes (id integer PRIMARY KEY, guid text NOT NULL, mid integer NOT NULL, mod integer NOT NULL,
  usn integer NOT NULL, tags text NOT NULL, flds text NOT NULL, sfld integer NOT NULL, csum integer NOT NULL,
  flags integer NOT NULL, data text NOT NULL);
CREATE TABLE cards (id integer PRIMARY KEY, nid integer NOT NULL, did integer NOT NULL, ord integer NOT NULL,
  mod integer NOT NULL, usn integer NOT NULL, type integer NOT NULL, queue integer NOT NULL, due integer NOT NULL,
  ivl integer NOT NULL, factor integer NOT NULL, reps integer NOT NULL, lapses integer NOT NULL,
  left integer NOT NULL, odue integer NOT NULL, odid integer NOT NULL, flags integer NOT NULL, data text NOT NULL);
CREATE TABLE revlog (id integer PRIMARY KEY, cid integer NOT NULL, usn integer NOT NULL, ease integer NOT NULL,
  ivl integer NOT NULL, lastIvl integer NOT NULL, factor integer NOT NULL, time integer NOT NULL,
  type integer NOT NULL);
CREATE TABLE graves (usn integer NOT NULL, oid integer NOT NULL, type integer NOT NULL);
"""

NEWER_TABLES = """
CREATE TABLE notetypes (id integer NOT NULL PRIMARY KEY, name text NOT NULL, mtime_secs integer NOT NULL,
  usn integer NOT NULL, config blob NOT NULL);
CREATE TABLE fields (ntid integer NOT NULL, ord integer NOT NULL, name text NOT NULL, config blob NOT NULL,
  PRIMARY KEY (ntid, ord)) WITHOUT ROWID;
CREATE TABLE templates (ntid integer NOT NULL, ord integer NOT NULL, name text NOT NULL,
  mtime_secs integer NOT NULL, usn integer NOT NULL, config blob NOT NULL, PRIMARY KEY (ntid, ord)) WITHOUT ROWID;
CREATE TABLE decks (id integer PRIMARY KEY NOT NULL, name text NOT NULL, mtime_secs integer NOT NULL,
  usn integer NOT NULL, common blob NOT NULL, kind blob NOT NULL);
"""


class NoteType:
    def __init__(self, id, name, fields, kind=BASIC):
        self.id, self.name, self.fields, self.kind = id, name, fields, kind


def _varint(n):
    out = b""
    while True:
        b = n & 0x7F
        n >>= 7
        if n:
            out += bytes([b | 0x80])
        else:
            return out + bytes([b])


def notetype_config(kind):
    """A NotetypeConfig message: the kind (field 1) where it is not the
    default, and a css string (field 3) and a sort field (field 2) beside it."""
    css = b".card { color: black; }"
    msg = b""
    if kind:
        msg += b"\x08" + _varint(kind)
    msg += b"\x10\x00" + b"\x1a" + _varint(len(css)) + css
    return msg


def collection(path, types, notes, generation, version=None):
    """An SQLite collection at `path`: `notes` as (note type id, [fields])."""
    if os.path.exists(path):
        os.unlink(path)
    db = sqlite3.connect(path)
    db.executescript(OLDER_SCHEMA)
    newer = generation == "anki21b"
    models = {}
    if not newer:
        for t in types:
            models[str(t.id)] = {
                "id": t.id, "name": t.name, "type": t.kind, "mod": 0, "usn": 0, "sortf": 0, "did": 1,
                "flds": [{"name": f, "ord": i, "sticky": False, "rtl": False, "font": "Arial", "size": 20}
                         for i, f in enumerate(t.fields)],
                "tmpls": [{"name": "Card 1", "ord": 0, "qfmt": "{{%s}}" % t.fields[0], "afmt": "{{FrontSide}}"}],
                "css": "", "latexPre": "", "latexPost": "", "req": [[0, "any", [0]]]}
    ver = version if version is not None else (18 if newer else 11)
    db.execute("INSERT INTO col VALUES (1, 0, 0, 0, ?, 0, 0, 0, '{}', ?, '{}', '{}', '{}')",
               (ver, json.dumps(models) if not newer else ""))
    if newer:
        db.executescript(NEWER_TABLES)
        for t in types:
            db.execute("INSERT INTO notetypes VALUES (?, ?, 0, 0, ?)", (t.id, t.name, notetype_config(t.kind)))
            # Stored out of order: the order is the ord column's.
            for i in reversed(range(len(t.fields))):
                db.execute("INSERT INTO fields VALUES (?, ?, ?, x'')", (t.id, i, t.fields[i]))
    for k, (mid, fields) in enumerate(notes):
        db.execute("INSERT INTO notes VALUES (?, ?, ?, 0, 0, '', ?, ?, 0, 0, '')",
                   (1000 + k, "g%d" % k, mid, "\x1f".join(fields), fields[0]))
    db.commit()
    db.close()
    with open(path, "rb") as f:
        return f.read()


def zstd(data):
    return subprocess.run(["zstd", "-q", "-c", "-3"], input=data, capture_output=True, check=True).stdout


def member(types, notes, generation, version=None):
    """The bytes of a collection member of that generation."""
    with tempfile.TemporaryDirectory(prefix="zorva-collection-") as d:
        data = collection(os.path.join(d, "c"), types, notes, generation, version)
    return zstd(data) if generation == "anki21b" else data


def package(members, extra=None):
    """A zip holding the named members, with a media list as packages have."""
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in members.items():
            z.writestr(name, data)
        z.writestr("media", extra if extra is not None else b"{}")
    return out.getvalue()


PLACEHOLDER = [NoteType(1, "Basic", ["Front", "Back"])], [(1, ["Please update to the latest version.", "-"])]
