"""Column-level discovery in databases: tolmark.scan_database.

The scan is tolmark-scan's --db (the same library, not a copy): every table of a PostgreSQL,
MariaDB/MySQL or SQLite database read in a read-only session (a sample of each, or every row),
and one verdict per column (or JSON path) and kind of personal data. Needs pandas.
"""

from typing import Sequence, Union

from . import _native

# The DataFrame's columns, in order: where (the address without its password; schema empty
# for SQLite and MariaDB; json_path empty unless a JSON leaf), what (rule set, rule,
# confidence: validated, pattern, name or rejected, with the reason of a rejection) and how
# much (rows sampled, rows matched, their share, up to three masked samples, and whether the
# column holds full Aadhaar numbers outside an Aadhaar Data Vault).
COLUMNS = (
    "database", "schema", "table", "column", "json_path", "rule_set", "rule", "confidence",
    "reason", "sampled", "matched", "share", "samples", "outside_vault",
)


class TableReadError(RuntimeError):
    """Raised with errors="raise" when a table could not be read; .errors lists them all."""

    def __init__(self, errors):
        super().__init__("; ".join(f"{where}: {why}" for where, why in errors))
        self.errors = errors


def scan_database(url: str, rules: Union[str, Sequence[str]] = ("identifiers",),
                  sample_rows: int = 10000, all_rows: bool = False, views: bool = False,
                  timeout: int = 60, threads: int = 1, errors: str = "raise"):
    """The column verdicts of the database at `url` as a pandas DataFrame (COLUMNS).

    url: postgresql://..., mysql://..., mariadb://... or sqlite://PATH (as tolmark-scan --db).
    rules: rule-set names (tolmark.rule_set_names()). sample_rows: rows read per table, spread
    over it; all_rows reads every row instead. views: also read views. timeout: seconds a
    statement may run. threads: tables read at once, each on its own connection.
    errors: "raise" (TableReadError once the scan is done, when a table could not be read) or
    "ignore". A malformed address or an unreachable database raises ValueError.
    """
    import pandas

    if isinstance(rules, str):
        rules = rules.split(",")
    if errors not in ("raise", "ignore"):
        raise ValueError('errors must be "raise" or "ignore"')
    verdicts, failed = _native.scan_database(url, list(rules), int(sample_rows), bool(all_rows),
                                             bool(views), int(timeout), int(threads))
    if failed and errors == "raise":
        raise TableReadError(failed)
    return pandas.DataFrame([list(v) for v in verdicts], columns=list(COLUMNS))
