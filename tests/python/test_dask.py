"""tolmark.dask on a LocalCluster of two worker processes, against tolmark-scan on the same
fixture tree and CSV file."""

import collections
import os

import dask
import dask.dataframe as dd
import pytest
from dask.distributed import Client, LocalCluster, default_client

import tolmark.dask
from conftest import FIXTURES, TREE, chance_ids, tolmark_scan_json

RULES = ("pii", "secrets", "sql")


def frame_rows(rows):
    """tolmark-scan's JSON findings as the frame's records: rejection None where JSON has none."""
    return [dict(row, rejection=row.get("rejection")) for row in rows]


@pytest.fixture(scope="module")
def client():
    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                      dashboard_address=None) as cluster, Client(cluster) as client:
        yield client


def test_scan_paths_finds_what_tolmark_scan_finds(client):
    # One file per task, so the files are spread over both workers.
    result = tolmark.dask.scan_paths(str(TREE), rules=RULES, client=client, files_per_task=1)
    findings, inventory, skipped = dask.compute(*result)
    expected = frame_rows(tolmark_scan_json([TREE], RULES))
    assert findings.to_dict("records") == expected
    counts = collections.Counter((row["path"], row["rule_set"], row["rule"]) for row in expected)
    assert sorted(map(tuple, inventory.values.tolist())) == sorted(
        (*key, count) for key, count in counts.items())
    assert skipped.values.tolist() == [[str(TREE / "logs" / "core.bin"), "skipped: binary file"]]
    workers = client.run(os.getpid)
    assert len(set(workers.values())) == 2


def test_scan_paths_by_glob_and_address(client, tmp_path):
    (tmp_path / "a").mkdir()
    (tmp_path / "a" / "one.txt").write_text("PAN ABCDE1234F\n")
    (tmp_path / "a" / "two.log").write_text("PAN ABCDE1234F\n")
    (tmp_path / "b.txt").write_text("mail x@y.in\n")
    (tmp_path / ".git").mkdir()
    (tmp_path / ".git" / "c.txt").write_text("mail x@y.in\n")
    result = tolmark.dask.scan_paths([str(tmp_path / "**" / "*.txt"), str(tmp_path / "gone")],
                                     rules=("pii",), client=client.scheduler.address)
    connected = default_client()  # the address connected a Client of its own
    try:
        assert connected is not client
        findings, _, skipped = dask.compute(*result)
    finally:
        connected.close()
    assert findings[["path", "rule"]].values.tolist() == [
        [str(tmp_path / "a" / "one.txt"), "Indian Income Tax PAN Card"],
        [str(tmp_path / "b.txt"), "Customer Personal Email"]]
    assert skipped.values.tolist() == [[str(tmp_path / "gone"), "No such file or directory"]]


def test_glob_skips_what_is_neither_file_nor_directory(client, tmp_path):
    (tmp_path / "a.txt").write_text("PAN ABCDE1234F\n")
    os.mkfifo(tmp_path / "fifo")  # opening it would block a worker for ever
    findings, _, skipped = dask.compute(*tolmark.dask.scan_paths(str(tmp_path / "*"),
                                                                 rules=("pii",)))
    assert findings["path"].tolist() == [str(tmp_path / "a.txt")]
    assert skipped.empty


def test_scan_column_keeps_the_row_index(client):
    csv = FIXTURES / "people.csv"
    people = dd.read_csv(csv, blocksize=None).set_index("id", sorted=True).repartition(npartitions=2)
    assert people.npartitions == 2
    findings = tolmark.dask.scan_column(people, "comment", rules=RULES).compute()
    # tolmark-scan reads the CSV file itself: row `id` is line id + 1, after "id,name,".
    frame = people.compute()
    expected = []
    for row in tolmark_scan_json([csv], RULES):
        if row["line"] == 1:
            continue
        person = row["line"] - 1
        prefix = len(f"{person},{frame.loc[person, 'name']},".encode())
        expected.append((person, 1, row["column"] - prefix, row["rule_set"], row["rule"],
                         row["sample"], row["confidence"]))
    rows = [(index, *values) for index, values in zip(findings.index,
            findings[["line", "column", "rule_set", "rule", "sample", "confidence"]].values.tolist())]
    assert rows == expected
    joined = frame.join(findings, how="inner")
    assert joined.loc[5, "name"] == "Dev" and joined.loc[5, "rule"] == "AWS Access Key ID"


def test_scan_column_checks_its_arguments():
    frame = dd.from_dict({"text": ["a"]}, npartitions=1)
    with pytest.raises(KeyError):
        tolmark.dask.scan_column(frame, "missing")
    with pytest.raises(ValueError):
        tolmark.dask.scan_column(frame, "text", rules=("nope",))


def test_fingerprints_on_the_cluster(client, tmp_path):
    key = tmp_path / "fingerprint.key"
    key.write_text("k" * 64 + "\n")
    path = TREE / "notes.txt"
    findings = tolmark.dask.scan_paths(str(path), rules=RULES, fingerprint_key_file=key,
                                       client=client).findings.compute()
    assert findings.to_dict("records") == frame_rows(tolmark_scan_json(
        [path], RULES, f"--fingerprint-key-file={key}"))
    people = dd.read_csv(FIXTURES / "people.csv", blocksize=None).set_index("id", sorted=True)
    found = tolmark.dask.scan_column(people, "comment", rules=RULES,
                                     fingerprint_key_file=key).compute()
    scanner = tolmark.Scanner(RULES, fingerprint_key_file=key)
    assert found["fingerprint"].tolist() == [
        f.fingerprint for text in people["comment"].compute().dropna() for f in scanner.scan(text)]


def test_many_findings_on_the_cluster(client, tmp_path):
    key = tmp_path / "fingerprint.key"
    key.write_text("k" * 64 + "\n")
    lines = [f"mail u{n}@example.in PAN ABCPK{n % 10000:04d}Q "
             f"key AKIA{n:05d}QZ{n % 997:03d}K7M9PW" for n in range(5000)]
    path = tmp_path / "many.txt"
    path.write_text("".join(line + "\n" for line in lines))
    findings = tolmark.dask.scan_paths(str(path), rules=("pii", "secrets"), client=client,
                                       fingerprint_key_file=key).findings.compute()
    expected = frame_rows(
        tolmark_scan_json([path], ("pii", "secrets"), f"--fingerprint-key-file={key}"))
    assert len(expected) > 10000 and findings.to_dict("records") == expected
    # The same lines as cells of one partition, some empty, one a number.
    cells = [None if n % 7 == 0 else 8 if n == 1 else line for n, line in enumerate(lines)]
    frame = dd.from_dict({"text": cells}, npartitions=1)
    found = tolmark.dask.scan_column(frame, "text", rules=("pii", "secrets"),
                                     fingerprint_key_file=key).compute()
    scanner = tolmark.Scanner(("pii", "secrets"), fingerprint_key_file=key)
    assert [(index, *row) for index, row in zip(found.index, found.values.tolist())] == [
        (n, f.line, f.column, f.offset, f.rule_set, f.rule, f.sample, f.confidence,
         f.rejection, f.fingerprint)
        for n, cell in enumerate(cells) if isinstance(cell, str) for f in scanner.scan(cell)]


@pytest.mark.parametrize("options,flags", [
    ({"show_rejected": True}, ["--show-rejected"]),
    ({"min_confidence": "validated"}, ["--min-confidence=validated"]),
], ids=["show_rejected", "validated"])
def test_confidence_choices_on_the_cluster(client, options, flags):
    path = FIXTURES / "ids.txt"  # one Aadhaar number checks out, one does not
    findings = tolmark.dask.scan_paths(str(path), client=client, **options).findings.compute()
    # The frame has FINDING_COLUMNS, the reason of a rejected finding among them.
    expected = frame_rows(tolmark_scan_json([path], tolmark.DEFAULT_RULES, *flags))
    assert findings.to_dict("records") == expected
    lines = dd.from_dict({"text": path.read_bytes().split(b"\n")}, npartitions=2)
    found = tolmark.dask.scan_column(lines, "text", **options).compute()
    assert found["confidence"].tolist() == [row["confidence"] for row in findings.to_dict("records")]
    assert found["rejection"].tolist() == [row["rejection"] for row in findings.to_dict("records")]


def test_chance_rate_rejections_on_the_cluster(client, tmp_path):
    path = chance_ids(tmp_path / "ids.txt")
    findings = tolmark.dask.scan_paths(str(path), rules=("identifiers",), client=client,
                                       show_rejected=True).findings.compute()
    expected = frame_rows(tolmark_scan_json([path], ("identifiers",), "--show-rejected"))
    assert findings.to_dict("records") == expected
    assert "chance rate" in set(findings["rejection"])
