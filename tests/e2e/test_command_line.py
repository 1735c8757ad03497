"""What the documents say of the command line against the built binary:
the man page's EXIT STATUS, one entry per status, each given by the
program; the README's list of options, the one --help prints."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from tmuxlib import ZORVA_BIN  # noqa: E402

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def run(*args, cwd, env=None):
    return subprocess.run([ZORVA_BIN, *args], cwd=cwd, stdin=subprocess.DEVNULL, capture_output=True,
                          env=env, start_new_session=True, timeout=60)


def exit_status_entries():
    """The tags of the man page's EXIT STATUS section, in order."""
    with open(os.path.join(SOURCE, "man", "zorva.1.in")) as f:
        text = f.read()
    section = text.split(".SH EXIT STATUS\n", 1)[1].split("\n.SH ", 1)[0]
    return re.findall(r"^\.TP\n\.[BI] (\S+)\n", section, re.M)


class ExitStatus(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="zorva-e2e-status-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def folder(self, *files):
        d = tempfile.mkdtemp(dir=self.dir)
        for name, data in files:
            with open(os.path.join(d, name), "wb") as f:
                f.write(data)
        return d

    def test_each_status_the_man_page_names_is_the_programs(self):
        entries = exit_status_entries()
        self.assertEqual(entries, ["0", "1", "2", "N"], "one entry per status, in order")
        deck = ("deck.tsv", b"gato\tcat\n")
        no_terminal = dict(os.environ)
        no_terminal.pop("TERM", None)
        cases = {
            "0": [(["--version"], ()), (["--help"], ()), (["--import", "deck.tsv"], (deck,)),
                  (["--export"], (deck,)), (["--stats"], (deck,))],
            "1": [(["--import", "nothere.txt"], ()), (["--export"], ()), (["--stats"], ()),
                  (["--import", "bad.tsv"], (("bad.tsv", b"alone\n"),))],
            "2": [(["-v"], ()), (["notes.txt"], ()), (["--export", "a", "b"], ()), (["-C", "nothere"], ()),
                  (["--import", "deck.tsv", "--export"], (deck,))],
        }
        for status, uses in cases.items():
            for args, files in uses:
                with self.subTest(status=status, args=args):
                    d = self.folder(*files)
                    if args[:1] in (["--export"], ["--stats"]) and files:
                        run("--import", "deck.tsv", cwd=d)
                    r = run(*args, cwd=d)
                    self.assertEqual(r.returncode, int(status), r.stderr)
        # N: the number of the run-time error reported.
        d = self.folder(deck)
        run("--import", "deck.tsv", cwd=d)
        r = run("--export", "nofolder/out.tsv", cwd=d)
        m = re.match(rb"Runtime error (\d+) at ", r.stderr)
        self.assertIsNotNone(m, r.stderr)
        self.assertEqual(r.returncode, int(m.group(1)))
        # The study screen without a terminal at all: 1.
        r = subprocess.run([ZORVA_BIN], cwd=self.folder(), stdin=subprocess.DEVNULL, capture_output=True,
                           start_new_session=True, timeout=60)
        self.assertEqual(r.returncode, 1, r.stderr)

    def test_messages_name_the_real_fault(self):
        cases = [
            (["--import=deck.tsv"], 0, ""),
            (["--export", "a", "b"], 2, "zorva: '--export' takes one FILE, not 2\nTry 'zorva --help'.\n"),
            (["--export="], 2, "zorva: '--export' was given an empty FILE\nTry 'zorva --help'.\n"),
            (["notes.txt"], 2, "zorva: unexpected argument 'notes.txt'\nTry 'zorva --help'.\n"),
            (["--", "--stats"], 2, "zorva: unexpected argument '--stats'\nTry 'zorva --help'.\n"),
            (["--fields=1,2"], 2, "zorva: option '--fields' goes with '--import'\nTry 'zorva --help'.\n"),
            (["--import", "deck.tsv", "--fields=1"], 2,
             "zorva: option '--fields' takes two fields, as A,B\nTry 'zorva --help'.\n"),
            (["--stats", "--strict"], 2, "zorva: option '--strict' goes with '--import'\nTry 'zorva --help'.\n"),
            (["--export", "out.apkg"], 2,
             "zorva: '--export' writes text or KVTML (.kvtml), not a flashcard package\nTry 'zorva --help'.\n"),
        ]
        for args, status, message in cases:
            with self.subTest(args=args):
                d = self.folder(("deck.tsv", b"gato\tcat\n"))
                r = run(*args, cwd=d)
                self.assertEqual((r.returncode, r.stderr.decode()), (status, message))
                if status:
                    self.assertEqual(sorted(os.listdir(d)), ["deck.tsv"])


class Documents(unittest.TestCase):
    def test_readme_lists_the_options_help_prints(self):
        r = run("--help", cwd=tempfile.gettempdir())
        self.assertEqual(r.returncode, 0)
        help_options = r.stdout.decode().split("\nOptions:\n", 1)[1].split("\n\n", 1)[0] + "\n"
        with open(os.path.join(SOURCE, "README.md")) as f:
            readme = f.read()
        section = readme.split("\n## Options\n", 1)[1].split("\n## ", 1)[0]
        block = section.split("```\n", 2)[1]
        self.assertEqual(block, help_options)

    def test_one_size_everywhere(self):
        texts = {}
        for name in ("README.md", "man/zorva.1.in", "cmake/packaging.cmake"):
            with open(os.path.join(SOURCE, name)) as f:
                texts[name] = f.read()
        for name, text in texts.items():
            sizes = set(re.findall(r"80(?:x|\\\(mu)(\d\d)", text))
            self.assertEqual(sizes - {"24"}, set(), name)


if __name__ == "__main__":
    unittest.main()
