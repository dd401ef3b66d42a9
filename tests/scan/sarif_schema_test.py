#!/usr/bin/env python3
"""Validates the SARIF logs of tolmark-scan against the published SARIF 2.1.0 schema.

Usage: sarif_schema_test.py TOLMARK_SCAN SCHEMA

Each case scans a small tree built here (names with blanks, bytes that are not UTF-8,
Devanagari text, every rule set, a SQLite database; a repository for --git) and checks that
the whole standard output is one log that
the schema accepts, that every result points at a rule of the driver by id and index, and
that executionSuccessful tells whether the scan was complete.
"""
import gzip
import json
import os
import sqlite3
import subprocess
import sys
import tempfile

import jsonschema


def build_tree(root):
    files = {
        b"a.txt": "User Aadhaar: 9876 5432 1098, PAN: ABCDE1234F\nkey AKIAABCDEFGHIJKLMNOP\n",
        b"with blank/\xff odd.txt": "phone \u0967 +91 9876543210 and asha@example.com\r\n",
        b"hindi.txt": "\u0928\u093e\u092e: \u0930\u093e\u092e, 98765 43210 1234\n",
        b"q.sql": "SELECT * FROM t WHERE a = 1 OR 1=1 -- x\nDROP TABLE users\n",
    }
    for name, text in files.items():
        path = os.path.join(root.encode(), name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(text.encode())
    # Database columns: a validated Aadhaar column, a name hint, a rejected one.
    db = sqlite3.connect(os.path.join(root, "shop.db"))
    db.execute("CREATE TABLE customers (uid_num TEXT, dob DATE, order_no TEXT)")
    db.execute("INSERT INTO customers VALUES ('234567890124', NULL, '512345678901')")
    db.commit()
    db.close()


def build_repository(root):
    """A repository of two commits, for the log of a history scan (--git)."""
    env = {"PATH": "/usr/bin:/bin", "HOME": root, "GIT_CONFIG_NOSYSTEM": "1",
           "GIT_AUTHOR_NAME": "Asha Rao", "GIT_AUTHOR_EMAIL": "asha@example.in",
           "GIT_COMMITTER_NAME": "Asha Rao", "GIT_COMMITTER_EMAIL": "asha@example.in"}
    repo = os.path.join(root, "repo")
    os.makedirs(repo)
    for step, text in enumerate(["key AKIAABCDEFGHIJKLMNOP\n", "mail asha@example.com\n"]):
        with open(os.path.join(repo, f"f{step}.txt"), "w", encoding="utf-8") as f:
            f.write(text)
        for command in (["init", "-q"] if step == 0 else []), ["add", "-A"], \
                ["commit", "-q", "-m", f"step {step}"]:
            if command:
                subprocess.run(["git", "-C", repo] + command, env=env, check=True)


def main():
    program, schema_path = os.path.abspath(sys.argv[1]), sys.argv[2]
    with gzip.open(schema_path, "rt", encoding="utf-8") as f:
        validator = jsonschema.Draft4Validator(json.load(f))
    failed = 0
    cases = [
        ("findings of every rule set", ["--rules", "pii,secrets,sql", "tree"], 1, True),
        ("no findings", ["--rules", "secrets", "tree/hindi.txt"], 0, True),
        ("partial scan", ["tree/missing", "tree/a.txt"], 3, False),
        ("history of a repository", ["--git", "repo"], 1, True),
        ("database columns", ["--show-rejected", "--db", "sqlite://tree/shop.db"], 1, True),
        ("unreadable database", ["--db", "sqlite://tree/missing.db"], 3, False),
    ]
    with tempfile.TemporaryDirectory() as root:
        build_tree(os.path.join(root, "tree"))
        build_repository(root)
        for name, args, status, complete in cases:
            run = subprocess.run([program, "--format", "sarif", "-j", "2"] + args, cwd=root,
                                 capture_output=True, check=False)
            problems = []
            if run.returncode != status:
                problems.append(f"exit status {run.returncode}, expected {status}")
            try:
                log = json.loads(run.stdout.decode("utf-8"))
            except ValueError as error:
                problems.append(f"not one JSON document: {error}")
                log = None
            if log is not None:
                problems += [e.message for e in validator.iter_errors(log)]
                the_run = log["runs"][0]
                rules = the_run["tool"]["driver"]["rules"]
                for result in the_run["results"]:
                    # A column-name hint outside the rule sets has an id and no index.
                    if "ruleIndex" not in result:
                        continue
                    if rules[result["ruleIndex"]]["id"] != result["ruleId"]:
                        problems.append(f"ruleIndex does not name {result['ruleId']}")
                if the_run["invocations"][0]["executionSuccessful"] != complete:
                    problems.append("executionSuccessful is wrong")
                with_commits = all("commit" in r["properties"] for r in the_run["results"])
                if "--git" in args and not (with_commits and
                                            the_run.get("versionControlProvenance")):
                    problems.append("a history result without its commit or repository")
                if status == 1 and not the_run["results"]:
                    problems.append("no results")
            if problems:
                failed += 1
                print(f"FAILED {name}:", *problems, sep="\n  ")
            else:
                print(f"ok {name}")
    print(f"{len(cases) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
