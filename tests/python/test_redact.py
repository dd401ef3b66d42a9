"""Scanner.redact against tolmark-scan --redact: the same bytes out for the same rule sets,
style and text; str and bytes in and out; clear exceptions for what cannot be redacted."""

import pickle

import pytest

import tolmark
from conftest import FIXTURES, program, run

KEY = b"a token key of more than thirty-two bytes\n"

# A checked Aadhaar number, one whose check digit fails, CRLF line ends, a byte that is not
# UTF-8 and no final line feed: each must come out exactly as the command line writes it.
IDS = (FIXTURES / "ids.txt").read_bytes()

TEXTS = {
    "ids": IDS,
    "mixed": (FIXTURES / "mixed.txt").read_bytes(),
    # More than the filter's 256 KiB window, with values on every line, so some straddle the
    # places where windows (and the command line's reads) are cut.
    "large": b"".join(b"row %d: %d 6789 0124 mail u%d@example.in PAN ABCPK4821Q\n" % (n, n, n)
                      for n in range(9000)),
    # Short values whose tokens are more than twice as long: the output outgrows the input.
    "growing": b"".join(b"a%d@b.in\n" % n for n in range(60000)),
}

# (text, rules, style, Scanner options, the same options for tolmark-scan)
CASES = [
    ("ids", ("identifiers", "secrets"), "last4", {}, []),
    ("ids", ("identifiers", "secrets"), "label", {"show_rejected": True}, ["--show-rejected"]),
    ("ids", ("identifiers",), "token", {"min_confidence": "validated"},
     ["--min-confidence=validated"]),
    ("mixed", ("pii", "secrets", "sql"), "label", {}, []),
    ("mixed", ("identifiers", "secrets"), "token", {}, []),
    ("mixed", ("sql",), "last4", {}, []),
    ("large", ("identifiers", "secrets"), "token", {}, []),
    ("growing", ("identifiers",), "token", {}, []),
]


@pytest.fixture
def key_file(tmp_path):
    path = tmp_path / "token.key"
    path.write_bytes(KEY)
    return path


@pytest.mark.parametrize("name,rules,style,options,flags", CASES,
                         ids=[f"{c[0]}-{','.join(c[1])}-{c[2]}-{len(c[4])}" for c in CASES])
def test_redact_writes_what_tolmark_scan_writes(key_file, name, rules, style, options, flags):
    text = TEXTS[name]
    key_flags = [f"--token-key-file={key_file}"] if style == "token" else []
    expected = run([program("tolmark-scan"), "--redact", f"--redact-style={style}",
                    "--rules=" + ",".join(rules), *key_flags, *flags, "-"], stdin=text)
    assert expected[0] == 0 and expected[2] == b""
    scanner = tolmark.Scanner(rules, token_key_file=key_file if style == "token" else None,
                              **options)
    out = scanner.redact(text, style)
    assert isinstance(out, bytes) and out == expected[1]
    assert out != text
    as_str = scanner.redact(text.decode("utf-8", "surrogateescape"), style)
    assert as_str == expected[1].decode("utf-8", "surrogateescape")


@pytest.mark.parametrize("rules,line", [
    (("secrets",), "k " + " ".join(f"AKIAABCDEFGHIJKLMNO{c}" for c in "PQRSTU")),
    (("sql",), "; ".join(f"DROP TABLE t{n}" for n in range(6))),
    (("identifiers", "pii"), ", ".join(["ABCPK4821Q", "a@b.in"] * 4)),
], ids=["secrets", "sql", "identifiers"])
def test_every_value_on_a_line_is_replaced(rules, line):
    # A scan reports a line's first key per secret rule and one SQL signature per line; a
    # redaction must replace them all, so nothing is left for a scan of its output to find.
    # (Labels, unlike last4's output, never look like a value again.)
    scanner = tolmark.Scanner(rules)
    assert scanner.scan(line) != []
    assert scanner.scan(scanner.redact(line, "label")) == []


@pytest.mark.parametrize("options", [{}, {"min_confidence": "validated"}])
def test_a_valid_number_is_masked_whatever_its_context(options):
    # Context and min_confidence decide what scan reports; redact masks every value whose own
    # check passes, so a reference that is a valid card or Aadhaar number is not left in the clear.
    scanner = tolmark.Scanner(("identifiers",), **options)
    text = "ref: 4808266999274908, UTR 435289907090 at 201710290245, call 9876543210\n"
    assert scanner.redact(text) == ("ref: XXXXXXXXXXXX4908, UTR XXXXXXXX7090 at XXXXXXXX0245, "
                                    "call XXXXXX3210\n")


def test_redacting_twice_changes_nothing_more(key_file):
    scanner = tolmark.Scanner(("pii", "secrets", "sql"), token_key_file=key_file)
    for style in ("last4", "label", "token"):
        once = scanner.redact(TEXTS["mixed"], style)
        assert scanner.redact(once, style) == once


@pytest.mark.parametrize("text,expected", [
    ("Ünïcödé text with no findings\r\n\udcff", None),
    ("a lone surrogate \ud800 and an escaped byte \udcff", None),
    ("PAN ABCPK4821Q \ud800\udcff", "PAN XXXXXX821Q \ud800\udcff"),
    (bytearray(b""), b""),
])
def test_what_is_not_a_finding_comes_back_unchanged(text, expected):
    assert tolmark.Scanner().redact(text) == (text if expected is None else expected)


@pytest.mark.parametrize("call,error,message", [
    (lambda s: s.redact("x", "mask"), ValueError,
     "unknown redaction style 'mask'; known: last4, label, token"),
    (lambda s: s.redact("x", "token"), ValueError,
     "redaction style 'token' needs a key: pass token_key_file to the Scanner"),
    (lambda s: s.redact("x", None), TypeError, "redact() argument 'style' must be str, not NoneType"),
    (lambda s: s.redact(3), TypeError, "redact() argument 'text' must be str or bytes, not int"),
])
def test_bad_redact_arguments_raise(call, error, message):
    with pytest.raises(error) as raised:
        call(tolmark.Scanner())
    assert str(raised.value) == message


@pytest.mark.parametrize("content,error", [
    (None, FileNotFoundError), (b"short\n", ValueError), ("dir", OSError)])
def test_bad_token_key_files_raise(tmp_path, content, error):
    key = tmp_path / "key"
    if content == "dir":
        key.mkdir()
    elif content is not None:
        key.write_bytes(content)
    with pytest.raises(error) as raised:
        tolmark.Scanner(token_key_file=key)
    assert str(raised.value).startswith(f"token key file {key}")


def test_pickled_scanner_reads_its_token_key_again(key_file):
    scanner = tolmark.Scanner(token_key_file=key_file)
    copy = pickle.loads(pickle.dumps(scanner))
    assert copy == scanner and copy.token_key_file == str(key_file)
    assert copy.redact(IDS, "token") == scanner.redact(IDS, "token") != IDS
    # Another key gives other tokens: the key is read, not remembered by the pickle.
    key_file.write_bytes(b"another key, also longer than thirty-two bytes")
    assert pickle.loads(pickle.dumps(scanner)).redact(IDS, "token") != scanner.redact(IDS, "token")
    assert scanner != tolmark.Scanner()
