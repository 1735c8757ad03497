#!/usr/bin/env python3
"""Cases for the decoder of character references, decoded by Python's
html.unescape: one line a case, the text and its decoding in hex (UTF-8).
Every named reference alone, with its ";" dropped and with text after it,
then thousands of random mixes of the pieces references are made of."""
import html
import html.entities
import random

PIECES = ["&", "&", "&#", "&#x", "&#X", ";", ";", "amp", "lt", "gt", "nbsp", "copy", "not", "notin", "no",
          "ampx", "AElig", "aacute", "Aacute", "eacute", "CounterClockwiseContourIntegral", "x", "Z", "q",
          "0", "9", "12", "38", "65", "128", "150", "159", "0", "13", "x41", "xD800", "DFFF", "ffff",
          "FDD0", "1114111", "1114112", "99999999999999999999", "x110000", " ", "\t", "\n", "\r",
          "\u00e9", "\u20ac", "<", "#", "a", "zz", "&&", "&#;", "&;"]


def main():
    rng = random.Random(21)
    names = list(html.entities.html5)
    cases = []
    for name in names:
        cases.append("&" + name)
        cases.append("&" + name.rstrip(";") + "x;")
        cases.append("a&" + name + "b")
    for _ in range(6000):
        parts = [rng.choice(PIECES) if rng.random() < 0.8 else rng.choice(names) for _ in range(rng.randint(1, 8))]
        cases.append("".join(parts))
    for text in cases:
        print(text.encode("utf-8").hex(), html.unescape(text).encode("utf-8").hex() or "-")


if __name__ == "__main__":
    main()
