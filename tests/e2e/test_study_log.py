"""The study log written by real sessions in a terminal, byte by byte, and
what --stats and --stats --svg make of a log: the lines, the chart, and a
picture that librsvg renders with its bars where the counts say."""
import datetime
import os
import re
import shutil
import struct
import subprocess
import sys
import time
import unittest
import xml.etree.ElementTree as ET
import zlib

sys.path.insert(0, os.path.dirname(__file__))
from tmuxlib import ZORVA_BIN, E2ETestCase, record, records_of  # noqa: E402

HEADER = b"fecha\tsuceso\tentrada\taciertos\tintentos\n"
STAMP = re.compile(rb"^(\d{4}-\d\d-\d\d)T(\d\d):(\d\d):(\d\d)([+-]\d\d:\d\d)\t", re.M)


def local_offset():
    """The UTC offset in force now, as the log writes it."""
    off = datetime.datetime.now().astimezone().utcoffset()
    minutes = int(off.total_seconds()) // 60
    sign = "+" if minutes >= 0 else "-"
    return "%s%02d:%02d" % (sign, abs(minutes) // 60, abs(minutes) % 60)


def without_times(log, test):
    """The log with each line's time checked (today, the local offset) and
    replaced by "T"."""
    today = datetime.date.today().isoformat().encode()
    for m in STAMP.finditer(log):
        test.assertEqual(m.group(1), today)
        test.assertEqual(m.group(5), local_offset().encode())
    test.assertEqual(len(STAMP.findall(log)), log.count(b"\n") - 1, log)
    return STAMP.sub(b"T\t", log)


def read_png(path):
    """Width, height and rows of (r, g, b, a) of an 8-bit RGBA or RGB PNG."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    pos, idat = 8, b""
    width = height = None
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and colour in (2, 6) and interlace == 0, (depth, colour, interlace)
            channels = 4 if colour == 6 else 3
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        prev = line
    return width, height, rows


def hex_colour(text):
    return tuple(int(text[k:k + 2], 16) for k in (1, 3, 5))


class StudyLogSessions(E2ETestCase):
    def seed(self, entries):
        with open(self.path("ZORVA.DAT"), "wb") as f:
            f.write(record(b"header", 0) + b"".join(record(line.encode("cp850"), hits) for line, hits in entries))
        open(self.path("ZVLEAME.TXT"), "wb").close()

    def answer(self, s, text, then):
        if text:
            s.type(text)
        s.keys("Enter")
        return s.wait_text(then)

    def test_every_kind_of_event_as_real_sessions_write_it(self):
        # Fewest hits first; odd counts are asked the other way.
        self.seed([("Uno > One", 0), ("Dos > Two", 2), ("Tres > Three", 4), ("Cuatro > Four", 6),
                   ("Cinco > Five", 8), ("Seis > Six", 10), ("Brown > Marrón", 13)])
        s = self.start_plain()
        s.wait_text("Uno ?")
        self.answer(s, "one", "Dos ?")                   # right at the first try
        self.answer(s, "dos", "dos")                     # wrong ...
        self.answer(s, "two", "Tres ?")                  # ... then right
        self.answer(s, "a", "Tres ?")
        self.answer(s, "b", "Tres ?")
        self.answer(s, "c", "Cuatro ?")                  # failed by three wrong answers
        self.answer(s, "", "Cinco ?")                    # failed by an empty answer
        s.keys("F9")                                     # deleted
        s.wait_text("Seis ?")
        self.answer(s, "six", "Marrón ?")
        s.type("brown")                                  # the learned step
        s.keys("Enter")
        s.wait_text("Marrón > Brown")
        s.wait_for(lambda rows: "Marrón ?" not in "".join(c.ch for c in rows[10]), what="the next question")
        s.keys("Escape")
        self.assertEqual(s.exit_status(timeout=10), 0)
        log = self.read_bytes("ZVDIARIO.TXT")
        self.assertEqual(without_times(log, self), HEADER + (
            "T\tinicio\t\t7\t0\n"
            "T\tbien\tUno > One\t1\t1\n"
            "T\tbien\tDos > Two\t3\t2\n"
            "T\tmal\tTres > Three\t3\t3\n"
            "T\tmal\tCuatro > Four\t5\t1\n"
            "T\tborrada\tCinco > Five\t14\t0\n"
            "T\tbien\tSeis > Six\t11\t1\n"
            "T\tbien\tBrown > Marrón\t14\t1\n"
            "T\tfin\t\t\t\n").encode("utf-8"))
        # Every change the vocabulary shows has its line.
        hits = {text.decode("cp850"): h for text, h in records_of(self.read_bytes("ZORVA.DAT"))[1:]}
        self.assertEqual(hits, {"Uno > One": 1, "Dos > Two": 3, "Tres > Three": 3, "Cuatro > Four": 5,
                                "Cinco > Five": 14, "Seis > Six": 11, "Brown > Marrón": 14})

        # The next session starts after the removal of the two at 14, with
        # the one learned in ZVCOPIA.TXT, and appends.
        s = self.start_plain()
        s.wait_text("One ?")
        s.keys("Escape")
        self.assertEqual(s.exit_status(timeout=10), 0)
        again = self.read_bytes("ZVDIARIO.TXT")
        self.assertEqual(again[:len(log)], log)
        self.assertEqual(STAMP.sub(b"T\t", again[len(log):]), b"T\tinicio\t\t5\t1\nT\tfin\t\t\t\n")

    def test_a_kill_after_answers_leaves_their_lines(self):
        self.seed([("Uno > One", 0), ("Dos > Two", 2), ("Tres > Three", 4)])
        s = self.start_plain()
        s.wait_text("Uno ?")
        self.answer(s, "one", "Dos ?")
        self.answer(s, "", "Tres ?")
        s.kill_program()
        log = STAMP.sub(b"T\t", self.read_bytes("ZVDIARIO.TXT"))
        self.assertEqual(log, HEADER + b"T\tinicio\t\t3\t0\nT\tbien\tUno > One\t1\t1\nT\tmal\tDos > Two\t1\t1\n")
        self.assertEqual([h for _, h in records_of(self.read_bytes("ZORVA.DAT"))[1:]], [1, 1, 4])


class StatsOfALog(unittest.TestCase):
    """--stats over hand-written logs, the days counted back from today."""

    def setUp(self):
        self.dir = os.path.realpath(__import__("tempfile").mkdtemp(prefix="zorva-stats-"))
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.today = datetime.date.today()

    def day(self, back):
        return (self.today - datetime.timedelta(days=back)).isoformat()

    def write(self, name, data):
        with open(os.path.join(self.dir, name), "wb") as f:
            f.write(data)

    def stats(self, *extra, env=None):
        full = dict(os.environ, LC_ALL="C.UTF-8")
        full.update(env or {})
        r = subprocess.run([ZORVA_BIN, "-C", self.dir, "--stats", *extra], capture_output=True, env=full)
        self.assertEqual(r.returncode, 0, r.stderr)
        return r.stdout.decode("utf-8")

    def lines(self, events):
        """events: (days back, event, entry, hits, answers, time of day with offset)."""
        out = HEADER
        for back, event, entry, hits, answers, when in events:
            out += ("%sT%s\t%s\t%s\t%s\t%s\n" % (self.day(back), when, event, entry, hits, answers)).encode()
        return out

    def seed(self):
        self.write("ZORVA.DAT", record(b"header", 0) + record(b"Black > Negro", 3) + record(b"Blue > Azul", 0) +
                   record("Brown > Marrón".encode("cp850"), 13) + record(b"Done > Hecho", 14))

    def test_without_a_log(self):
        self.seed()
        out = self.stats()
        self.assertTrue(out.endswith("Camino recorrido hacia aprendidas: 38,1 %\nsin historial\n"), out)

    def test_the_lines_from_a_log_across_a_change_of_offset(self):
        self.seed()
        log = self.lines([
            (9, "bien", "Black > Negro", 2, 1, "10:00:00+01:00"),
            (9, "bien", "Old > Viejo", 14, 1, "10:00:05+01:00"),
            (5, "inicio", "", 5, 0, "09:00:00+01:00"),
            (5, "bien", "Blue > Azul", 14, 1, "09:01:00+01:00"),
            (2, "mal", "Blue > Azul", 0, 3, "23:30:00+01:00"),
            # The clocks went forward overnight: the same day, a new offset.
            (1, "mal", "Blue > Azul", 0, 1, "01:30:00+01:00"),
            (1, "bien", "Brown > Marrón", 13, 2, "03:30:00+02:00"),
            (1, "mal", "Gone > Ido", 0, 3, "03:31:00+02:00"),
            (1, "borrada", "Gone > Ido", 14, 0, "03:32:00+02:00"),
            (0, "bien", "Black > Negro", 3, 1, "08:00:00+02:00"),
            (0, "bien", "Brown > Marrón", 14, 1, "08:00:10+02:00"),
            (0, "mal", "Black > Negro", 3, 3, "08:00:20+02:00"),
            (0, "fin", "", "", "", "08:30:00+02:00"),
        ])
        self.write("ZVDIARIO.TXT", log)
        out = self.stats().split("\n")
        start = out.index("Camino recorrido hacia aprendidas: 38,1 %") + 1
        forecast = (self.today + datetime.timedelta(days=11)).isoformat()  # 3 in study, 2 learned a week
        self.assertEqual(out[start:start + 8], [
            "Respuestas hoy: 3 (67 % bien)",
            "Últimos 7 días: 8 respuestas (50 % bien), 2 aprendidas",
            "Racha: 3 días",
            "Previsión: todo aprendido en 11 días (%s)" % forecast,
            "Más difíciles:",
            "  2 fallos  Blue > Azul",
            "  1 fallos  Black > Negro",
            "Últimos 30 días, respuestas por día (%s a %s):" % (self.day(29), self.day(0)),
        ])
        # The chart: the busiest of the 30 days has 8 rows, the others in
        # proportion; today's column is the last, nine days back the 21st.
        rows = out[start + 8:start + 16]
        self.assertEqual(rows[0][:6], "    3 ")
        def column(i):
            return "".join(r[6 + 2 * i] if len(r) > 6 + 2 * i else " " for r in rows)
        self.assertEqual(column(29), "▒▒▒█████")     # 2 right, 1 failed: the busiest
        self.assertEqual(column(28), "▒▒▒▒▒███")     # 1 right, 2 failed (the deletion is no answer)
        self.assertEqual(column(27), "     ▒▒▒")     # 1 failed
        self.assertEqual(column(24), "     ███")     # 1 right
        self.assertEqual(column(20), "   █████")     # 2 right
        for i in (0, 10, 21, 22, 23, 25, 26):
            self.assertEqual(column(i), " " * 8)
        self.assertEqual(out[start + 17][6 + 2 * 29:6 + 2 * 30], "%02d" % self.today.day)
        # In a locale without UTF-8, ASCII marks.
        plain = self.stats(env={"LC_ALL": "C"}).split("\n")
        self.assertEqual("".join(r[6 + 2 * 29] for r in plain[start + 8:start + 16]), "xxx#####")

    def test_the_picture_renders_with_its_bars_where_the_counts_say(self):
        if shutil.which("rsvg-convert") is None:
            self.skipTest("rsvg-convert is not installed")
        self.seed()
        # Days 0 to 11 back: day k has k right and 11 - k failed, but for a
        # day in the middle with none at all.
        events = []
        counts = {}
        for k in range(12):
            back = 11 - k
            right, failed = (0, 0) if k == 6 else (k + 1, 12 - k)
            counts[back] = (right, failed)
            events += [(back, "bien", "Black > Negro", 1, 1, "10:00:00+01:00")] * right
            events += [(back, "mal", "Blue > Azul", 0, 3, "10:00:00+01:00")] * failed
            events.append((back, "inicio", "", 10 - k // 2, k // 2, "09:00:00+01:00"))
        self.write("ZVDIARIO.TXT", self.lines(events))
        svg = os.path.join(self.dir, "historia.svg")
        self.stats("--svg", svg)
        tree = ET.parse(svg)
        root = tree.getroot()
        ns = "{http://www.w3.org/2000/svg}"
        self.assertEqual(root.tag, ns + "svg")
        # Self-contained: no script, no reference to anything outside.
        for el in root.iter():
            self.assertNotIn(el.tag.split("}")[-1], ("script", "image", "use", "foreignObject"))
            for name, value in el.attrib.items():
                self.assertFalse(name.endswith("href") or name.startswith("on"), (el.tag, name))
                self.assertNotIn("url(", value)
        titles = [t.text for t in root.iter(ns + "text")]
        self.assertIn("Respuestas por día", titles)
        self.assertIn("Entradas en estudio por aciertos (ahora)", titles)
        frame = root.find(".//%srect[@id='respuestas']" % ns)
        x0, y0, w, h = (float(frame.get(k)) for k in ("x", "y", "width", "height"))

        png = os.path.join(self.dir, "historia.png")
        subprocess.run(["rsvg-convert", "-o", png, svg], check=True)
        width, height, pixels = read_png(png)
        self.assertEqual((width, height), (int(float(root.get("width"))), int(float(root.get("height")))))
        right, failed = hex_colour("#1a9850"), hex_colour("#d73027")
        most = max(r + f for r, f in counts.values())
        n = 12
        for back, (r, f) in counts.items():
            i = 11 - back
            x = int(x0 + w * (i + 0.5) / n)
            column = [pixels[y][x] for y in range(int(y0), int(y0 + h) + 1)]
            greens = sum(1 for p in column if p == right)
            reds = sum(1 for p in column if p == failed)
            self.assertAlmostEqual(greens, h * r / most, delta=1.5, msg="right answers %d days back" % back)
            self.assertAlmostEqual(reds, h * f / most, delta=1.5, msg="failed answers %d days back" % back)
            if r and f:
                # Failed on top of right.
                top_green = min(y for y, p in enumerate(column) if p == right)
                bottom_red = max(y for y, p in enumerate(column) if p == failed)
                self.assertLess(bottom_red, top_green)
        # Without a log the picture still shows the entries by hits.
        os.remove(os.path.join(self.dir, "ZVDIARIO.TXT"))
        self.stats("--svg", svg)
        root = ET.parse(svg).getroot()
        self.assertIn("sin historial", [t.text for t in root.iter(ns + "text")])
        subprocess.run(["rsvg-convert", "-o", png, svg], check=True)

    def test_svg_goes_with_stats_only(self):
        r = subprocess.run([ZORVA_BIN, "-C", self.dir, "--svg", "x.svg"], capture_output=True)
        self.assertEqual(r.returncode, 2)
        self.assertIn(b"--svg", r.stderr)
        self.assertEqual(os.listdir(self.dir), [])

    def test_the_picture_never_replaces_the_learners_files(self):
        self.seed()
        log = self.lines([(0, "bien", "Black > Negro", 4, 1, "10:00:00+01:00")])
        self.write("ZVDIARIO.TXT", log)
        self.write("ZVCOPIA.TXT", b"\r\n")
        os.symlink("ZVDIARIO.TXT", os.path.join(self.dir, "picture.svg"))
        for name in ("ZORVA.DAT", "ZVDIARIO.TXT", "ZVCOPIA.TXT", "picture.svg"):
            with self.subTest(name=name):
                before = {n: open(os.path.join(self.dir, n), "rb").read() for n in ("ZORVA.DAT", "ZVDIARIO.TXT")}
                r = subprocess.run([ZORVA_BIN, "-C", self.dir, "--stats", "--svg", name], capture_output=True)
                self.assertEqual(r.returncode, 1, r.stderr)
                self.assertIn(b"not a file the picture may replace", r.stderr)
                self.assertEqual({n: open(os.path.join(self.dir, n), "rb").read()
                                  for n in ("ZORVA.DAT", "ZVDIARIO.TXT")}, before)


if __name__ == "__main__":
    unittest.main()
