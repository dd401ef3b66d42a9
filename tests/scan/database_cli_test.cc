// tolmark-scan --db as a black box: each row runs the built program on the labelled fixture in
// a SQLite file (tests/db/fixture.h) and compares whole standard output, whole standard error
// and exit status. The servers' own behaviour is covered by tests/db/database_scan_test.cc.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/db/fixture.h"
#include "tests/support/cli_fixture.h"
#include "tests/support/run_program.h"

namespace tolmark::testing {
namespace {

class DatabaseCliTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = std::make_unique<WorkFolder>("tolmark-db-cli");
    sqlite3* handle = nullptr;
    ASSERT_EQ(sqlite3_open("shop.db", &handle), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(handle, db::fixture::statements(db::fixture::Dialect::kSqlite).c_str(),
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // A view over a table that is gone: its columns cannot even be listed.
    ASSERT_EQ(sqlite3_exec(handle,
                           "CREATE TABLE gone (a TEXT); CREATE VIEW broken AS SELECT a FROM gone; "
                           "DROP TABLE gone;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(handle);
    write_file("note.txt", "mail asha@example.com\n");
    write_file("not-a-db", "plain text, not a database\n");
  }
  static void TearDownTestSuite() { folder_.reset(); }
  static inline std::unique_ptr<WorkFolder> folder_;
};

TEST_F(DatabaseCliTest, WholeOutputStatusAndErrors) {
  const CliRow cases[] = {
      {"text: one verdict per column and kind, traps left out",
       {"--db", "sqlite://shop.db"},
       "sqlite://shop.db Kunden \xc3\xbc\"s.contact \"at\" here: Email Address (pattern, "
       "40/40)\nsqlite://shop.db customers.uid_num: Aadhaar Number (validated, 40/40): full "
       "Aadhaar numbers outside an Aadhaar Data Vault\nsqlite://shop.db customers.pan_no: PAN "
       "(validated, 40/40)\nsqlite://shop.db customers.ifsc: IFSC (pattern, "
       "40/40)\nsqlite://shop.db customers.notes: PAN (validated, 4/40)\nsqlite://shop.db "
       "customers.mobile: Indian Mobile Number (pattern, 40/40)\nsqlite://shop.db customers.dob: "
       "Date of Birth (name, 0/40)\nsqlite://shop.db empty_table.aadhaar: Aadhaar Number (name, "
       "0/0)\nsqlite://shop.db events.payload $.contact.pan: PAN (validated, "
       "40/40)\nsqlite://shop.db x\"`; DROP TABLE customers; --.pan_no: PAN (validated, 1/1)\n",
       "10 column verdicts in 5 tables of 1 database\n",
       1},
      {"json with rejected verdicts, validated only",
       {"--db", "sqlite://shop.db", "--show-rejected", "--min-confidence", "validated", "--format",
        "json"},
       "{\"kind\":\"column\",\"database\":\"sqlite://"
       "shop.db\",\"table\":\"customers\",\"column\":\"uid_num\",\"rule_set\":\"identifiers\","
       "\"rule\":\"Aadhaar "
       "Number\",\"confidence\":\"validated\",\"sampled\":40,\"matched\":40,\"share\":1,"
       "\"samples\":[\"XXXXXXXX7068\",\"XXXXXXXX5096\",\"XXXXXXXX3051\"],\"outside_vault\":true}\n{"
       "\"kind\":\"column\",\"database\":\"sqlite://"
       "shop.db\",\"table\":\"customers\",\"column\":\"pan_no\",\"rule_set\":\"identifiers\","
       "\"rule\":\"PAN\",\"confidence\":\"validated\",\"sampled\":40,\"matched\":40,\"share\":1,"
       "\"samples\":[\"XXXXXX958H\",\"XXXXXX556F\",\"XXXXXX063D\"]}\n{\"kind\":\"column\","
       "\"database\":\"sqlite://"
       "shop.db\",\"table\":\"customers\",\"column\":\"order_no\",\"rule_set\":\"identifiers\","
       "\"rule\":\"Aadhaar "
       "Number\",\"confidence\":\"rejected\",\"sampled\":40,\"matched\":40,\"share\":1,\"samples\":"
       "[\"XXXXXXXX0505\",\"XXXXXXXX1545\",\"XXXXXXXX2059\"],\"reason\":\"check digit passes at "
       "the chance rate (1 of "
       "40)\"}\n{\"kind\":\"column\",\"database\":\"sqlite://"
       "shop.db\",\"table\":\"customers\",\"column\":\"notes\",\"rule_set\":\"identifiers\","
       "\"rule\":\"PAN\",\"confidence\":\"validated\",\"sampled\":40,\"matched\":4,\"share\":0.1,"
       "\"samples\":[\"XXXXXX432H\",\"XXXXXX384I\",\"XXXXXX241I\"]}\n{\"kind\":\"column\","
       "\"database\":\"sqlite://"
       "shop.db\",\"table\":\"events\",\"column\":\"payload\",\"json_path\":\"$.contact.pan\","
       "\"rule_set\":\"identifiers\",\"rule\":\"PAN\",\"confidence\":\"validated\",\"sampled\":40,"
       "\"matched\":40,\"share\":1,\"samples\":[\"XXXXXX944G\",\"XXXXXX551D\",\"XXXXXX055B\"]}\n{"
       "\"kind\":\"column\",\"database\":\"sqlite://"
       "shop.db\",\"table\":\"events\",\"column\":\"payload\",\"json_path\":\"$.upi_ref\",\"rule_"
       "set\":\"identifiers\",\"rule\":\"Aadhaar "
       "Number\",\"confidence\":\"rejected\",\"sampled\":40,\"matched\":40,\"share\":1,\"samples\":"
       "[\"XXXXXXXX4291\",\"XXXXXXXX1341\",\"XXXXXXXX3785\"],\"reason\":\"check digit passes at "
       "the chance rate (8 of "
       "40)\"}\n{\"kind\":\"column\",\"database\":\"sqlite://shop.db\",\"table\":\"x\\\"`; DROP "
       "TABLE customers; "
       "--\",\"column\":\"pan_no\",\"rule_set\":\"identifiers\",\"rule\":\"PAN\",\"confidence\":"
       "\"validated\",\"sampled\":1,\"matched\":1,\"share\":1,\"samples\":[\"XXXXXX134A\"]}\n",
       "",
       1},
      {"csv inventory",
       {"--db", "sqlite://shop.db", "--format", "csv"},
       "path,rule_set,rule,confidence,count\r\n\"sqlite://shop.db Kunden \xc3\xbc\"\"s.contact "
       "\"\"at\"\" here\",identifiers,Email Address,pattern,40\r\nsqlite://shop.db "
       "customers.uid_num,identifiers,Aadhaar Number,validated,40\r\nsqlite://shop.db "
       "customers.pan_no,identifiers,PAN,validated,40\r\nsqlite://shop.db "
       "customers.ifsc,identifiers,IFSC,pattern,40\r\nsqlite://shop.db "
       "customers.notes,identifiers,PAN,validated,4\r\nsqlite://shop.db "
       "customers.mobile,identifiers,Indian Mobile Number,pattern,40\r\nsqlite://shop.db "
       "customers.dob,names,Date of Birth,name,0\r\nsqlite://shop.db "
       "empty_table.aadhaar,identifiers,Aadhaar Number,name,0\r\nsqlite://shop.db events.payload "
       "$.contact.pan,identifiers,PAN,validated,40\r\n\"sqlite://shop.db x\"\"`; DROP TABLE "
       "customers; --.pan_no\",identifiers,PAN,validated,1\r\n",
       "",
       1},
      {"files first, then the sampled database",
       {"note.txt", "--db", "sqlite://shop.db", "--sample-rows", "5", "-j1", "--rules",
        "identifiers"},
       "note.txt:1:6: Email Address (pattern): XXXX@XXXXXXe.com\nsqlite://shop.db Kunden "
       "\xc3\xbc\"s.contact \"at\" here: Email Address (pattern, 5/5)\nsqlite://shop.db "
       "customers.uid_num: Aadhaar Number (validated, 5/5): full Aadhaar numbers outside an "
       "Aadhaar Data Vault\nsqlite://shop.db customers.pan_no: PAN (validated, "
       "5/5)\nsqlite://shop.db customers.ifsc: IFSC (pattern, 5/5)\nsqlite://shop.db "
       "customers.notes: PAN (validated, 1/5)\nsqlite://shop.db customers.mobile: Indian Mobile "
       "Number (pattern, 5/5)\nsqlite://shop.db customers.dob: Date of Birth (name, "
       "0/5)\nsqlite://shop.db empty_table.aadhaar: Aadhaar Number (name, 0/0)\nsqlite://shop.db "
       "events.payload $.contact.pan: PAN (validated, 5/5)\nsqlite://shop.db events.payload "
       "$.upi_ref: Aadhaar Number (validated, 1/5): full Aadhaar numbers outside an Aadhaar Data "
       "Vault\nsqlite://shop.db x\"`; DROP TABLE customers; --.pan_no: PAN (validated, 1/1)\n",
       "1 finding in 1 file; 1 file scanned (22 bytes); 11 column verdicts in 5 tables of 1 "
       "database\n",
       1},
      {"views, one of them unreadable",
       {"--db", "sqlite://shop.db", "--db-views", "--min-confidence", "validated", "-j", "2"},
       "sqlite://shop.db customer_pans.pan_no: PAN (validated, 40/40)\nsqlite://shop.db "
       "customers.uid_num: Aadhaar Number (validated, 40/40): full Aadhaar numbers outside an "
       "Aadhaar Data Vault\nsqlite://shop.db customers.pan_no: PAN (validated, "
       "40/40)\nsqlite://shop.db customers.notes: PAN (validated, 4/40)\nsqlite://shop.db "
       "events.payload $.contact.pan: PAN (validated, 40/40)\nsqlite://shop.db x\"`; DROP TABLE "
       "customers; --.pan_no: PAN (validated, 1/1)\n",
       "error: sqlite://shop.db broken: no such table: main.gone\n6 column verdicts in 6 tables of "
       "1 database; 1 database or table could not be read\n",
       3},
      {"missing database file",
       {"--db", "sqlite://missing.db"},
       "",
       "error: sqlite://missing.db: cannot open the database file: unable to open database file\n0 "
       "column verdicts in 0 tables of 0 databases; 1 database or table could not be read\n",
       3},
      {"not a database",
       {"--db", "sqlite://not-a-db"},
       "",
       "error: sqlite://not-a-db: cannot read the database file: file is not a database\n0 column "
       "verdicts in 0 tables of 0 databases; 1 database or table could not be read\n",
       3},
      {"password in the address never shown",
       {"--db", "mysql://asha:s3cret@localhost/shop?socket=/nonexistent/my.sock"},
       "",
       "note: mysql://asha@localhost/shop?socket=/nonexistent/my.sock: a password written in the "
       "address is visible to other users; prefer a password file or option file\nerror: "
       "mysql://asha@localhost/shop?socket=/nonexistent/my.sock: Can't connect to local server "
       "through socket '/nonexistent/my.sock' (2)\n0 column verdicts in 0 tables of 0 databases; 1 "
       "database or table could not be read\n",
       3},
      {"unknown scheme",
       {"--db", "oracle://s3cret@host/db"},
       "",
       "error: oracle://...: expected postgresql://, mysql://, mariadb:// or sqlite:// at the "
       "start\n0 column verdicts in 0 tables of 0 databases; 1 database or table could not be "
       "read\n",
       3},
      {"no scheme: nothing of the address shown",
       {"--db", "asha:s3cret@db.example/crm"},
       "",
       "error: --db: expected postgresql://, mysql://, mariadb:// or sqlite:// at the start\n0 "
       "column verdicts in 0 tables of 0 databases; 1 database or table could not be read\n",
       3},
      {"sample rows without a database",
       {"--sample-rows", "5", "note.txt"},
       "",
       "error: --sample-rows only applies with --db\n\nUsage: tolmark-scan [OPTIONS] "
       "[PATH]...\n\nFor more information, try '--help'.\n",
       2},
      {"sample rows with all rows",
       {"--db", "sqlite://shop.db", "--all-rows", "--sample-rows", "5"},
       "",
       "error: --sample-rows cannot be used with --all-rows\n\nUsage: tolmark-scan [OPTIONS] "
       "[PATH]...\n\nFor more information, try '--help'.\n",
       2},
      {"timeout of zero",
       {"--db", "sqlite://shop.db", "--db-timeout", "0"},
       "",
       "error: invalid value '0' for '--db-timeout <SECONDS>': expected a whole number of seconds "
       "from 1 to 86400\n\nUsage: tolmark-scan [OPTIONS] [PATH]...\n\nFor more information, try "
       "'--help'.\n",
       2},
      {"redact with a database",
       {"--db", "sqlite://shop.db", "--redact"},
       "",
       "error: --redact cannot be used with --db\n\nUsage: tolmark-scan [OPTIONS] [PATH]...\n\nFor "
       "more information, try '--help'.\n",
       2},
  };
  for (const CliRow& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgramResult result = run_cli(TOLMARK_SCAN_BINARY, c.args);
    expect_whole_output(result, c);
    EXPECT_EQ(result.out.find("s3cret"), std::string::npos);
    EXPECT_EQ(result.err.find("s3cret"), std::string::npos);
  }
}

}  // namespace
}  // namespace tolmark::testing
