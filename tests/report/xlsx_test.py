"""The workbook of tolmark-scan --format xlsx, read back with Debian's python3-openpyxl.

Usage: xlsx_test.py TOLMARK_SCAN. Scans a small tree whose file names start with formula
characters or hold markup, with an inventory whose officer columns hold a formula-like value;
checks both sheets, the frozen header, the filters, and that every such value is a plain
string cell (never a formula) holding exactly the text.
"""
import os
import subprocess
import sys
import tempfile

import openpyxl

HEADER = ("location_kind,location,rule_set,rule,confidence,count,first_seen,last_seen,status,"
          "gone_since,purpose,lawful_basis,data_principals,retention,recipients,notes\r\n")
NAMES = ["=HYPERLINK(1).txt", "+cmd.txt", "-x.txt", "@y.txt", "<script>x<\\script>.txt"]


def main(program):
    with tempfile.TemporaryDirectory() as tmp:
        for name in NAMES:
            with open(os.path.join(tmp, name), "w") as f:
                f.write("mail asha.verma@example.com\n")
        with open(os.path.join(tmp, "inv.csv"), "w", newline="") as f:
            f.write(HEADER + "file,@y.txt,identifiers,Email Address,pattern,1,2025-12-06,"
                    "2025-12-06,present,,=SUM(A1),contract,,,,\r\n")
        with open(os.path.join(tmp, "book.xlsx"), "wb") as out:
            run = subprocess.run([program, "-q", "--format", "xlsx", "--inventory", "inv.csv", "--"]
                                 + NAMES, cwd=tmp, stdout=out, stderr=subprocess.PIPE,
                                 env={"PATH": "/usr/bin:/bin", "SOURCE_DATE_EPOCH": "1765000000",
                                      "TMPDIR": tmp})
        assert run.returncode == 1, (run.returncode, run.stderr)
        assert run.stderr == b"", run.stderr
        book = openpyxl.load_workbook(os.path.join(tmp, "book.xlsx"))
        assert book.sheetnames == ["Summary", "Inventory"], book.sheetnames
        summary = [tuple(r) for r in book["Summary"].iter_rows(values_only=True)]
        assert summary[0][:2] == ("Scanned on", "2025-12-06"), summary
        assert ("identifiers", "Email Address", 5, 0) in summary, summary
        sheet = book["Inventory"]
        assert sheet.freeze_panes == "A2", sheet.freeze_panes
        assert sheet.auto_filter.ref == "A1:N6", sheet.auto_filter.ref
        rows = list(sheet.iter_rows())
        assert [c.value for c in rows[0]][:8] == [
            "location_kind", "location", "rule_set", "rule", "confidence", "count",
            "outside_vault", "samples"], rows[0]
        assert [r[1].value for r in rows[1:]] == NAMES, [r[1].value for r in rows[1:]]
        for row in rows[1:]:
            assert row[1].data_type == "s", (row[1].value, row[1].data_type)
            assert row[5].value == 1
            assert "asha.verma@example.com" not in str(row[7].value), row[7].value
        officer = {r[1].value: (r[8].value, r[8].data_type, r[9].value) for r in rows[1:]}
        assert officer["@y.txt"] == ("=SUM(A1)", "s", "contract"), officer["@y.txt"]
        assert tmp_files(tmp) == sorted(NAMES + ["book.xlsx", "inv.csv"]), tmp_files(tmp)


def tmp_files(tmp):
    return sorted(os.listdir(tmp))


if __name__ == "__main__":
    main(os.path.abspath(sys.argv[1]))
    print("ok")
