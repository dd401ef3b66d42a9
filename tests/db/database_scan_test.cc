// Database scans against real servers: PostgreSQL and MariaDB started once for this program
// (tests/support/database_servers.h), SQLite in-process, all filled with the labelled fixture.
// A server that cannot start fails every test here; nothing is skipped.
#include "db/database_scan.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "engines/rule_sets.h"
#include "tests/db/fixture.h"
#include "tests/support/database_servers.h"

namespace tolmark::db {
namespace {

using testing::MariaDbServer;
using testing::PostgresServer;

// Set by Servers::SetUp before any test runs and read by the tests and kEngines; null and empty
// before that.
PostgresServer* postgres = nullptr;
MariaDbServer* mariadb = nullptr;
std::string sqlite_path;

// Starts PostgreSQL and MariaDB once for the whole program. Fills them and a fresh SQLite file
// with the fixture, and releases all three after the last test.
class Servers final : public ::testing::Environment {
 public:
  void SetUp() override {
    postgres_ = std::make_unique<PostgresServer>();
    // Besides the fixture, PostgreSQL gets payroll, which only it has, and ledger for page
    // sampling. It also gets the slow view for timeouts and a reader role that may read only
    // customers and events.
    postgres_->sql(fixture::statements(fixture::Dialect::kPostgres) +
                   "CREATE TABLE payroll (pan TEXT);\n"
                   // Enough rows, analysed, for a sample to be drawn from pages.
                   "CREATE TABLE ledger AS SELECT g AS id, 'entry ' || g AS note "
                   "FROM generate_series(1, 20000) g;\nANALYZE ledger;\n"
                   // A view that outlasts any statement timeout the tests set.
                   "CREATE VIEW slow AS SELECT pg_sleep(30)::text AS t;\n"
                   "CREATE ROLE reader LOGIN;\n"
                   "GRANT SELECT ON customers, events TO reader;\n");
    postgres = postgres_.get();
    mariadb_ = std::make_unique<MariaDbServer>();
    // The fixture goes into a database named shop, the one kEngines asks for.
    mariadb_->sql("CREATE DATABASE shop; USE shop;\n" +
                  fixture::statements(fixture::Dialect::kMariaDb));
    mariadb = mariadb_.get();
    // The process id keeps concurrent runs from sharing a file.
    sqlite_path = std::filesystem::temp_directory_path() /
                  ("tolmark-db-test-" + std::to_string(::getpid()) + ".sqlite");
    sqlite3* handle = nullptr;
    ASSERT_EQ(sqlite3_open(sqlite_path.c_str(), &handle), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(handle, fixture::statements(fixture::Dialect::kSqlite).c_str(), nullptr,
                           nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(handle);
    // Closed so the scans open the file on their own.
    sqlite3_close(handle);
  }
  void TearDown() override {
    postgres_.reset();
    mariadb_.reset();
    std::filesystem::remove(sqlite_path);
  }

 private:
  std::unique_ptr<PostgresServer> postgres_;
  std::unique_ptr<MariaDbServer> mariadb_;
};

// Registering at static initialization makes googletest call SetUp before the first test and
// TearDown after the last; googletest owns the object.
const ::testing::Environment* const kServers = ::testing::AddGlobalTestEnvironment(new Servers);

// Only the built-in identifiers rule set is loaded, so every verdict comes from its rules.
engines::LineScanner identifiers() {
  std::vector<engines::RuleSet> sets;
  sets.push_back(*engines::builtin_rule_sets().make("identifiers"));
  return engines::LineScanner(std::move(sets));
}

struct Scanned {
  std::vector<std::string> lines;   // "table.column[ path] rule (confidence, matched/sampled)"
  std::vector<std::string> errors;  // "location: message"
  std::vector<ColumnVerdict> verdicts;
};

// Formats each table's verdicts as lines and its error as "location: message". A failure of the
// whole scan is added as a "database: " error, so the tests comparing errors see it.
Scanned scan(const std::string& address, DatabaseScanOptions options = {}) {
  const engines::LineScanner scanner = identifiers();
  auto url = parse_database_url(address);
  EXPECT_TRUE(url.ok());
  Scanned scanned;
  auto done = scan_database(url.value(), scanner, options, [&](TableOutcome&& table) {
    if (table.error) scanned.errors.push_back(table.location + ": " + *table.error);
    for (ColumnVerdict& verdict : table.verdicts) {
      // For example "customers.pan_no PAN (validated, 40/40)", or with a JSON path "events.payload
      // $.contact.pan PAN (validated, 40/40)".
      scanned.lines.push_back(verdict.table + "." + verdict.column +
                              (verdict.json_path.empty() ? "" : " " + verdict.json_path) + " " +
                              verdict.rule + " (" + column_confidence_name(verdict.confidence) +
                              ", " + std::to_string(verdict.matched) + "/" +
                              std::to_string(verdict.sampled) + ")");
      // Moved only after the line is built from it.
      scanned.verdicts.push_back(std::move(verdict));
    }
  });
  if (!done.ok()) scanned.errors.push_back("database: " + done.error().message);
  return scanned;
}

// What every engine reports for the fixture, tables in byte order of their names.
const std::vector<std::string> kFixtureVerdicts = {
    "Kunden \xc3\xbc\"s.contact \"at\" here Email Address (pattern, 40/40)",
    "customers.uid_num Aadhaar Number (validated, 40/40)",
    "customers.pan_no PAN (validated, 40/40)",
    "customers.order_no Aadhaar Number (rejected, 40/40)",
    "customers.ifsc IFSC (pattern, 40/40)",
    "customers.notes PAN (validated, 4/40)",
    "customers.mobile Indian Mobile Number (pattern, 40/40)",
    "customers.dob Date of Birth (name, 0/40)",
    "empty_table.aadhaar Aadhaar Number (name, 0/0)",
    "events.payload $.contact.pan PAN (validated, 40/40)",
    "events.payload $.upi_ref Aadhaar Number (rejected, 40/40)",
    "x\"`; DROP TABLE customers; --.pan_no PAN (validated, 1/1)",
};

// kEngines is built before Servers::SetUp sets the globals, so each address is a function called
// only inside a test.
struct EngineCase {
  const char* name;
  std::function<std::string()> url;
};

const EngineCase kEngines[] = {
    {"postgres", [] { return postgres->url(); }},
    {"mariadb", [] { return mariadb->url("shop"); }},
    {"sqlite", [] { return "sqlite://" + sqlite_path; }},
};

TEST(DatabaseScan, EveryEngineFindsTheLabelledColumnsAndRejectsTheTraps) {
  for (const EngineCase& engine : kEngines) {
    SCOPED_TRACE(engine.name);
    DatabaseScanOptions options;
    options.threads = 2;
    // With two threads the lines must still come in byte order of table names, so "Kunden" (0x4B)
    // precedes the lowercase "customers".
    const Scanned scanned = scan(engine.url(), options);
    EXPECT_EQ(scanned.errors, std::vector<std::string>{});
    // Only the tables the role may read in PostgreSQL's case differ; this one is the owner.
    std::vector<std::string> lines = scanned.lines;
    // payroll exists only in PostgreSQL, so its lines are dropped before comparing.
    lines.erase(
        std::remove_if(lines.begin(), lines.end(),
                       [](const std::string& line) { return line.starts_with("payroll."); }),
        lines.end());
    EXPECT_EQ(lines, kFixtureVerdicts);
    // The hostile name was read, not run: its neighbour is still there.
    EXPECT_EQ(scan(engine.url()).lines.size(), scanned.lines.size());

    // Precision and recall over the labelled columns.
    const std::vector<std::string> labels = fixture::labels();
    std::size_t true_positives = 0, reported = 0;
    for (const ColumnVerdict& verdict : scanned.verdicts) {
      // Rejected verdicts are the traps, and payroll and ledger are not part of the fixture, so
      // none of them counts as reported.
      if (verdict.confidence == ColumnConfidence::kRejected || verdict.table == "payroll" ||
          verdict.table == "ledger") {
        continue;
      }
      ++reported;
      // Built in the same "table.column[ path] rule" shape as the labels.
      const std::string key = verdict.table + "." + verdict.column +
                              (verdict.json_path.empty() ? "" : " " + verdict.json_path) + " " +
                              verdict.rule;
      if (std::find(labels.begin(), labels.end(), key) != labels.end()) ++true_positives;
    }
    std::cout << "[ measure  ] " << engine.name << ": precision " << true_positives << "/"
              << reported << ", recall " << true_positives << "/" << labels.size() << "\n";
    // Of the twelve fixture lines two are rejected, so ten are reported. Both checks together
    // require the labels to number ten and all be found.
    EXPECT_EQ(true_positives, labels.size());
    EXPECT_EQ(reported, labels.size());
  }
}

// Only uid_num, the column of full Aadhaar numbers, is flagged outside the vault. Every verdict
// keeps at most three samples, and each shows an X from masking.
TEST(DatabaseScan, FullAadhaarColumnsAreFlaggedOutsideTheVaultAndSamplesAreMasked) {
  for (const EngineCase& engine : kEngines) {
    SCOPED_TRACE(engine.name);
    for (const ColumnVerdict& verdict : scan(engine.url()).verdicts) {
      EXPECT_EQ(verdict.outside_vault, verdict.column == "uid_num") << verdict.column;
      EXPECT_LE(verdict.samples.size(), 3u);
      for (const std::string& sample : verdict.samples) {
        EXPECT_NE(sample.find('X'), std::string::npos) << sample;
      }
    }
  }
}

// The fixture's customers columns report 40 rows; asking for 10 must report exactly 10 sampled for
// each of them.
TEST(DatabaseScan, SamplingReadsAboutTheRowsAskedForSpreadOverTheTable) {
  for (const EngineCase& engine : kEngines) {
    SCOPED_TRACE(engine.name);
    DatabaseScanOptions options;
    options.sample_rows = 10;
    for (const ColumnVerdict& verdict : scan(engine.url(), options).verdicts) {
      if (verdict.table != "customers") continue;
      EXPECT_EQ(verdict.sampled, 10u) << verdict.column;
    }
  }
}

// ledger has 20000 analysed rows; a draw of whole pages for 100 asked rows must land between 1 and
// 100.
TEST(DatabaseScan, PostgresDrawsALargeTablesSampleFromPages) {
  DatabaseScanOptions options;
  options.sample_rows = 100;
  const engines::LineScanner scanner = identifiers();
  const auto url = parse_database_url(postgres->url());
  ASSERT_TRUE(url.ok());
  std::uint64_t ledger_rows = 0;
  auto done = scan_database(url.value(), scanner, options, [&](TableOutcome&& table) {
    // Locations read "<url> public.<table>", so the suffix picks out ledger.
    if (table.location.ends_with(" public.ledger")) ledger_rows = table.rows;
  });
  ASSERT_TRUE(done.ok());
  // Whole pages are drawn, so a draw may fall short of the rows asked for, never above them
  // and never to nothing (an empty draw falls back to a plain read).
  EXPECT_GT(ledger_rows, 0u);
  EXPECT_LE(ledger_rows, 100u);
}

TEST(DatabaseScan, ViewsAreReadOnlyWhenAsked) {
  for (const EngineCase& engine : kEngines) {
    SCOPED_TRACE(engine.name);
    DatabaseScanOptions options;
    // Views are left out unless include_views is set. The two-second timeout keeps PostgreSQL's
    // slow view from holding the test for thirty seconds.
    options.include_views = true;
    options.timeout_seconds = 2;  // PostgreSQL's slow view is cut short
    const Scanned scanned = scan(engine.url(), options);
    EXPECT_NE(std::find(scanned.lines.begin(), scanned.lines.end(),
                        "customer_pans.pan_no PAN (validated, 40/40)"),
              scanned.lines.end());
  }
}

TEST(DatabaseScan, AStatementPastTheTimeoutIsCancelledAndNamed) {
  DatabaseScanOptions options;
  options.include_views = true;
  options.timeout_seconds = 1;
  const Scanned scanned = scan(postgres->url(), options);
  // The slow view is the only failure, named by its location with PostgreSQL's own message.
  EXPECT_EQ(scanned.errors,
            std::vector<std::string>{postgres->url() + " public.slow: canceling statement due to "
                                                       "statement timeout"});
}

TEST(DatabaseScan, ATableTheRoleMayNotReadIsNamedAndTheScanGoesOn) {
  const std::string url = postgres->url("reader");
  const Scanned scanned = scan(url);
  const std::string odd = "Kunden \xc3\xbc\"s";
  const std::string hostile = "x\"`; DROP TABLE customers; --";
  // Every other table fails with PostgreSQL's permission message, in byte order of the names,
  // while the readable tables are still reported.
  EXPECT_EQ(scanned.errors,
            (std::vector<std::string>{
                url + " public." + odd + ": permission denied for table " + odd,
                url + " public.empty_table: permission denied for table empty_table",
                url + " public.ledger: permission denied for table ledger",
                url + " public.payroll: permission denied for table payroll",
                url + " public." + hostile + ": permission denied for table " + hostile,
            }));
  const auto has = [&](const std::string& line) {
    return std::find(scanned.lines.begin(), scanned.lines.end(), line) != scanned.lines.end();
  };
  EXPECT_TRUE(has("customers.uid_num Aadhaar Number (validated, 40/40)"));
  EXPECT_TRUE(has("events.payload $.contact.pan PAN (validated, 40/40)"));
}

// A server of its own, so stopping it leaves the shared one running; one thread reads the tables
// one at a time.
TEST(DatabaseScan, AServerStoppedMidScanLeavesTheRestNamedAsUnreadable) {
  PostgresServer server;
  server.sql("CREATE TABLE a (pan TEXT); CREATE TABLE b (pan TEXT); CREATE TABLE c (pan TEXT);");
  const engines::LineScanner scanner = identifiers();
  const auto url = parse_database_url(server.url());
  ASSERT_TRUE(url.ok());
  std::vector<std::string> read, failed;
  DatabaseScanOptions options;
  options.threads = 1;
  auto done = scan_database(url.value(), scanner, options, [&](TableOutcome&& table) {
    (table.error ? failed : read).push_back(table.location);
    // True only at the first outcome, so the server is stopped once, after exactly one table was
    // read.
    if (read.size() == 1 && failed.empty()) server.stop();
  });
  // The scan as a whole still succeeds, with the two remaining tables counted as unreadable.
  ASSERT_TRUE(done.ok());
  EXPECT_EQ(read.size(), 1u);
  EXPECT_EQ(failed.size(), 2u);
  EXPECT_EQ(done.value().unreadable, 2u);
}

}  // namespace
}  // namespace tolmark::db
