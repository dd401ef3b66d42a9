#!/usr/bin/env python3
"""Writes a corpus of Python-like source files for the per-candidate cost of the pattern rules.

    bench/make_code_corpus.py OUT [--files 400] [--kb 51] [--seed N]

Source code is dense with what the personal-data and identifier rules' start searches stop at:
identifiers with digits in them, hex digests and UUIDs, long numbers, timestamps, version
strings. Little of it is personal data, so nearly every stop is a candidate that the anchored
confirmation turns down: this corpus measures what a candidate costs. A few lines hold a
mobile number, an e-mail address or a key, so that the findings are not all rejections.
"""
import argparse
import os
import random
import string

WORDS = ("user account order item price total count index value result request response "
         "config handler client server cache buffer record field table query token session "
         "retry timeout limit offset batch worker queue event stream parser writer reader").split()


class Code:
    def __init__(self, seed):
        self.r = random.Random(seed)

    def ident(self):
        r = self.r
        name = "_".join(r.choice(WORDS) for _ in range(r.randint(1, 3)))
        if r.random() < 0.3:
            name += str(r.randint(0, 9999))
        return name

    def hexs(self, n):
        return "".join(self.r.choice("0123456789abcdef") for _ in range(n))

    def number(self):
        r = self.r
        return str(r.choice([r.randint(0, 99), r.randint(1000, 99999), r.randint(10**6, 10**12)]))

    def literal(self):
        r = self.r
        kind = r.random()
        if kind < 0.25:
            return '"%s"' % self.hexs(r.choice([8, 32, 40, 64]))
        if kind < 0.4:
            h = self.hexs(32)
            return '"%s-%s-%s-%s-%s"' % (h[:8], h[8:12], h[12:16], h[16:20], h[20:])
        if kind < 0.55:
            return '"2024-%02d-%02dT%02d:%02d:%02dZ"' % (
                r.randint(1, 12), r.randint(1, 28), r.randint(0, 23), r.randint(0, 59),
                r.randint(0, 59))
        if kind < 0.65:
            return '"v%d.%d.%d"' % (r.randint(0, 9), r.randint(0, 40), r.randint(0, 200))
        if kind < 0.8:
            return self.number()
        return '"%s"' % " ".join(r.choice(WORDS) for _ in range(r.randint(1, 5)))

    def rare(self):
        r = self.r
        kind = r.randint(0, 2)
        if kind == 0:
            return "    phone = \"+91 %d%s\"" % (r.randint(6, 9), "".join(r.choice(string.digits) for _ in range(9)))
        if kind == 1:
            return "    contact = \"%s@example.in\"" % self.ident()
        return "    api_key = \"AKIA%s\"" % "".join(r.choice(string.ascii_uppercase + string.digits) for _ in range(16))

    def line(self, indent):
        r = self.r
        pad = "    " * indent
        kind = r.random()
        if kind < 0.005:
            return self.rare()
        if kind < 0.1:
            return "%sdef %s(self, %s, %s=%s):" % (pad, self.ident(), self.ident(), self.ident(),
                                                   self.literal())
        if kind < 0.5:
            return "%s%s = %s" % (pad, self.ident(), self.literal())
        if kind < 0.75:
            return "%s%s = self.%s(%s, %s)" % (pad, self.ident(), self.ident(), self.literal(),
                                               self.ident())
        if kind < 0.85:
            return "%sif %s[%s] > %s:" % (pad, self.ident(), self.number(), self.number())
        if kind < 0.95:
            return "%s# %s %s" % (pad, " ".join(r.choice(WORDS) for _ in range(6)), self.hexs(12))
        return ""


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("out")
    ap.add_argument("--files", type=int, default=400)
    ap.add_argument("--kb", type=int, default=51)
    ap.add_argument("--seed", type=int, default=26)
    args = ap.parse_args()
    os.makedirs(args.out, exist_ok=True)
    code = Code(args.seed)
    for f in range(args.files):
        lines = []
        size = 0
        while size < args.kb * 1024:
            line = code.line(code.r.randint(0, 2))
            lines.append(line)
            size += len(line) + 1
        with open(os.path.join(args.out, "module_%04d.py" % f), "w", encoding="ascii") as out:
            out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
