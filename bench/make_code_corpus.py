#!/usr/bin/env python3
"""Writes Python-like source files for bench/scan_throughput.sh: a corpus that looks like a code
base rather than like records, so that identifiers, hex strings and numbers give the rules many
candidate starts and few matches.

    bench/make_code_corpus.py OUT [--files 400] [--file-bytes 51200] [--seed N]

Each file is OUT/pkgNN/module_NNNN.py, exactly --file-bytes long (cut at a line end, padded with
a comment), made of imports, constants (hex digests, UUIDs, version strings, numbers), classes
with methods, string literals, f-strings and comments. About one line in two hundred carries
something a rule may report (an e-mail address in a docstring, a phone number in a test
fixture, a key-shaped string in a settings block), and as many near misses. The output is a pure
function of the arguments (random.Random with an integer seed) and is ASCII.
"""

import argparse
import os
import random
import string

NOUNS = (
    "user account order invoice payment session token request response cache queue worker job "
    "record table column index schema batch stream buffer reader writer parser lexer node tree "
    "graph edge path file config setting option flag handler client server socket channel event "
    "message payload header body field value key item entry list map set counter timer limit"
).split()
VERBS = (
    "get set load save parse build make read write open close send fetch update delete create "
    "find check validate normalize encode decode render compute merge split apply reset flush"
).split()
MODULES = (
    "os sys re json time typing logging hashlib base64 dataclasses functools itertools pathlib "
    "collections datetime uuid decimal random struct socket threading asyncio contextlib"
).split()
WORDS = (
    "the value of this field is used when the cache is cold and the request has no header so we "
    "fall back to the default which may change in a later release see the notes in the changelog"
).split()


def ident(rng, parts=None):
    parts = parts or rng.randint(1, 3)
    words = [rng.choice(VERBS if i == 0 and rng.random() < 0.5 else NOUNS) for i in range(parts)]
    return "_".join(words)


def camel(rng):
    return "".join(w.capitalize() for w in ident(rng, rng.randint(1, 3)).split("_"))


def hex_string(rng, n):
    return "".join(rng.choice("0123456789abcdef") for _ in range(n))


def number(rng):
    kind = rng.random()
    if kind < 0.4:
        return str(rng.randint(0, 1000))
    if kind < 0.55:
        return str(rng.randint(10**3, 10**7))
    if kind < 0.59:
        return str(rng.randint(1_600_000_000, 1_800_000_000))  # a timestamp
    if kind < 0.6:
        return str(rng.randint(10**11, 10**12 - 1))  # twelve digits: an Aadhaar-shaped number
    if kind < 0.8:
        return f"{rng.random() * 1000:.4f}"
    return "0x" + hex_string(rng, rng.choice((4, 8, 16)))


def literal(rng):
    kind = rng.random()
    if kind < 0.3:
        return repr(" ".join(rng.choice(WORDS) for _ in range(rng.randint(2, 8))))
    if kind < 0.5:
        return repr(hex_string(rng, rng.choice((32, 40, 64))))
    if kind < 0.6:
        h = hex_string(rng, 32)
        return repr(f"{h[:8]}-{h[8:12]}-{h[12:16]}-{h[16:20]}-{h[20:]}")
    if kind < 0.7:
        return repr(f"{rng.randint(0, 9)}.{rng.randint(0, 30)}.{rng.randint(0, 200)}")
    if kind < 0.8:
        return repr("/".join(ident(rng, 1) for _ in range(rng.randint(2, 4))) + ".json")
    return 'f"{' + ident(rng) + "}:" + ident(rng, 1) + '={' + ident(rng, 1) + '!r}"'


def expression(rng):
    kind = rng.random()
    if kind < 0.35:
        return number(rng)
    if kind < 0.65:
        return literal(rng)
    if kind < 0.85:
        args = ", ".join(ident(rng, 1) for _ in range(rng.randint(0, 3)))
        return f"self.{ident(rng)}({args})"
    return f"{ident(rng, 1)}[{rng.randint(0, 64)}] + {number(rng)}"


def planted(rng):
    """A line with something a rule may report, or a near miss of it."""
    hit = rng.random() < 0.5
    kind = rng.randrange(5)
    name = rng.choice(("asha", "ravi", "meera", "arjun", "kiran", "devi"))
    if kind == 0:
        at = "@" if hit else " at "
        return f'    """Maintained by {name}.{ident(rng, 1)}{at}example.in."""'
    if kind == 1:
        digits = str(rng.randint(6, 9)) + "".join(rng.choice(string.digits) for _ in range(9))
        return f'    PHONE_{ident(rng, 1).upper()} = "+91 {digits if hit else digits[:7]}"'
    if kind == 2:
        body = "".join(rng.choice(string.ascii_uppercase + "234567") for _ in range(16))
        return f'    AWS_ACCESS_KEY_ID = "{"AKIA" if hit else "AKIB"}{body}"'
    if kind == 3:
        body = "".join(rng.choice(string.ascii_letters + string.digits) for _ in range(36))
        return f'    GITHUB_TOKEN = "{"ghp_" if hit else "ghq_"}{body}"'
    letters = "".join(rng.choice(string.ascii_uppercase) for _ in range(5))
    digits = "".join(rng.choice(string.digits) for _ in range(4))
    return f'    pan_{ident(rng, 1)} = "{letters}{digits}{rng.choice(string.ascii_uppercase)}"' + (
        "" if hit else "  # not a PAN: checked below"
    )


def write_module(rng, size):
    lines = ["# -*- coding: utf-8 -*-", f'"""{camel(rng)}: {" ".join(rng.choice(WORDS) for _ in range(10))}."""']
    for module in rng.sample(MODULES, rng.randint(3, 8)):
        lines.append(f"import {module}")
    lines.append("")
    total = sum(len(line) + 1 for line in lines)
    while total < size:
        block = []
        if rng.random() < 0.2:
            for _ in range(rng.randint(2, 6)):
                block.append(f"{ident(rng).upper()} = {expression(rng)}")
            block.append("")
        else:
            block.append(f"class {camel(rng)}({rng.choice(('object', camel(rng)))}):")
            block.append(f'    """{" ".join(rng.choice(WORDS) for _ in range(rng.randint(4, 12)))}."""')
            for _ in range(rng.randint(2, 6)):
                args = ", ".join(["self"] + [ident(rng, 1) for _ in range(rng.randint(0, 3))])
                block.append("")
                block.append(f"    def {ident(rng)}({args}):")
                for _ in range(rng.randint(2, 10)):
                    roll = rng.random()
                    if roll < 0.005:
                        block.append(planted(rng))
                    elif roll < 0.15:
                        block.append(f"        # {' '.join(rng.choice(WORDS) for _ in range(rng.randint(3, 12)))}")
                    elif roll < 0.25:
                        block.append(f"        if {ident(rng, 1)} > {number(rng)}:")
                        block.append(f"            return {expression(rng)}")
                    else:
                        block.append(f"        {ident(rng)} = {expression(rng)}")
                block.append(f"        return {ident(rng, 1)}")
            block.append("")
        for line in block:
            if total + len(line) + 1 > size:
                break
            lines.append(line)
            total += len(line) + 1
        else:
            continue
        break
    text = "\n".join(lines) + "\n"
    text = text[:size]
    return text + "#" * (size - len(text))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out")
    parser.add_argument("--files", type=int, default=400)
    parser.add_argument("--file-bytes", type=int, default=51200)
    parser.add_argument("--seed", type=int, default=26)
    args = parser.parse_args()
    rng = random.Random(args.seed)
    for n in range(args.files):
        directory = os.path.join(args.out, f"pkg{n // 100:02d}")
        os.makedirs(directory, exist_ok=True)
        with open(os.path.join(directory, f"module_{n:04d}.py"), "w", encoding="ascii") as out:
            out.write(write_module(rng, args.file_bytes))


if __name__ == "__main__":
    main()
