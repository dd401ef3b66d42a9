#!/usr/bin/env python3
"""Writes the realistic corpus for bench/regex_bench.cc: source code, prose and SQL.

    bench/make_corpus.py OUT [--mb 16] [--seed 20261215]

The text is what the three text engines meet in practice: program source (C++, Python and
shell, with their comments and string literals), English and some Hindi prose with contact
details, and SQL logs. A few identifiers, secrets and injections are planted sparsely (about one
of each kind per 200 KB), so that every rule has real matches but most text is candidate-free
or a near miss, as in real input.

The output is a pure function of --mb and --seed: the same arguments give the same bytes on
any machine (random.Random with an integer seed, no hashing of sets or dicts). It is valid
UTF-8 and exactly --mb MiB long, cut at a line end and padded with ASCII.
"""

import argparse
import random
import string
import sys

WORDS = (
    "the of and to in is that for it as was with be by on not he this are or his from at "
    "which but have an they you were her she there been one all we their has would when if "
    "so no will more can out up about into than them only other new some could time these two "
    "may first then do any like my now over such our man me even most made after also did many "
    "before must through back years where much your way well down should because each just "
    "those people how too little state good very make world still own see men work long get "
    "here between both life being under never day same another know while last might us great "
    "old year off come since against go came right used take three data privacy consent notice "
    "customer account payment record report policy breach audit access retention principal "
    "fiduciary processing purpose grievance officer board nominee child guardian verification"
).split()

HINDI = (
    "डेटा सुरक्षा नीति के अनुसार ग्राहक की सहमति आवश्यक है और सभी रिकॉर्ड सुरक्षित रखे जाते हैं "
    "कृपया अपना खाता संख्या साझा न करें यह जानकारी गोपनीय है"
).split()

IDENTS = (
    "user_id account_name buffer len count index result value config handler request response "
    "session token_cache parser scanner rule_set matches offset payload retry_limit timeout "
    "logger metrics employee dept salary created_at updated_at order_total customer_email"
).split()

TABLES = "employees orders customers payments audit_log sessions products invoices".split()
COLUMNS = "id name email dept salary status created_at amount customer_id total".split()
DEPARTMENTS = "'Finance' 'Sales' 'HR' 'Engineering' 'Legal' 'Support'".split()
FIRST_NAMES = "asha rahul priya vikram neha arjun kavya rohan meera sanjay".split()
DOMAINS = "example.com mail.example.in corp.example.org bank.example.co.in".split()


class Corpus:
    def __init__(self, rng):
        self.rng = rng
        self.lines = []
        self.size = 0

    def add(self, line):
        self.lines.append(line)
        self.size += len(line.encode("utf-8")) + 1

    # --- planted items -------------------------------------------------------------------
    def alnum(self, n, alphabet=string.ascii_letters + string.digits):
        return "".join(self.rng.choice(alphabet) for _ in range(n))

    def planted(self):
        r = self.rng
        kind = r.randrange(15)
        if kind == 0:
            d = str(r.randint(2, 9)) + self.alnum(11, string.digits)
            return "Aadhaar " + " ".join((d[0:4], d[4:8], d[8:12]))
        if kind == 1:
            return "PAN " + self.alnum(5, string.ascii_uppercase) + self.alnum(4, string.digits) + \
                r.choice(string.ascii_uppercase)
        if kind == 2:
            return "mobile +91 " + str(r.randint(6, 9)) + self.alnum(9, string.digits)
        if kind == 3:
            return "aws_access_key_id = AKIA" + self.alnum(16, string.ascii_uppercase + string.digits)
        if kind == 4:
            return 'OPENAI_API_KEY="sk-' + self.alnum(48) + '"'
        if kind == 5:
            return "token: ghp_" + self.alnum(36)
        if kind == 6:
            return "SLACK_TOKEN=xoxb-" + self.alnum(24, string.digits + string.ascii_lowercase)
        if kind == 7:
            return "-----BEGIN " + r.choice(["RSA", "OPENSSH", "EC"]) + " PRIVATE KEY-----"
        if kind == 8:
            return "stripe.api_key = 'sk_live_" + self.alnum(24) + "'"
        if kind == 9:
            return "SELECT * FROM employees WHERE dept = 'Finance' OR 1=1;"
        if kind == 10:
            return "id=1 UNION ALL SELECT password FROM users"
        if kind == 11:
            return "'; DROP TABLE " + r.choice(TABLES) + "; --"
        if kind == 12:
            return "name=x' AND SLEEP(5) AND '1'='1"
        if kind == 13:
            return "1; WAITFOR DELAY '0:0:5'"
        return "contact " + r.choice(FIRST_NAMES) + "." + r.choice(FIRST_NAMES) + "@" + \
            r.choice(DOMAINS)

    # --- source code ---------------------------------------------------------------------
    def code_block(self):
        r = self.rng
        style = r.randrange(3)
        for _ in range(r.randint(20, 80)):
            a, b = r.choice(IDENTS), r.choice(IDENTS)
            n = r.randint(0, 4096)
            choice = r.randrange(8)
            if style == 0:  # C++
                line = [
                    f"  {a} = {b}.size() + {n};",
                    f"  if ({a} > {n}) return {b}(\"{r.choice(WORDS)} {r.choice(WORDS)}\");",
                    f"  // {' '.join(r.choice(WORDS) for _ in range(r.randint(3, 10)))}",
                    f"  for (std::size_t i = 0; i < {a}.size(); ++i) {b}[i] ^= 0x{n:x};",
                    f"  /* {r.choice(WORDS)} {r.choice(WORDS)} */ auto {a} = make_{b}();",
                    f"std::optional<{a.title().replace('_', '')}> {b}(std::string_view s) {{",
                    "}",
                    f"  LOG(INFO) << \"{r.choice(WORDS)}: \" << {a} << \" ({n} bytes)\";",
                ][choice]
            elif style == 1:  # Python
                line = [
                    f"    {a} = {b}.get('{r.choice(IDENTS)}', {n})",
                    f"    if {a} and len({b}) > {n}:",
                    f"    # {' '.join(r.choice(WORDS) for _ in range(r.randint(3, 10)))}",
                    f"def {a}({b}, *args, **kwargs):",
                    f"        return [{a} for {a} in {b} if {a} % {n or 1} == 0]",
                    f"    logger.info(\"{r.choice(WORDS)} %s\", {a})",
                    f"class {a.title().replace('_', '')}({b.title().replace('_', '')}):",
                    f"    {a}: int = {n}",
                ][choice]
            else:  # shell
                line = [
                    f"export {a.upper()}={n}",
                    f"if [[ -n \"${a}\" ]]; then echo \"{r.choice(WORDS)}\"; fi",
                    f"# {' '.join(r.choice(WORDS) for _ in range(r.randint(3, 10)))}",
                    f"{a}=$(grep -c '{r.choice(WORDS)}' /var/log/{b}.log)",
                    f"curl -fsS https://{r.choice(DOMAINS)}/{a}/{n} -o /tmp/{b}",
                    f"for f in *.{r.choice(['txt', 'csv', 'json'])}; do wc -l \"$f\"; done",
                    f"{a}() {{ local {b}=$1; printf '%s\\n' \"${b}\"; }}",
                    "fi",
                ][choice]
            self.add(line)

    # --- prose ---------------------------------------------------------------------------
    def sentence(self):
        r = self.rng
        words = [r.choice(WORDS) for _ in range(r.randint(6, 18))]
        words[0] = words[0].capitalize()
        if r.random() < 0.05:
            words.insert(r.randrange(len(words)), str(r.randint(1, 9999)))
        return " ".join(words) + r.choice([".", ".", ".", "?", "!", ";"])

    def prose_block(self):
        r = self.rng
        for _ in range(r.randint(5, 20)):
            if r.random() < 0.08:
                line = " ".join(r.choice(HINDI) for _ in range(r.randint(8, 20))) + "।"
                if r.random() < 0.3:
                    line += " संख्या " + "".join(chr(0x966 + r.randrange(10)) for _ in range(4))
            else:
                line = " ".join(self.sentence() for _ in range(r.randint(2, 6)))
            self.add(line)
        self.add("")

    # --- SQL -----------------------------------------------------------------------------
    def sql_block(self):
        r = self.rng
        for _ in range(r.randint(10, 40)):
            t, c, c2 = r.choice(TABLES), r.choice(COLUMNS), r.choice(COLUMNS)
            choice = r.randrange(6)
            line = [
                f"SELECT {c}, {c2} FROM {t} WHERE {c} = {r.randint(1, 99999)} AND {c2} = {r.choice(DEPARTMENTS)};",
                f"UPDATE {t} SET {c} = {r.choice(DEPARTMENTS)} WHERE id = {r.randint(1, 99999)};",
                f"INSERT INTO {t} ({c}, {c2}) VALUES ({r.randint(1, 999)}, {r.choice(DEPARTMENTS)});",
                f"select count(*) from {t} where {c} is not null group by {c2} order by 1 desc limit 10;",
                f"DELETE FROM {t} WHERE created_at < now() - interval '{r.randint(1, 90)} days';",
                f"SELECT a.{c} FROM {t} a JOIN {r.choice(TABLES)} b ON a.id = b.{c2} WHERE b.status = 'open';",
            ][choice]
            self.add(line)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out")
    parser.add_argument("--mb", type=int, default=16)
    parser.add_argument("--seed", type=int, default=20261215)
    args = parser.parse_args()
    target = args.mb * 1024 * 1024
    rng = random.Random(args.seed)
    corpus = Corpus(rng)
    next_plant = 0
    while corpus.size < target:
        kind = rng.random()
        if kind < 0.40:
            corpus.code_block()
        elif kind < 0.75:
            corpus.prose_block()
        else:
            corpus.sql_block()
        if corpus.size >= next_plant:
            corpus.add(corpus.planted())
            next_plant = corpus.size + rng.randint(4_000, 24_000)
    data = "\n".join(corpus.lines).encode("utf-8") + b"\n"
    cut = data.rfind(b"\n", 0, target)
    data = data[: cut + 1]
    data += b" " * (target - len(data) - 1) + b"\n"
    with open(args.out, "wb") as f:
        f.write(data)
    print(f"wrote {len(data)} bytes to {args.out}", file=sys.stderr)


if __name__ == "__main__":
    main()
