// Black-box tests of --inventory: a scan creates the file, a later scan keeps what the officer
// typed and marks what is gone, and a malformed file is refused and left as it was. Every run
// compares the whole standard output, standard error and exit status, and the whole file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/cli_fixture.h"
#include "tests/support/run_program.h"

namespace tolmark::testing {
namespace {

namespace fs = std::filesystem;

const std::string kHeader =
    "location_kind,location,rule_set,rule,confidence,count,first_seen,last_seen,status,"
    "gone_since,purpose,lawful_basis,data_principals,retention,recipients,notes\r\n";

class InventoryCliTest : public ::testing::Test {
 protected:
  // Runs tolmark-scan in the test directory on `date` (seconds since the epoch).
  ProgramResult scan(std::vector<std::string> args, const std::string& date = "1765000000") {
    ProgramRun run;
    run.argv = {"/usr/bin/env", "-C", dir_.string(), TOLMARK_SCAN_BINARY};
    run.argv.insert(run.argv.end(), args.begin(), args.end());
    run.env.push_back("SOURCE_DATE_EPOCH=" + date);
    return run_program(run);
  }

  WorkFolder folder_{"tolmark-inventory"};
  const fs::path dir_ = folder_.path();
};

// 1765000000 is 2025-12-06, 1767000000 is 2025-12-29.
TEST_F(InventoryCliTest, KeepsWhatTheOfficerTypedAndMarksWhatIsGone) {
  write_file(dir_ / "d/a.txt", "mail asha@example.com\n");
  write_file(dir_ / "d/=cmd.txt", "mail ravi@example.com and asha@example.com\n");
  write_file(dir_ / "other/c.txt", "mail meera@example.com\n");

  ProgramResult first = scan({"-q", "--format", "csv", "--inventory", "inv.csv", "d"});
  EXPECT_EQ(first.out,
            "path,rule_set,rule,confidence,count\r\n"
            "d/=cmd.txt,identifiers,Email Address,pattern,2\r\n"
            "d/a.txt,identifiers,Email Address,pattern,1\r\n");
  EXPECT_EQ(first.err, "");
  EXPECT_EQ(first.status, 1);
  const std::string created = read_file(dir_ / "inv.csv");
  EXPECT_EQ(created, kHeader +
                         "file,d/=cmd.txt,identifiers,Email Address,pattern,2,2025-12-06,"
                         "2025-12-06,present,,,,,,,\r\n"
                         "file,d/a.txt,identifiers,Email Address,pattern,1,2025-12-06,2025-12-06,"
                         "present,,,,,,,\r\n");

  // The officer fills in the columns (as a spreadsheet saves them: LF line ends, a formula-like
  // value, a quoted comma, a line break) and a row of another tree that this scan does not
  // cover.
  write_file(
      dir_ / "inv.csv",
      kHeader +
          "file,d/=cmd.txt,identifiers,Email Address,pattern,2,2025-12-06,2025-12-06,"
          "present,,\"Support, tickets\",consent,customers,90 days,=HELPDESK,\"two\nlines\"\n"
          "file,d/a.txt,identifiers,Email Address,pattern,1,2025-12-06,2025-12-06,"
          "present,,Payroll,contract,employees,7 years,@bank,-\n"
          "file,other/c.txt,identifiers,Email Address,pattern,1,2025-12-06,2025-12-06,"
          "present,,Marketing,consent,,,,\n");
  fs::remove(dir_ / "d/=cmd.txt");
  write_file(dir_ / "d/new.txt", "mail kiran@example.com\n");

  ProgramResult second =
      scan({"-q", "--format", "json", "--inventory", "inv.csv", "d"}, "1767000000");
  EXPECT_EQ(second.err, "");
  EXPECT_EQ(second.status, 1);
  EXPECT_EQ(read_file(dir_ / "inv.csv"),
            kHeader +
                "file,d/=cmd.txt,identifiers,Email Address,pattern,2,2025-12-06,2025-12-06,"
                "gone,2025-12-29,\"Support, tickets\",consent,customers,90 days,\"'=HELPDESK\","
                "\"two\nlines\"\r\n"
                "file,d/a.txt,identifiers,Email Address,pattern,1,2025-12-06,2025-12-29,"
                "present,,Payroll,contract,employees,7 years,\"'@bank\",\"'-\"\r\n"
                "file,other/c.txt,identifiers,Email Address,pattern,1,2025-12-06,2025-12-06,"
                "present,,Marketing,consent,,,,\r\n"
                "file,d/new.txt,identifiers,Email Address,pattern,1,2025-12-29,2025-12-29,"
                "present,,,,,,,\r\n");

  // The file comes back: present again, its first date and the officer's words kept.
  write_file(dir_ / "d/=cmd.txt", "mail ravi@example.com\n");
  ProgramResult third = scan({"-q", "--inventory", "inv.csv", "d/=cmd.txt"}, "1767000000");
  EXPECT_EQ(third.status, 1);
  const std::string back = read_file(dir_ / "inv.csv");
  EXPECT_NE(back.find("file,d/=cmd.txt,identifiers,Email Address,pattern,1,2025-12-06,"
                      "2025-12-29,present,,\"Support, tickets\""),
            std::string::npos)
      << back;
}

TEST_F(InventoryCliTest, AnIncompleteScanMarksNothingGone) {
  write_file(dir_ / "inv.csv", kHeader +
                                   "file,d/a.txt,identifiers,Email Address,pattern,1,2025-12-06,"
                                   "2025-12-06,present,,Payroll,,,,,\r\n");
  write_file(dir_ / "d/b.txt", "nothing here\n");
  ProgramResult run = scan({"-q", "--inventory", "inv.csv", "d", "missing"});
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "error: missing: No such file or directory\n");
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(read_file(dir_ / "inv.csv"), kHeader +
                                             "file,d/a.txt,identifiers,Email Address,pattern,1,"
                                             "2025-12-06,2025-12-06,present,,Payroll,,,,,\r\n");
}

TEST_F(InventoryCliTest, RefusesAMalformedFileAndLeavesItUntouched) {
  const std::string row =
      "file,d/a.txt,identifiers,Email Address,pattern,1,2025-12-06,2025-12-06,present,,,,,,,\r\n";
  struct Case {
    std::string file;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"", "error: inv.csv:1: the header row is missing\n"},
      {"path,rule_set,rule,confidence,count\r\n",
       "error: inv.csv:1: the header row is not that of an inventory\n"},
      {kHeader + row + "file,d/a.txt,identifiers\r\n",
       "error: inv.csv:3: expected 16 fields, found 3\n"},
      {kHeader + "disk" + row.substr(4),
       "error: inv.csv:2: location_kind must be file, column or commit\n"},
      {kHeader + row + row, "error: inv.csv:3: the same location and kind as line 2\n"},
      {kHeader + "file,\"d/a.txt,identifiers\r\n",
       "error: inv.csv:2: a quoted field is not closed\n"},
      {kHeader + "file,d/\"a\".txt" + row.substr(11),
       "error: inv.csv:2: a quote inside an unquoted field\n"},
      {kHeader +
           "file,d/a.txt,identifiers,Email Address,sure,1,2025-12-06,2025-12-06,present,,,,,,,\r\n",
       "error: inv.csv:2: confidence must be validated, pattern, name, low, placeholder or "
       "rejected\n"},
      {kHeader + "file,d/a.txt,identifiers,Email "
                 "Address,pattern,-1,2025-12-06,2025-12-06,present,,,,,,,\r\n",
       "error: inv.csv:2: count must be a whole number\n"},
      {kHeader + "file,d/a.txt,identifiers,Email "
                 "Address,pattern,1,6/12/2025,2025-12-06,present,,,,,,,\r\n",
       "error: inv.csv:2: first_seen and last_seen must be dates (YYYY-MM-DD)\n"},
      {kHeader +
           "file,d/a.txt,identifiers,Email Address,pattern,1,2025-12-06,2025-12-06,gone,,,,,,,\r\n",
       "error: inv.csv:2: a gone row needs gone_since (YYYY-MM-DD)\n"},
      {kHeader + "file,d/a.txt,identifiers,Email "
                 "Address,pattern,1,2025-12-06,2025-12-06,present,2025-12-06,,,,,,\r\n",
       "error: inv.csv:2: status must be present, or gone with gone_since\n"},
      {kHeader +
           "file,d/a.txt,identifiers,Email "
           "Address,pattern,1,2025-12-06,2025-12-06,present,,\"a\nb\",,,,,\r\n" +
           row,
       "error: inv.csv:4: the same location and kind as line 2\n"},
  };
  write_file(dir_ / "d/a.txt", "mail asha@example.com\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    write_file(dir_ / "inv.csv", c.file);
    ProgramResult run = scan({"--inventory", "inv.csv", "d"});
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(read_file(dir_ / "inv.csv"), c.file);
  }
}

}  // namespace
}  // namespace tolmark::testing
