"""tolmark.scan_database on a SQLite file built here: the same verdicts as tolmark-scan --db
--format json, a read-only session, and errors that name the table."""

import json
import sqlite3

import pytest

import tolmark
from conftest import program, run

# Verhoeff-valid Aadhaar numbers, and PANs with a known holder type.
AADHAAR = ["234567890124", "987654321096", "345678901238", "456789012341"]


@pytest.fixture()
def shop(tmp_path):
    path = tmp_path / "shop.db"
    db = sqlite3.connect(path)
    db.execute("CREATE TABLE customers (id INTEGER PRIMARY KEY, uid_num TEXT, email TEXT, "
               "profile JSON, pan_no TEXT)")
    for i, number in enumerate(AADHAAR):
        db.execute("INSERT INTO customers VALUES (?, ?, ?, ?, NULL)",
                   (i, number, f"p{i}@example.in", json.dumps({"ids": {"pan": "ABCPK4821Q"}})))
    db.commit()
    db.close()
    return path


def test_verdicts_match_tolmark_scan(shop):
    frame = tolmark.scan_database(f"sqlite://{shop}", rules="identifiers", sample_rows=100)
    assert list(frame.columns) == list(tolmark.database.COLUMNS)
    status, out, err = run([program("tolmark-scan"), "--format", "json", "--db",
                            f"sqlite://{shop}", "--sample-rows", "100"])
    assert status == 1, err
    expected = [json.loads(line) for line in out.decode().splitlines()]
    got = frame.to_dict("records")
    assert [(r["table"], r["column"], r["json_path"], r["rule"], r["confidence"], r["matched"],
             r["sampled"]) for r in got] == \
           [(e["table"], e["column"], e.get("json_path", ""), e["rule"], e["confidence"],
             e["matched"], e["sampled"]) for e in expected]
    uid = frame[frame["column"] == "uid_num"].iloc[0]
    assert (uid["confidence"], uid["matched"], uid["share"], uid["outside_vault"]) == \
           ("validated", 4, 1.0, True)
    assert all("XXXX" in sample for sample in uid["samples"])
    pan = frame[frame["column"] == "pan_no"].iloc[0]
    assert (pan["confidence"], pan["matched"]) == ("name", 0)


def test_errors_and_arguments(shop, tmp_path):
    with pytest.raises(ValueError, match="malformed database address"):
        tolmark.scan_database("oracle://host/db")
    text = tmp_path / "notes.txt"
    text.write_text("plain text, not a database\n")
    with pytest.raises(ValueError, match="cannot read the database file: file is not a database"):
        tolmark.scan_database(f"sqlite://{text}")
    with pytest.raises(ValueError, match="unknown rule set"):
        tolmark.scan_database(f"sqlite://{shop}", rules="nope")
    with pytest.raises(ValueError, match="sample_rows"):
        tolmark.scan_database(f"sqlite://{shop}", sample_rows=0)


def test_a_table_that_cannot_be_read_is_named_after_the_scan(shop):
    db = sqlite3.connect(shop)
    db.execute("CREATE TABLE gone (a TEXT)")
    db.execute("CREATE VIEW broken AS SELECT a FROM gone")
    db.execute("DROP TABLE gone")
    db.commit()
    db.close()
    with pytest.raises(tolmark.TableReadError) as raised:
        tolmark.scan_database(f"sqlite://{shop}", views=True)
    assert raised.value.errors == [(f"sqlite://{shop} broken", "no such table: main.gone")]
    frame = tolmark.scan_database(f"sqlite://{shop}", views=True, errors="ignore")
    assert "uid_num" in set(frame["column"])


def test_the_file_is_only_read(shop):
    before = shop.read_bytes()
    tolmark.scan_database(f"sqlite://{shop}", all_rows=True, views=True, threads=2)
    assert shop.read_bytes() == before
