#!/usr/bin/env python3
"""Writes the scan-throughput corpus for bench/scan_throughput.sh: two directories of files.

    bench/make_scan_corpus.py OUT [--ascii-mb 768] [--multi-mb 256] [--file-mb 8] [--seed N]

OUT/ascii/        source code (C++, Python, shell), application logs, CSV exports of customer
                  records and minified one-line JSON (lines of tens of KiB), all ASCII;
OUT/multilingual/ the same kinds of files with Hindi prose in comments, log messages, CSV
                  columns and paragraphs of their own (Devanagari letters, marks and digits).

Identifiers and secrets are planted at realistic rates: CSV rows carry e-mail addresses and
phone numbers often and Aadhaar and PAN numbers sometimes; configuration-like source lines
carry an AWS key ID, an OpenAI, GitHub, Slack or Stripe key or a private-key header now and
then; near misses (wrong length, wrong case, glued to a word) are planted as often as hits.

The output is a pure function of the arguments (random.Random with an integer seed); every
file is valid UTF-8 and exactly --file-mb MiB long (the last file of a part may be shorter),
cut at a line end.
"""

import argparse
import os
import random
import string

WORDS = (
    "the of and to in is that for it as was with be by on not this are or from at which but have "
    "an they you were her she there been one all we their has would when if so no will more can "
    "out up about into than them only other new some could time these two may first then do any "
    "like now over such our even most made after also did many before must through back years "
    "where much your way well down should because each just those people how too little state "
    "good very make world still own see work long get here between both life being under never "
    "day same another know while last might great old year off come since against go right used "
    "take three data privacy consent notice fiduciary principal processing purpose retention "
    "breach board grievance officer nominee erasure correction withdrawal verifiable guardian"
).split()

HINDI = (
    "डेटा गोपनीयता सहमति सूचना प्रसंस्करण उद्देश्य प्रतिधारण उल्लंघन बोर्ड शिकायत अधिकारी नामित "
    "सुधार वापसी अभिभावक ग्राहक संपर्क पता नाम खाता भुगतान सेवा नीति अधिनियम व्यक्तिगत जानकारी "
    "सुरक्षा प्रणाली उपयोगकर्ता अनुरोध स्वीकृत अस्वीकृत भारत सरकार मंत्रालय विभाग दिनांक समय "
    "और का की के में है हैं से को पर यह वह था थी थे गया गई किया करना होगा लिए द्वारा तथा अथवा"
).split()

IDENTS = [
    "config", "buffer", "session", "request", "response", "handler", "account", "customer",
    "record", "payload", "token_cache", "retry_count", "user_id", "ledger", "invoice", "scanner",
]

DEVANAGARI_DIGITS = "०१२३४५६७८९"


class Gen:
    def __init__(self, seed, hindi):
        self.r = random.Random(seed)
        self.hindi = hindi

    def digits(self, n, first="0123456789"):
        r = self.r
        return r.choice(first) + "".join(r.choice(string.digits) for _ in range(n - 1))

    def alnum(self, n, alphabet=string.ascii_letters + string.digits):
        return "".join(self.r.choice(alphabet) for _ in range(n))

    def words(self, n):
        r = self.r
        if self.hindi and r.random() < 0.6:
            return " ".join(r.choice(HINDI) for _ in range(n))
        return " ".join(r.choice(WORDS) for _ in range(n))

    # Personal data, hits and near misses.
    def aadhaar(self):
        r = self.r
        sep = r.choice(["", " ", "-"])
        value = self.digits(4, "23456789") + sep + self.digits(4) + sep + self.digits(4)
        return value if r.random() < 0.7 else value + self.digits(1)

    def pan(self):
        r = self.r
        value = self.alnum(5, string.ascii_uppercase) + self.digits(4) + r.choice(string.ascii_uppercase)
        return value if r.random() < 0.7 else value.lower()

    def phone(self):
        r = self.r
        prefix = r.choice(["", "+91 ", "+91-", "0"])
        rest = self.digits(9)
        if self.hindi and r.random() < 0.2:
            rest = "".join(r.choice(DEVANAGARI_DIGITS) for _ in range(9))
        return prefix + r.choice("6789") + rest

    def email(self):
        r = self.r
        local = r.choice(IDENTS).replace("_", ".") + str(r.randrange(1000))
        domain = r.choice(["example", "mail", "corp-india", "gov"]) + "." + r.choice(["in", "com", "co.in", "x"])
        return local + "@" + domain

    # Secrets, hits and near misses.
    def secret(self):
        r = self.r
        kind = r.randrange(6)
        miss = r.random() < 0.5
        if kind == 0:
            return "AKIA" + self.alnum(16 + (1 if miss else 0), string.ascii_uppercase + string.digits)
        if kind == 1:
            return "sk-" + self.alnum(31 if miss else 40)
        if kind == 2:
            return "ghp_" + self.alnum(37 if miss else 36)
        if kind == 3:
            return "xox" + r.choice("baprs" if not miss else "cdz") + "-" + self.alnum(12)
        if kind == 4:
            label = r.choice(["RSA", "OPENSSH", "EC"]) if not miss else r.choice(["DSA", "ENCRYPTED"])
            return "-----BEGIN " + label + " PRIVATE KEY-----"
        return "sk_live_" + self.alnum(20 if miss else 28)

    # Lines of each kind of file.
    def code_line(self):
        r = self.r
        x = r.random()
        ind = " " * (4 * r.randrange(4))
        if x < 0.02:
            return ind + f'{r.choice(IDENTS).upper()}_KEY = "{self.secret()}"'
        if x < 0.15:
            return ind + "// " + self.words(r.randrange(3, 14))
        if x < 0.35:
            return ind + f"if ({r.choice(IDENTS)}.size() > {r.randrange(100)}) return {r.choice(IDENTS)};"
        if x < 0.55:
            return ind + f"{r.choice(IDENTS)} = {r.choice(IDENTS)}({r.choice(IDENTS)}, {r.randrange(1 << 16)});"
        if x < 0.7:
            return ind + f'log.info("{self.words(r.randrange(2, 8))}", {r.choice(IDENTS)});'
        if x < 0.8:
            return ind + f"for (std::size_t i = 0; i < {r.choice(IDENTS)}.size(); ++i) {{"
        if x < 0.9:
            return ind + "}"
        return ""

    def log_line(self):
        r = self.r
        ts = f"2026-{r.randrange(1, 13):02d}-{r.randrange(1, 29):02d}T{r.randrange(24):02d}:{r.randrange(60):02d}:{r.randrange(60):02d}.{r.randrange(1000):03d}Z"
        level = r.choice(["INFO", "INFO", "INFO", "DEBUG", "WARN", "ERROR"])
        x = r.random()
        if x < 0.03:
            extra = f" user={self.email()}"
        elif x < 0.05:
            extra = f" phone={self.phone()}"
        elif x < 0.06:
            extra = f" auth={self.secret()}"
        else:
            extra = f" latency_ms={r.randrange(2000)} status={r.choice([200, 200, 201, 404, 500])}"
        return f"{ts} {level} [{r.choice(IDENTS)}] {self.words(r.randrange(3, 10))}{extra}"

    def csv_line(self):
        r = self.r
        name = self.words(2).title()
        fields = [str(r.randrange(10**6)), name, self.email() if r.random() < 0.5 else "",
                  self.phone() if r.random() < 0.4 else "", self.aadhaar() if r.random() < 0.1 else "",
                  self.pan() if r.random() < 0.1 else "", f"{r.randrange(10**5)}.{r.randrange(100):02d}",
                  self.words(r.randrange(1, 5))]
        return ",".join(f'"{f}"' if "," in f else f for f in fields)

    def json_line(self):
        r = self.r
        items = []
        for i in range(r.randrange(200, 800)):
            items.append(f'{{"id":{r.randrange(10**7)},"k":"{r.choice(IDENTS)}","v":"{self.words(r.randrange(1, 4))}","n":{r.random():.4f}}}')
        if r.random() < 0.3:
            items.append(f'{{"contact":"{self.email()}","key":"{self.secret()}"}}')
        return "[" + ",".join(items) + "]"

    def prose_line(self):
        r = self.r
        line = self.words(r.randrange(6, 30)) + "।" if self.hindi else self.words(r.randrange(6, 30)) + "."
        if r.random() < 0.05:
            line += " " + r.choice([self.phone(), self.email(), self.aadhaar()])
        return line


KINDS = {  # kind -> (extension, line maker, share of the part)
    "code": (".cc", "code_line", 0.35),
    "log": (".log", "log_line", 0.3),
    "csv": (".csv", "csv_line", 0.2),
    "json": (".json", "json_line", 0.05),
    "prose": (".txt", "prose_line", 0.1),
}


def write_part(out_dir, megabytes, file_mb, seed, hindi):
    os.makedirs(out_dir, exist_ok=True)
    gen = Gen(seed, hindi)
    total = megabytes << 20
    file_bytes = file_mb << 20
    written = 0
    index = 0
    names = list(KINDS)
    weights = [KINDS[k][2] for k in names]
    while written < total:
        kind = gen.r.choices(names, weights)[0]
        ext, maker, _ = KINDS[kind]
        make = getattr(gen, maker)
        want = min(file_bytes, total - written)
        chunks = []
        size = 0
        crlf = kind == "csv" and gen.r.random() < 0.5  # exports from Windows tools
        end = "\r\n" if crlf else "\n"
        while True:
            line = (make() + end).encode()
            if size + len(line) > want:
                break
            chunks.append(line)
            size += len(line)
        data = b"".join(chunks)
        data += b"\n" * (want - len(data))
        with open(os.path.join(out_dir, f"{index:04d}-{kind}{ext}"), "wb") as f:
            f.write(data)
        written += len(data)
        index += 1


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out")
    parser.add_argument("--ascii-mb", type=int, default=768)
    parser.add_argument("--multi-mb", type=int, default=256)
    parser.add_argument("--file-mb", type=int, default=8)
    parser.add_argument("--seed", type=int, default=20261215)
    args = parser.parse_args()
    write_part(os.path.join(args.out, "ascii"), args.ascii_mb, args.file_mb, args.seed, False)
    write_part(os.path.join(args.out, "multilingual"), args.multi_mb, args.file_mb, args.seed + 1, True)


if __name__ == "__main__":
    main()
