#!/usr/bin/env python3
"""Writes a vocabulary file in the format of ZORVA.DAT: a header record, then
ENTRIES records of 257 bytes (length byte, line, padding, hit count), each
entry with a line of its own and a random hit count.

  gen_vocab.py OUT ENTRIES [--seed S] [--hits LO-HI] [--learned-last]
                           [--learned-every K]

--hits gives the range of hit counts (default 0-13); --learned-last makes
the last entry a learned one (hit count 14), so that start-up removes the
learned entries; --learned-every K makes every K-th entry learned as well
(2: half of them). The other entries get the same hit counts as without
these options.
"""
import argparse
import random
import struct


def record(line, hits):
    line = line[:255]
    return struct.pack("B", len(line)) + line + bytes(255 - len(line)) + struct.pack("B", hits)


def generate(path, entries, seed=1, lo=0, hi=13, learned_last=False, learned_every=0):
    rnd = random.Random(seed)
    with open(path, "wb") as f:
        f.write(record(b"Zorva - vocabulario de prueba", 0))
        block = []
        for k in range(entries):
            hits = rnd.randint(lo, hi)
            if (learned_last and k == entries - 1) or (learned_every and k % learned_every == learned_every - 1):
                hits = 14
            block.append(record(b"palabra %d > word %d" % (k, k), hits))
            if len(block) == 4096:
                f.write(b"".join(block))
                block = []
        f.write(b"".join(block))


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("out")
    p.add_argument("entries", type=int)
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--hits", default="0-13")
    p.add_argument("--learned-last", action="store_true")
    p.add_argument("--learned-every", type=int, default=0, metavar="K")
    a = p.parse_args()
    lo, hi = (int(x) for x in a.hits.split("-"))
    generate(a.out, a.entries, a.seed, lo, hi, a.learned_last, a.learned_every)


if __name__ == "__main__":
    main()
