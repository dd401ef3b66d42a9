"""tolmark.scan_pii, scan_secrets and inspect_sql: the engines the command line runs, reached
from Python. The reports brisvane-tolmark prints are rebuilt from the Python results and must
match byte for byte, so fields, texts, order and counts all agree with the engines."""

import threading
import time

import pytest

import tolmark
from conftest import fixture_lines, program, run

MIXED = fixture_lines("mixed.txt")


def pii_report(findings):
    if not findings:
        return "[DPDP] No Personal Data (PII) violations detected.\n"
    lines = [f"[DPDP] CRITICAL: {len(findings)} PII violation categories detected:"]
    lines += [f" - {f.category}: {f.occurrences} occurrences (Sample: {f.sample})"
              for f in findings]
    return "\n".join(lines) + "\n"


def secrets_report(findings):
    if not findings:
        return "[SECRETS] Code is clean. Zero leaked tokens detected.\n"
    lines = [f"[SECRETS] ALERT: {len(findings)} leaked secrets detected in code:"]
    lines += [f" - Line {f.line_number}: {f.secret_type} [{f.redacted}]" for f in findings]
    return "\n".join(lines) + "\n"


def sql_report(verdict):
    if not verdict.is_blocked:
        return "[SQL] Query is SAFE & Permitted.\n"
    return f"[SQL] BLOCKED! Reason: {verdict.reason} (Matched: {verdict.matched_text})\n"


COMMANDS = [
    ("scan-pii", "--text", lambda text: pii_report(tolmark.scan_pii(text))),
    ("scan-secrets", "--code", lambda text: secrets_report(tolmark.scan_secrets(text))),
    ("inspect-sql", "--query", lambda text: sql_report(tolmark.inspect_sql(text))),
]

TEXTS = MIXED + ["\n".join(MIXED), "\r\n".join(MIXED) + "\r\n", "a\rAKIAIOSFODNN7EXAMPLE\r"]


@pytest.mark.parametrize("command,option,report", COMMANDS, ids=[c[0] for c in COMMANDS])
def test_reports_match_the_command_line(command, option, report):
    binary = program("brisvane-tolmark")
    for text in TEXTS:
        status, out, err = run([binary, command, f"{option}={text}"])
        assert (status, err) == (0, b""), text
        assert out.decode("utf-8") == report(text), text


def test_fixture_has_findings_of_every_kind():
    # Keeps the comparison above meaningful: the fixture must exercise every engine.
    text = "\n".join(MIXED)
    assert len(tolmark.scan_pii(text)) == 4
    assert {f.secret_type for f in tolmark.scan_secrets(text)} == {
        "AWS Access Key ID", "OpenAI API Key", "GitHub Personal Access Token",
        "Slack API Token", "RSA / OpenSSH Private Key Header", "Stripe Secret Key"}
    assert tolmark.inspect_sql(MIXED[8]) == tolmark.BlockedInjection(
        "Union Select Exfiltration", "UNION ALL SELECT")


@pytest.mark.parametrize("scan", [tolmark.scan_pii, tolmark.scan_secrets, tolmark.inspect_sql])
def test_bytes_and_str_give_the_same_result(scan):
    for text in MIXED:
        assert scan(text.encode("utf-8")) == scan(text)
        assert scan(bytearray(text.encode("utf-8"))) == scan(text)


def test_invalid_utf8_is_skipped_as_the_engines_skip_it():
    # A byte that is not UTF-8 is no word character: the key between two such bytes is whole.
    raw = b"\xffAKIAIOSFODNN7EXAMPLE\xc3\nPAN \xed\xa0\x80ABCDE1234F\x80"
    assert tolmark.scan_secrets(raw) == [
        tolmark.SecretFinding("AWS Access Key ID", "AKIAIOSFODNN7EXAMPLE", 1)]
    assert tolmark.scan_pii(raw) == [
        tolmark.PiiFinding("Indian Income Tax PAN Card", "ABCDE1****", 1)]
    # The same bytes decoded with surrogateescape scan the same; so does a str holding a lone
    # surrogate, which no UTF-8 can carry.
    assert tolmark.scan_secrets(raw.decode("utf-8", "surrogateescape")) == tolmark.scan_secrets(raw)
    assert tolmark.scan_pii("PAN \ud800ABCDE1234F") == tolmark.scan_pii(raw)


def test_empty_text():
    assert tolmark.scan_pii("") == []
    assert tolmark.scan_secrets(b"") == []
    assert tolmark.inspect_sql("") == tolmark.Safe()
    assert not tolmark.inspect_sql("").is_blocked


@pytest.mark.parametrize("scan,parameter", [
    (tolmark.scan_pii, "text"), (tolmark.scan_secrets, "code"), (tolmark.inspect_sql, "query")])
@pytest.mark.parametrize("value,type_name", [
    (None, "NoneType"), (42, "int"), (["AKIA"], "list"), (memoryview(b"x"), "memoryview")])
def test_other_argument_types_raise_type_error(scan, parameter, value, type_name):
    with pytest.raises(TypeError) as raised:
        scan(value)
    assert str(raised.value) == (
        f"{scan.__name__}() argument '{parameter}' must be str or bytes, not {type_name}")


def test_missing_argument_raises_type_error():
    with pytest.raises(TypeError):
        tolmark.scan_pii()


def test_findings_are_plain_values():
    finding = tolmark.scan_secrets("AKIAIOSFODNN7EXAMPLE")[0]
    assert finding.redacted == "AKIA****"
    with pytest.raises(AttributeError):
        finding.line_number = 2
    assert {finding, tolmark.SecretFinding("AWS Access Key ID", "AKIAIOSFODNN7EXAMPLE", 1)} == {
        finding}


def stamps_inside_a_scan(run_engine, text):
    """How often this thread stamped the time in the middle half of a scan on another thread."""
    started = threading.Event()
    span = []

    def scan():
        started.set()
        begin = time.perf_counter()
        run_engine(text)
        span.extend([begin, time.perf_counter()])

    worker = threading.Thread(target=scan)
    worker.start()
    started.wait()
    stamps = []
    while worker.is_alive():
        stamps.append(time.perf_counter())
    worker.join()
    begin, end = span
    quarter = (end - begin) / 4
    return sum(begin + quarter < stamp < end - quarter for stamp in stamps)


@pytest.mark.parametrize("run_engine", [tolmark.scan_pii, tolmark.Scanner().redact],
                         ids=["scan_pii", "redact"])
def test_a_scan_lets_other_threads_run(run_engine):
    # While the engine scans a large text on one thread the interpreter lock is free, so this
    # thread keeps running and stamping the time. Were the lock held, this thread could only
    # run at the edges of the scan (the interpreter hands the lock over between bytecodes), so
    # no stamp would ever fall into the middle half of it. On a busy machine the system may
    # give this thread no time in the middle of one scan, so the scan is tried again until one
    # shows it: that waits out the load without ever passing a scan that holds the lock.
    text = ("Aadhaar 9876 5432 1098 mail x@y.in " * 2000 + "\n") * 30
    counts = []
    for _ in range(50):
        counts.append(stamps_inside_a_scan(run_engine, text))
        if counts[-1] >= 10:
            return
    pytest.fail(f"no scan let this thread run in its middle half: {counts}")
