#!/usr/bin/env python3
"""Writes a fixed set of mutated inputs for a repeatable fuzz run.

    fuzz-mutate.py SEEDS_DIR OUT_DIR COUNT SEED

Each input is a seed (chosen by a random generator started from SEED) with
one to six mutations: bits flipped, bytes set, inserted, removed or
repeated, numbers replaced by values at the edges of the integer types,
parts of another seed spliced in, the end cut off. The same seeds, count
and seed give the same files on every machine: unlike a coverage-guided
run, what is tried does not depend on what the code under test did with
the inputs before (which varies with the layout of memory and with time).
"""
import os
import random
import re
import sys

EDGE_NUMBERS = [b"0", b"-1", b"1", b"2147483647", b"2147483648", b"-2147483649", b"4294967295",
                b"4294967297", b"9223372036854775807", b"99999999999999999999", b"1e308", b"-0", b"0.000001"]
TOKENS = [b"<<", b">>", b"[", b"]", b"(", b")", b"/", b" R ", b"obj", b"endobj", b"stream\n", b"\nendstream",
          b"null", b"%%EOF", b"\\", b"\"", b"\n", b"\r", b"\x00", b"\xff\xfe", b"\xfe\xff", b"..", b"/..",
          b"{", b"}", b",", b":", b"=", b"<", b">", b"PK\x03\x04", b"PK\x01\x02"]
NUMBER = re.compile(rb"-?\d+(?:\.\d+)?")


def mutate(rng, data, seeds):
    data = bytearray(data)
    for _ in range(rng.randint(1, 6)):
        kind = rng.randrange(9)
        n = len(data)
        if kind == 0 and n:  # flip a bit
            i = rng.randrange(n)
            data[i] ^= 1 << rng.randrange(8)
        elif kind == 1 and n:  # set a byte
            data[rng.randrange(n)] = rng.randrange(256)
        elif kind == 2:  # insert bytes or a token
            at = rng.randrange(n + 1)
            piece = rng.choice(TOKENS) if rng.random() < 0.5 else bytes(rng.randrange(256) for _ in range(rng.randint(1, 8)))
            data[at:at] = piece
        elif kind == 3 and n > 1:  # remove a run
            at = rng.randrange(n)
            del data[at:at + rng.randint(1, min(64, n - at))]
        elif kind == 4 and n:  # repeat a run
            at = rng.randrange(n)
            run = data[at:at + rng.randint(1, 32)]
            data[at:at] = run * rng.randint(1, 16)
        elif kind == 5:  # a number at the edge of a type
            found = list(NUMBER.finditer(data))
            if found:
                m = rng.choice(found)
                data[m.start():m.end()] = rng.choice(EDGE_NUMBERS)
        elif kind == 6 and len(seeds) > 1:  # splice part of another seed
            other = seeds[rng.randrange(len(seeds))]
            if other:
                a = rng.randrange(len(other))
                piece = other[a:a + rng.randint(1, 256)]
                at = rng.randrange(n + 1)
                data[at:at + rng.randint(0, 64)] = piece
        elif kind == 7 and n > 1:  # cut the end
            del data[rng.randrange(1, n):]
        elif kind == 8 and n > 1:  # swap two runs
            a, b = sorted(rng.randrange(n) for _ in range(2))
            k = min(rng.randint(1, 32), b - a)
            data[a:a + k], data[b:b + k] = data[b:b + k], data[a:a + k]
    return bytes(data)


def main():
    seeds_dir, out_dir, count, seed = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    names = sorted(f for f in os.listdir(seeds_dir) if os.path.isfile(os.path.join(seeds_dir, f)))
    seeds = [open(os.path.join(seeds_dir, f), "rb").read() for f in names]
    if not seeds:
        sys.exit("fuzz-mutate: no seeds in " + seeds_dir)
    os.makedirs(out_dir, exist_ok=True)
    rng = random.Random(seed)
    for i in range(count):
        data = mutate(rng, seeds[rng.randrange(len(seeds))], seeds)
        with open(os.path.join(out_dir, "input-%05d" % i), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
