"""tolmark.dask: Tolmark scans on a Dask cluster, for files and for table columns.

The scanning runs inside ordinary Dask tasks on whatever cluster the caller uses (a
LocalCluster, or any scheduler address): nothing of ours runs as a service. Each task gets the
Scanner's settings (a Scanner pickles as its rule-set names) and builds one Scanner per worker
process, which its threads then share; scans release the interpreter lock.

    from dask.distributed import Client, LocalCluster
    import tolmark.dask
    client = Client(LocalCluster(n_workers=2, threads_per_worker=1))
    result = tolmark.dask.scan_paths("/data/exports/**/*.csv", rules=("pii", "secrets"))
    findings, inventory, skipped = dask.compute(*result)      # pandas DataFrames, one pass

Files are named on the machine that calls scan_paths and read by the workers, so every worker
must see them at the same paths (a shared or replicated file system).
"""

import functools
import os
import stat
from typing import NamedTuple, Optional, Sequence, Union

import dask
import dask.dataframe as dd
import numpy as np
import pandas as pd

from ._scanner import DEFAULT_RULES, Scanner, _rule_names
from . import _native

__all__ = ["PathScan", "scan_column", "scan_paths", "walk"]

# A finding of a file: the members of a tolmark-scan JSON line, in the same order; rejection is
# None unless the finding is rejected (shown with show_rejected=True), then the reason.
FINDING_COLUMNS = {
    "path": "object",
    "line": "int64",
    "column": "int64",
    "offset": "int64",
    "rule_set": "object",
    "rule": "object",
    "sample": "object",
    "confidence": "object",
    "rejection": "object",
}
# With a fingerprint key, as in tolmark-scan's JSON: the keyed fingerprint last.
FINGERPRINT_COLUMN = {"fingerprint": "object"}
INVENTORY_COLUMNS = {"path": "object", "rule_set": "object", "rule": "object", "count": "int64"}
SKIPPED_COLUMNS = {"path": "object", "reason": "object"}

# A task scans consecutive files of the walk until it holds about this many bytes or files.
BYTES_PER_TASK = 64 * 1024 * 1024
FILES_PER_TASK = 2000


class PathScan(NamedTuple):
    """What scan_paths gives: three lazy Dask DataFrames (persisted when a client was given).

    findings: one row per finding, FINDING_COLUMNS; inventory: findings per path and rule
    (only paths with findings); skipped: inputs that were not scanned, with the reason
    (missing paths, unreadable files, binary files, what the walk notes)."""

    findings: dd.DataFrame
    inventory: dd.DataFrame
    skipped: dd.DataFrame


def _empty(columns, index=None) -> pd.DataFrame:
    frame = pd.DataFrame({name: pd.Series(dtype=dtype) for name, dtype in columns.items()})
    if index is not None:
        frame.index = index
    return frame


@functools.lru_cache(maxsize=16)
def _scanner(settings) -> Scanner:
    """One Scanner per worker process and settings (Scanner's own), built on first use."""
    return Scanner(*settings)


def _checked_settings(rules, fingerprint_key_file, min_confidence, show_rejected):
    """The settings of a Scanner built here, so that bad ones fail here, not on a worker."""
    checked = Scanner(_rule_names(rules), fingerprint_key_file, None, min_confidence,
                      show_rejected)
    return checked._settings(), checked.fingerprint_key_file


def _finding_columns(key_file, path=True):
    columns = dict(FINDING_COLUMNS, **(FINGERPRINT_COLUMN if key_file else {}))
    if not path:
        del columns["path"]
    return columns


def _is_glob(path: str) -> bool:
    return any(mark in path for mark in "*?[")


def _file_or_directory(path: str) -> bool:
    try:
        mode = os.stat(path).st_mode
    except OSError:
        return True  # the walk reports why it cannot be read
    return stat.S_ISREG(mode) or stat.S_ISDIR(mode)


def walk(paths_or_glob, excludes: Sequence[str] = (), follow: bool = False):
    """The files tolmark-scan would scan for these paths, in its order: a list of
    (kind, path, message, size) with kind "file", "note" or "error". A str holding *, ? or [
    is a glob (** spans directories) expanded, sorted, before the walk; of its matches only
    regular files and directories are kept (a FIFO would block the worker that opens it)."""
    if isinstance(paths_or_glob, (str, bytes, os.PathLike)):
        paths_or_glob = [paths_or_glob]
    import glob

    paths = []
    for path in paths_or_glob:
        path = os.fsdecode(path)
        if _is_glob(path):
            paths.extend(sorted(match for match in glob.glob(path, recursive=True)
                                if _file_or_directory(match)))
        else:
            paths.append(path)
    return _native.walk(paths, list(excludes), follow)


# The columns the native scanner gives (LineScanner.scan_file_columns and scan_texts), in order.
_NATIVE_COLUMNS = ("rule_set", "rule", "line", "column", "offset", "sample", "confidence",
                   "fingerprint", "rejection", "text")
_PACKED_COLUMNS = ("line", "column", "offset", "text")  # native int64, packed in bytes


def _finding_frame(scans, columns, **leading) -> pd.DataFrame:
    """A frame of the findings of some native scans (their column tuples, in order), with the
    columns `columns` names; `leading` gives the values of the others, one list per column."""
    found = {name: [] for name in _NATIVE_COLUMNS}
    for scan in scans:
        for name, values in zip(_NATIVE_COLUMNS, scan):
            if values is not None:
                found[name].append(values)
    data = dict(leading)
    for name in columns:
        if name in data:
            continue
        if name in _PACKED_COLUMNS:
            data[name] = np.frombuffer(b"".join(found[name]), dtype=np.int64).copy()
        else:
            data[name] = [value for values in found[name] for value in values]
    return pd.DataFrame(data, columns=list(columns)).astype(columns)


def _scan_files(paths, settings, key_file):
    """A task: the findings, per-rule counts and skipped files of some files, as pandas frames."""
    scanner = _scanner(settings)
    columns = _finding_columns(key_file)
    scans, path_column, skipped = [], [], []
    for path in paths:
        try:
            found, binary = scanner._native.scan_file_columns(path)
        except OSError as error:
            skipped.append((path, f"{error.strerror or error}"))
            continue
        if binary:
            skipped.append((path, "skipped: binary file"))
        scans.append(found)
        path_column.extend([path] * len(found[0]))
    findings = _finding_frame(scans, columns, path=path_column)
    counts = findings.groupby(["path", "rule_set", "rule"], sort=False).size()
    inventory = counts.rename("count").reset_index().astype(INVENTORY_COLUMNS)
    skipped = pd.DataFrame(skipped, columns=list(SKIPPED_COLUMNS)).astype(SKIPPED_COLUMNS)
    return findings, inventory, skipped


def _tasks(files, bytes_per_task, files_per_task):
    group, size = [], 0
    for path, file_size in files:
        if group and (size + file_size > bytes_per_task or len(group) >= files_per_task):
            yield group
            group, size = [], 0
        group.append(path)
        size += file_size
    if group:
        yield group


def _client(client):
    if client is None or not isinstance(client, str):
        return client
    from dask.distributed import Client

    return Client(client)  # the default from now on, as Client(address) in a script would be


def scan_paths(
    paths_or_glob,
    rules: Union[str, Sequence[str]] = DEFAULT_RULES,
    client=None,
    *,
    excludes: Sequence[str] = (),
    follow: bool = False,
    bytes_per_task: int = BYTES_PER_TASK,
    files_per_task: int = FILES_PER_TASK,
    fingerprint_key_file=None,
    min_confidence: str = "pattern",
    show_rejected: bool = False,
) -> PathScan:
    """Scans files in parallel on a cluster's workers: the paths (files, directories, globs)
    are walked here as tolmark-scan walks them, then cut into tasks of consecutive files.

    Without `client` the frames are lazy and run on the current scheduler when computed (a
    distributed Client that is the default, or Dask's local threads). With `client` (a
    distributed Client, or a scheduler address such as "tcp://10.0.0.5:8786", which connects
    a Client that becomes the default) they are persisted on that cluster at once. Findings
    keep tolmark-scan's order. With `fingerprint_key_file` (a path every worker can read)
    findings carry tolmark-scan's keyed fingerprint in a last column. `min_confidence` and
    `show_rejected` choose the findings as they do for a Scanner."""
    settings, key_file = _checked_settings(rules, fingerprint_key_file, min_confidence,
                                           show_rejected)
    files, not_walked = [], []
    for kind, path, message, size in walk(paths_or_glob, excludes, follow):
        if kind == "file":
            files.append((path, size))
        else:
            not_walked.append((path, message))
    parts = [
        dask.delayed(_scan_files, pure=True, nout=3)(group, settings, key_file)
        for group in _tasks(files, bytes_per_task, files_per_task)
    ]
    if parts:
        findings = dd.from_delayed([p[0] for p in parts], meta=_empty(_finding_columns(key_file)))
        inventory = dd.from_delayed([p[1] for p in parts], meta=_empty(INVENTORY_COLUMNS))
        skipped = dd.from_delayed([p[2] for p in parts], meta=_empty(SKIPPED_COLUMNS))
    else:
        findings = dd.from_pandas(_empty(_finding_columns(key_file)), npartitions=1)
        inventory = dd.from_pandas(_empty(INVENTORY_COLUMNS), npartitions=1)
        skipped = dd.from_pandas(_empty(SKIPPED_COLUMNS), npartitions=1)
    if not_walked:
        found = pd.DataFrame(not_walked, columns=list(SKIPPED_COLUMNS)).astype(SKIPPED_COLUMNS)
        skipped = dd.concat([dd.from_pandas(found, npartitions=1), skipped])
    result = PathScan(findings, inventory, skipped)
    client = _client(client)
    if client is not None:
        result = PathScan(*client.persist(list(result)))
    return result


def _scan_texts(texts: pd.Series, settings, key_file, columns, index_dtype) -> pd.DataFrame:
    """A task: the findings of one partition of a text column, indexed by the rows' index."""
    scanner = _scanner(settings)
    rows, values = [], []
    for row, text in enumerate(texts.array):
        if text is None or (not isinstance(text, (str, bytes)) and pd.isna(text)):
            continue
        if not isinstance(text, (str, bytes, bytearray)):
            text = str(text)  # a number read from a CSV is scanned as it is written
        rows.append(row)
        values.append(text)
    found = scanner._native.scan_texts(values)
    frame = _finding_frame([found], columns)
    which = np.asarray(rows, dtype=np.int64)[np.frombuffer(found[-1], dtype=np.int64)]
    frame.index = pd.Index(texts.index.take(which), dtype=index_dtype, name=texts.index.name)
    return frame


def scan_column(ddf: dd.DataFrame, column: str, rules: Union[str, Sequence[str]] = DEFAULT_RULES,
                fingerprint_key_file=None, min_confidence: str = "pattern",
                show_rejected: bool = False):
    """The findings of the texts in one column of a Dask DataFrame, one row per finding,
    indexed by the index of the row it was found in, so it joins back to the records
    (`ddf.join(findings)`; give the frame a unique index, e.g. set_index("id"), since
    read_csv numbers the rows of each partition from 0). Empty cells are skipped; a value
    that is not text is scanned as str() writes it. `fingerprint_key_file`, `min_confidence`
    and `show_rejected` are as for scan_paths."""
    if column not in ddf.columns:
        raise KeyError(f"no column {column!r}; the columns are {list(ddf.columns)}")
    settings, key_file = _checked_settings(rules, fingerprint_key_file, min_confidence,
                                           show_rejected)
    columns = _finding_columns(key_file, path=False)
    meta = _empty(columns, index=pd.Index([], dtype=ddf.index.dtype, name=ddf.index.name))
    return ddf[column].map_partitions(_scan_texts, settings, key_file, columns, ddf.index.dtype,
                                      meta=meta)
