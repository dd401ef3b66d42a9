"""tolmark.Scanner against tolmark-scan: the same findings, field for field and in the same
order, on the shared fixtures; a Scanner pickles as its settings."""

import concurrent.futures
import dataclasses
import errno
import pickle

import pytest

import tolmark
from conftest import FIXTURES, RULE_CHOICES, TREE, chance_ids, tolmark_scan_json

FILES = sorted(path for path in TREE.rglob("*") if path.is_file()) + [FIXTURES / "people.csv"]


def as_rows(findings):
    """Findings as tolmark-scan's JSON objects, which have a fingerprint only with a key and a
    rejection reason only for a rejected finding."""
    rows = [dataclasses.asdict(finding) for finding in findings]
    return [{k: v for k, v in row.items()
             if k not in ("rejection", "fingerprint") or v is not None} for row in rows]


def without_path(rows):
    return [{key: value for key, value in row.items() if key != "path"} for row in rows]


@pytest.mark.parametrize("rules", RULE_CHOICES, ids=",".join)
@pytest.mark.parametrize("path", FILES, ids=lambda path: path.name)
def test_scan_file_finds_what_tolmark_scan_finds(path, rules):
    expected = without_path(tolmark_scan_json([path], rules))
    assert as_rows(tolmark.Scanner(rules).scan_file(path)) == expected


def test_fingerprints_match_tolmark_scan(tmp_path):
    key = tmp_path / "fingerprint.key"
    key.write_text("k" * 64 + "\n")
    expected = tolmark_scan_json([TREE], RULE_CHOICES[2], f"--fingerprint-key-file={key}")
    scanner = tolmark.Scanner(RULE_CHOICES[2], fingerprint_key_file=key)
    found = [{"path": path, **row} for path in dict.fromkeys(r["path"] for r in expected)
             for row in as_rows(scanner.scan_file(path))]
    assert found == expected
    assert all(len(row["fingerprint"]) == 32 for row in found)
    copy = pickle.loads(pickle.dumps(scanner))
    assert copy.fingerprint_key_file == str(key) and copy.scan_file(TREE / "notes.txt") == (
        scanner.scan_file(TREE / "notes.txt"))


def many_findings(rows):
    """Text with three findings a line, for more findings than a scan hands over at once."""
    return "".join(f"row {n}: mail u{n}@example.in PAN ABCPK{n % 10000:04d}Q key "
                   f"AKIA{n:05d}QZ{n % 997:03d}K7M9PW\n" for n in range(rows))


def test_many_findings_match_tolmark_scan(tmp_path):
    key = tmp_path / "fingerprint.key"
    key.write_text("k" * 64 + "\n")
    path = tmp_path / "many.txt"
    path.write_text(many_findings(5000))
    expected = without_path(tolmark_scan_json([path], ("pii", "secrets"),
                                              f"--fingerprint-key-file={key}"))
    assert len(expected) > 10000
    scanner = tolmark.Scanner(("pii", "secrets"), fingerprint_key_file=key)
    found = scanner.scan_file(path)
    assert as_rows(found) == expected
    assert scanner.scan(path.read_text()) == found
    # Findings are values: equal, hashable and picklable as the dataclass they are.
    assert pickle.loads(pickle.dumps(found)) == found
    assert len(set(found)) == len(found) and dataclasses.replace(found[0]) == found[0]


@pytest.mark.parametrize("text,found", [
    ("UID 2345 6789 0124 and 2345 6789 0123",
     [("validated", None), ("rejected", "check failed")]),
    ("UTR 234567890124", [("rejected", "transaction reference")]),
    ("txn 4111111111111111 done", [("rejected", "transaction reference")]),
    ("txn 4111111111111112 done", [("rejected", "check failed")]),
    ("at 201710290245", [("rejected", "date and time")]),
    ("root@localhost", [("rejected", "unknown handle")]),
    ("see commit/7655253251", [("rejected", "inside a token")]),
])
def test_rejected_findings_say_why(text, found):
    scanner = tolmark.Scanner(("identifiers",), show_rejected=True)
    assert [(f.confidence, f.rejection) for f in scanner.scan(text)] == found


@pytest.mark.parametrize("content,error", [
    (None, FileNotFoundError), ("short\n", ValueError)])
def test_bad_fingerprint_key_files_raise(tmp_path, content, error):
    key = tmp_path / "key"
    if content is not None:
        key.write_text(content)
    with pytest.raises(error) as raised:
        tolmark.Scanner(fingerprint_key_file=key)
    assert str(key) in str(raised.value)


def test_fixtures_have_findings_of_every_rule_set():
    found = {row["rule_set"] for row in tolmark_scan_json([TREE], ("pii", "secrets", "sql"))}
    assert found == {"pii", "secrets", "sql"}


@pytest.mark.parametrize("path", [p for p in FILES if p.name != "core.bin"],
                         ids=lambda path: path.name)
def test_text_lines_and_file_agree(path):
    scanner = tolmark.Scanner(("pii", "secrets", "sql"))
    expected = scanner.scan_file(path)
    data = path.read_bytes()
    assert scanner.scan(data) == expected
    assert scanner.scan(data.decode("utf-8", "surrogateescape")) == expected
    with open(path, "rb") as lines:
        assert list(scanner.scan_lines(lines)) == expected
    # Lines without their line feeds, as str: numbered and offset as the whole text.
    if data.endswith(b"\n") and b"\r" not in data:
        text = data.decode("utf-8", "surrogateescape")
        assert list(scanner.scan_lines(text.split("\n")[:-1])) == expected


def test_scan_lines_spans_batches():
    scanner = tolmark.Scanner()
    lines = [f"row {n} mail user{n}@example.in" for n in range(20000)]
    found = list(scanner.scan_lines(lines))
    assert len(found) == 20000
    assert (found[-1].line, found[-1].offset) == (20000, scanner.scan("\n".join(lines))[-1].offset)


def test_binary_file_has_no_findings():
    assert tolmark.Scanner().scan_file(TREE / "logs" / "core.bin") == []


@pytest.mark.parametrize("path,code", [("missing.txt", errno.ENOENT), ("logs", errno.EISDIR)])
def test_unreadable_file_raises_os_error(path, code):
    with pytest.raises(OSError) as raised:
        tolmark.Scanner().scan_file(TREE / path)
    assert (raised.value.errno, raised.value.filename) == (code, TREE / path)


def test_rule_sets_are_chosen_by_name_and_kept_in_registry_order():
    assert {"pii", "secrets", "sql"} <= set(tolmark.rule_set_names())
    assert tolmark.Scanner().rules == tolmark.DEFAULT_RULES == ("identifiers", "secrets")
    assert tolmark.Scanner(("sql", "pii")).rules == ("pii", "sql")
    assert tolmark.Scanner("secrets,pii").rules == ("pii", "secrets")


@pytest.mark.parametrize("rules,error,message", [
    (("pii", "nope"), ValueError, "unknown rule set 'nope'; known: "),
    ((), ValueError, "no rule set chosen"),
    (5, TypeError, "rules must be a rule-set name or a sequence of them, not int"),
    ((b"pii",), TypeError, "a rule-set name must be str, not bytes"),
])
def test_bad_rule_choices_raise(rules, error, message):
    with pytest.raises(error) as raised:
        tolmark.Scanner(rules)
    assert str(raised.value).startswith(message)


@pytest.mark.parametrize("options,flags,confidences", [
    ({}, [], {"validated", "pattern"}),
    ({"show_rejected": True}, ["--show-rejected"], {"validated", "pattern", "rejected"}),
    ({"min_confidence": "validated"}, ["--min-confidence=validated"], {"validated"}),
])
def test_confidence_choices_report_what_tolmark_scan_reports(options, flags, confidences):
    path = FIXTURES / "ids.txt"  # one Aadhaar number checks out, one does not
    expected = without_path(tolmark_scan_json([path], tolmark.DEFAULT_RULES, *flags))
    assert {row["confidence"] for row in expected} == confidences
    scanner = tolmark.Scanner(**options)
    assert as_rows(scanner.scan_file(path)) == expected
    assert as_rows(scanner.scan(path.read_bytes())) == expected
    assert pickle.loads(pickle.dumps(scanner)).scan_file(path) == scanner.scan_file(path)


def test_a_file_whose_ids_pass_at_chance_rate_is_judged_as_tolmark_scan_judges_it(tmp_path):
    path = chance_ids(tmp_path / "ids.txt")
    expected = without_path(tolmark_scan_json([path], ("identifiers",), "--show-rejected"))
    assert {row["rejection"] for row in expected} == {"check failed", "chance rate"}
    scanner = tolmark.Scanner(("identifiers",), show_rejected=True)
    assert as_rows(scanner.scan_file(path)) == expected
    assert tolmark.Scanner(("identifiers",)).scan_file(path) == []


@pytest.mark.parametrize("options,error,message", [
    ({"min_confidence": "high"}, ValueError,
     "min_confidence must be 'pattern' or 'validated', not 'high'"),
    ({"min_confidence": 1}, TypeError, "min_confidence must be str, not int"),
])
def test_bad_confidence_choices_raise(options, error, message):
    with pytest.raises(error) as raised:
        tolmark.Scanner(**options)
    assert str(raised.value) == message


@pytest.mark.parametrize("call", [
    lambda s: s.scan(3), lambda s: list(s.scan_lines([b"ok", 3])), lambda s: s.scan_file(3.5),
    lambda s: s.scan_lines("PAN ABCDE1234F"), lambda s: s.scan_lines(b"PAN ABCDE1234F")])
def test_bad_arguments_raise_type_error(call):
    with pytest.raises(TypeError):
        call(tolmark.Scanner())


@pytest.mark.parametrize("value", ["no", 0, None])
def test_show_rejected_must_be_bool(value):
    with pytest.raises(TypeError):
        tolmark.Scanner(show_rejected=value)


# The system would see a name cut at the NUL ("a.txt\0.csv" would scan a.txt).
@pytest.mark.parametrize("call", [
    lambda d: tolmark.Scanner().scan_file(d / "a.txt\0.csv"),
    lambda d: tolmark.Scanner().scan_file(bytes(d / "a.txt") + b"\0.csv"),
    lambda d: tolmark.Scanner(fingerprint_key_file=str(d / "key") + "\0.x"),
    lambda d: tolmark.Scanner(token_key_file=str(d / "key") + "\0.x"),
])
def test_nul_in_a_path_is_a_value_error(tmp_path, call):
    (tmp_path / "a.txt").write_text("PAN ABCDE1234F\n")
    (tmp_path / "key").write_text("k" * 32)
    with pytest.raises(ValueError, match="embedded null byte"):
        call(tmp_path)


def test_pickled_scanner_is_rebuilt_from_its_settings():
    scanner = tolmark.Scanner(("sql", "secrets"))
    copy = pickle.loads(pickle.dumps(scanner))
    assert copy is not scanner and copy == scanner and copy.rules == ("secrets", "sql")
    text = (FIXTURES / "mixed.txt").read_text(encoding="utf-8")
    assert copy.scan(text) == scanner.scan(text) != []


def test_threads_share_one_scanner():
    scanner = tolmark.Scanner(("pii", "secrets", "sql"))
    texts = [path.read_bytes() for path in FILES] * 20
    expected = [scanner.scan(text) for text in texts]
    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        assert list(pool.map(scanner.scan, texts)) == expected
