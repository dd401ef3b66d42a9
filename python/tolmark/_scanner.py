"""tolmark.Scanner: the bulk line scanner of tolmark-scan, for texts, line streams and files.

A Scanner applies the chosen rule sets ("pii", "secrets", "sql") line by line and reports each
finding with its place, exactly as tolmark-scan does: the same rule sets in the same order, the
same line cutting, the same masked samples, the same reading of files (binary files skipped,
overlong lines in pieces). Scans run with the interpreter lock released, and one Scanner may
be shared by any number of threads. A Scanner pickles as its settings and is rebuilt from them
where it is unpickled, so it can be shipped to the workers of a cluster.

Scanner.redact is tolmark-scan --redact on a text: the same findings replaced in the same
style, every other byte kept.
"""

import os
from dataclasses import dataclass
from typing import Iterable, Iterator, List, Optional, Sequence, Tuple, Union

from . import _native

Text = Union[str, bytes]

DEFAULT_RULES = ("identifiers", "secrets")  # tolmark-scan's default

_CONFIDENCE_LEVELS = ("pattern", "validated")  # tolmark-scan's --min-confidence

# Lines of scan_lines() are gathered into pieces of about this size and scanned at once.
_BATCH_BYTES = 256 * 1024


@dataclass(frozen=True, slots=True)
class Finding:
    """One finding of the bulk scanner: the members of a tolmark-scan JSON line but the path,
    and for a rejected finding the reason."""

    rule_set: str  # "pii", "secrets" or "sql"
    rule: str  # the rule's name, e.g. "Customer Personal Email"
    line: int  # 1 for the first line
    column: int  # 1-based, in bytes from the start of the line
    offset: int  # byte offset of the match in the whole input
    sample: str  # what a report shows instead of the match; never the whole value
    confidence: str  # "pattern", "validated" or ("rejected", only with show_rejected)
    fingerprint: Optional[str] = None  # keyed, 32 hex digits; only with a fingerprint key
    # Why a "rejected" finding was: "check failed" (the identifier's check digits are wrong) or
    # "transaction reference" (the check passed, but the line names a payment reference there).
    rejection: Optional[str] = None


# The native scanner makes Finding objects itself (slot by slot: Finding has no __post_init__).
_native.register_finding_type(Finding)


def rule_set_names() -> List[str]:
    """The rule sets a Scanner can apply, in the order their findings come within a line."""
    return list(_native.rule_set_names())


def _rule_names(rules) -> Tuple[str, ...]:
    if isinstance(rules, str):
        rules = rules.split(",")
    try:
        names = tuple(rules)
    except TypeError:
        raise TypeError(
            f"rules must be a rule-set name or a sequence of them, not {type(rules).__name__}"
        ) from None
    for name in names:
        if not isinstance(name, str):
            raise TypeError(f"a rule-set name must be str, not {type(name).__name__}")
    return names


def _utf8(item, function: str) -> bytes:
    if isinstance(item, bytes):
        return item
    if isinstance(item, bytearray):
        return bytes(item)
    if isinstance(item, str):
        try:
            return item.encode("utf-8", "surrogateescape")
        except UnicodeEncodeError:
            return item.encode("utf-8", "surrogatepass")
    raise TypeError(f"{function}() items must be str or bytes, not {type(item).__name__}")


def _key_path(path) -> Optional[str]:
    return None if path is None else os.fsdecode(path)


class Scanner:
    """Scans texts, line streams and files with the chosen rule sets.

    fingerprint_key_file: the key tolmark-scan's --fingerprint-key-file names; with it each
    finding carries the same keyed fingerprint as in tolmark-scan's output.
    token_key_file: the key tolmark-scan's --token-key-file names, for redact(style="token").
    Keys are read here, by tolmark-scan's rules for a key file; a pickled Scanner carries only
    their paths, and is rebuilt by reading them again.
    min_confidence ("pattern" or "validated") and show_rejected choose which findings are
    reported and redacted, as tolmark-scan's options of those names do: by default every
    finding but the identifiers whose check failed (confidence "rejected")."""

    def __init__(self, rules: Union[str, Sequence[str]] = DEFAULT_RULES,
                 fingerprint_key_file=None, token_key_file=None,
                 min_confidence: str = "pattern", show_rejected: bool = False):
        if not isinstance(min_confidence, str):
            raise TypeError(f"min_confidence must be str, not {type(min_confidence).__name__}")
        if min_confidence not in _CONFIDENCE_LEVELS:
            raise ValueError(f"min_confidence must be 'pattern' or 'validated', not "
                             f"{min_confidence!r}")
        fingerprint_key_file = _key_path(fingerprint_key_file)
        token_key_file = _key_path(token_key_file)
        if not isinstance(show_rejected, bool):  # "no" would count as true
            raise TypeError(f"show_rejected must be bool, not {type(show_rejected).__name__}")
        self._native = _native.LineScanner(list(_rule_names(rules)), fingerprint_key_file,
                                           token_key_file, show_rejected,
                                           min_confidence == "validated")
        self._rules = tuple(self._native.rule_sets)
        self._key_file = fingerprint_key_file
        self._token_key_file = token_key_file
        self._min_confidence = min_confidence
        self._show_rejected = show_rejected

    @property
    def rules(self) -> Tuple[str, ...]:
        """The chosen rule sets, in the order their findings come within a line."""
        return self._rules

    @property
    def fingerprint_key_file(self) -> Optional[str]:
        return self._key_file

    @property
    def token_key_file(self) -> Optional[str]:
        return self._token_key_file

    @property
    def min_confidence(self) -> str:
        return self._min_confidence

    @property
    def show_rejected(self) -> bool:
        return self._show_rejected

    def _settings(self):
        return (self._rules, self._key_file, self._token_key_file, self._min_confidence,
                self._show_rejected)

    def __repr__(self) -> str:
        names = ("fingerprint_key_file", "token_key_file", "min_confidence", "show_rejected")
        defaults = (None, None, "pattern", False)
        given = "".join(f", {name}={value!r}" for name, value, default in
                        zip(names, self._settings()[1:], defaults) if value != default)
        return f"Scanner(rules={self._rules!r}{given})"

    def __eq__(self, other) -> bool:
        return isinstance(other, Scanner) and other._settings() == self._settings()

    def __hash__(self) -> int:
        return hash(self._settings())

    def __reduce__(self):
        return (Scanner, self._settings())

    def scan(self, text: Text) -> List[Finding]:
        """The findings of `text`, as tolmark-scan reports them for a file holding `text`."""
        findings, _, _ = self._native.scan(text)
        return findings

    def scan_lines(self, lines: Iterable[Text]) -> Iterator[Finding]:
        """The findings of a stream of lines, as they come: each item is one line, with or
        without its line feed (a file object's lines or plain strings), numbered from 1."""
        if isinstance(lines, (str, bytes, bytearray)):  # would be scanned character by character
            raise TypeError(f"scan_lines takes an iterable of lines, not "
                            f"{type(lines).__name__}; scan() takes one text")
        return self._scan_lines(lines)

    def _scan_lines(self, lines):
        line, offset = 1, 0
        batch, size = [], 0
        for item in lines:
            data = _utf8(item, "scan_lines")
            batch.append(data if data.endswith(b"\n") else data + b"\n")
            size += len(batch[-1])
            if size >= _BATCH_BYTES:
                findings, line, offset = self._native.scan(b"".join(batch), line, offset)
                batch, size = [], 0
                yield from findings
        if batch:
            findings, line, offset = self._native.scan(b"".join(batch), line, offset)
            yield from findings

    def scan_file(self, path) -> List[Finding]:
        """The findings of one file, read as tolmark-scan reads it; a binary file (a NUL byte in
        its first 8 KiB) has none. OSError when the file cannot be read."""
        findings, _binary = self._native.scan_file(path)
        return findings

    def redact(self, text: Text, style: str = "last4") -> Text:
        """`text` with every finding replaced, as tolmark-scan --redact writes it; str in gives
        str out, bytes in gives bytes out, and every byte that is not a finding is kept
        (invalid UTF-8 too). style: "last4" (all but the last four letters and digits become
        "X"), "label" ("[PAN]") or "token" ("[PAN:<16 hex digits>]", keyed by the Scanner's
        token_key_file, the same for the same value under the same key). The findings replaced
        are those scan() reports."""
        if not isinstance(style, str):
            raise TypeError(f"redact() argument 'style' must be str, not {type(style).__name__}")
        return self._native.redact(text, style)
