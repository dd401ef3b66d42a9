"""tolmark-scan --pipe and --pipe-plain as Spark's RDD.pipe and Hadoop Streaming use them: the
input is split into partitions and several processes answer at once, one JSON line per input
line, in order, whatever the lines hold."""

import concurrent.futures
import dataclasses
import json
import select
import subprocess

import pytest

import tolmark
from conftest import FIXTURES, fixture_lines, program, run

RULES = ("pii", "secrets", "sql")
SCANNER = tolmark.Scanner(RULES)
TEXTS = fixture_lines("mixed.txt") + (FIXTURES / "tree" / "logs" / "app.log").read_bytes().decode(
    "utf-8", "surrogateescape").split("\n")

MALFORMED = [
    b"not json at all",
    b"[1, 2, 3]",
    b'{"text": "PAN ABCDE1234F"}',
    b'{"id": "no-text"}',
    b'{"id": 3, "text": ["a"]}',
    b"[" * 100000,
    b"",
]


def expected_findings(text):
    rows = [dataclasses.asdict(finding) for finding in SCANNER.scan(text)]
    for row in rows:
        del row["fingerprint"]  # none without a key, and then tolmark-scan writes no member
        if row["rejection"] is None:  # a member only for a rejected finding
            del row["rejection"]
    return rows


def is_escaped_byte(character):
    return "\udc80" <= character <= "\udcff"


def records():
    """(input line, expected answer or None for an error), every kind mixed."""
    good, bad = [], []
    for n, text in enumerate(TEXTS):
        line = json.dumps({"id": f"r{n}", "text": text}).encode()
        # A byte that is not UTF-8 reaches JSON as a lone surrogate escape: it is read as U+FFFD
        # and counted.
        replaced = sum(1 for c in text if is_escaped_byte(c))
        readable = "".join("\ufffd" if is_escaped_byte(c) else c for c in text)
        answer = {"id": f"r{n}", "findings": expected_findings(readable)}
        if replaced:
            answer["replaced"] = replaced
        good.append((line, answer))
    good.append((b'{"id": 4, "text": "\xff"}', {"id": 4, "findings": [], "replaced": 1}))
    bad += [(line, None) for line in MALFORMED]
    mixed = []
    for n in range(max(len(good), len(bad))):
        mixed += good[n:n + 1] + bad[n:n + 1]
    return mixed * 40


def run_partitions(partitions, args):
    """Runs one `tolmark-scan ARGS` per partition, all at once; returns their answers."""
    binary = program("tolmark-scan")

    def one(lines):
        done = subprocess.run([binary, *args], input=b"".join(line + b"\n" for line in lines),
                              capture_output=True, timeout=120, check=False)
        return done.returncode, done.stdout, done.stderr

    with concurrent.futures.ThreadPoolExecutor(len(partitions)) as pool:
        return list(pool.map(one, partitions))


@pytest.mark.parametrize("count", [1, 3])
def test_json_records_over_partitions(count):
    rows = records()
    size = -(-len(rows) // count)
    partitions = [rows[at:at + size] for at in range(0, len(rows), size)]
    results = run_partitions([[line for line, _ in part] for part in partitions],
                             ["--pipe", "--rules=" + ",".join(RULES)])
    for part, (status, out, err) in zip(partitions, results):
        assert (status, err) == (0, b"")
        answers = [json.loads(line) for line in out.decode("utf-8").split("\n")[:-1]]
        assert len(answers) == len(part)
        for (line, expected), answer in zip(part, answers):
            if expected is None:
                assert set(answer) == {"id", "error"}, line
            else:
                assert answer == expected, line


def test_plain_lines_numbered_per_process():
    partitions = [[text.encode("utf-8", "surrogateescape") for text in TEXTS]] * 2
    results = run_partitions(partitions, ["--pipe-plain", "--rules=" + ",".join(RULES)])
    for status, out, err in results:
        assert (status, err) == (0, b"")
        answers = [json.loads(line) for line in out.decode("utf-8").split("\n")[:-1]]
        assert answers == [{"id": n, "findings": expected_findings(text)}
                           for n, text in enumerate(TEXTS, start=1)]


def test_answers_come_before_the_input_ends():
    # A consumer that writes one record and waits for its answer must never wait forever.
    with subprocess.Popen([program("tolmark-scan"), "--pipe"], stdin=subprocess.PIPE,
                          stdout=subprocess.PIPE) as process:
        for n in range(3):
            process.stdin.write(json.dumps({"id": n, "text": "PAN ABCDE1234F"}).encode() + b"\n")
            process.stdin.flush()
            ready, _, _ = select.select([process.stdout], [], [], 30)
            assert ready, "no answer while the input stays open"
            assert json.loads(process.stdout.readline())["id"] == n
        process.stdin.close()
        assert process.stdout.read() == b""
        assert process.wait(timeout=30) == 0


@pytest.mark.parametrize("args,message", [
    (["--pipe", "somefile"], "PATH"),
    (["--pipe", "--pipe-plain"], "--pipe"),
    (["--pipe", "--format=csv"], "--format"),
])
def test_pipe_usage_errors(args, message):
    status, out, err = run([program("tolmark-scan"), *args], stdin=b"")
    assert (status, out) == (2, b"")
    assert message.encode() in err
