"""Tolmark's engines for Python: personal data, leaked secrets and SQL injection.

scan_pii, scan_secrets and inspect_sql run one engine each, as brisvane-tolmark's subcommands
do; Scanner is tolmark-scan's bulk line scanner (several rule sets, every finding with its
place) and its redaction (Scanner.redact); tolmark.dask scans files and table columns on a Dask
cluster with it.

The scans run in the native engine library (the one the command-line programs use), with the
interpreter lock released, so threads scan in parallel. Every function takes str or bytes.
Bytes pass to the engines as they are, invalid UTF-8 included (the engines skip bytes that are
not UTF-8); a str is encoded to UTF-8, with surrogate-escaped bytes (as os.fsdecode makes them)
turned back into the original bytes. Any other argument type raises TypeError.

    >>> import tolmark
    >>> tolmark.scan_pii("PAN: ABCDE1234F")
    [PiiFinding(category='Indian Income Tax PAN Card', sample='ABCDE1****', occurrences=1)]
    >>> tolmark.inspect_sql("SELECT 1 UNION SELECT password FROM users")
    BlockedInjection(reason='Union Select Exfiltration', matched_text='UNION SELECT')
"""

from dataclasses import dataclass
from typing import ClassVar, List, Union

from . import _native
from ._scanner import DEFAULT_RULES, Finding, Scanner, rule_set_names
from .database import TableReadError, scan_database

__all__ = [
    "DEFAULT_RULES",
    "BlockedInjection",
    "Finding",
    "PiiFinding",
    "Safe",
    "Scanner",
    "SecretFinding",
    "TableReadError",
    "inspect_sql",
    "rule_set_names",
    "scan_pii",
    "scan_database",
    "scan_secrets",
]

Text = Union[str, bytes]


@dataclass(frozen=True)
class PiiFinding:
    """One category of personal data found in a text."""

    category: str  # the rule's name, e.g. "Aadhaar"
    sample: str  # the first match, its last four bytes or more replaced by "****"
    occurrences: int  # non-overlapping matches; at least 1


@dataclass(frozen=True)
class SecretFinding:
    """One leaked secret: the leftmost match of one rule on one line."""

    secret_type: str  # the rule's name, e.g. "AWS Access Key ID"
    matched_text: str  # the whole secret, verbatim; show `redacted` instead
    line_number: int  # 1 for the first line

    @property
    def redacted(self) -> str:
        """The first four characters of the secret followed by "****"."""
        return _native.redact_secret(self.matched_text)


@dataclass(frozen=True)
class Safe:
    """The verdict on a query that carries no known injection signature."""

    is_blocked: ClassVar[bool] = False


@dataclass(frozen=True)
class BlockedInjection:
    """The verdict on a query that carries an injection signature."""

    reason: str  # the first rule, in rule order, that matched
    matched_text: str  # that rule's leftmost match in the query
    is_blocked: ClassVar[bool] = True


def scan_pii(text: Text) -> List[PiiFinding]:
    """One finding per category of personal data in `text`, in rule order."""
    return [PiiFinding(*finding) for finding in _native.scan_pii(text)]


def scan_secrets(code: Text) -> List[SecretFinding]:
    """The secrets in `code`, ordered by line, then by rule; at most one per rule per line."""
    return [SecretFinding(*finding) for finding in _native.scan_secrets(code)]


def inspect_sql(query: Text) -> Union[Safe, BlockedInjection]:
    """Safe(), or BlockedInjection for the first rule that matches `query`."""
    verdict = _native.inspect_sql(query)
    return Safe() if verdict is None else BlockedInjection(*verdict)
