// The database library's pure parts: addresses, PostgreSQL's COPY rows, JSON leaves, column
// name hints and the verdicts of a table's values, without a server.
#include <gtest/gtest.h>

#include <map>

#include "db/column_classifier.h"
#include "db/copy_text.h"
#include "db/database_url.h"
#include "db/json_leaves.h"
#include "db/name_hints.h"
#include "engines/rule_sets.h"
#include "tests/engines/identifier_examples.h"

namespace tolmark::db {
namespace {

struct UrlCase {
  std::string text;
  std::string shown;  // "" when the address is refused
  bool password = false;
  std::string detail;  // MariaDB: user|password|host|port|database|socket; else the target
};

TEST(DatabaseUrl, KeepsThePasswordOutOfWhatIsShown) {
  const UrlCase cases[] = {
      {"postgresql://asha:s3cret@db.example/crm?sslmode=require",
       "postgresql://asha@db.example/crm?sslmode=require", true,
       "postgresql://asha:s3cret@db.example/crm?sslmode=require"},
      {"postgres:///crm?host=/run/postgresql&password=s3cret&user=asha",
       "postgres:///crm?host=/run/postgresql&user=asha", true,
       "postgres:///crm?host=/run/postgresql&password=s3cret&user=asha"},
      {"postgresql://db/crm", "postgresql://db/crm", false, "postgresql://db/crm"},
      {"mysql://asha:p%40ss@db.example:3307/shop", "mysql://asha@db.example:3307/shop", true,
       "asha|p@ss|db.example|3307|shop|"},
      {"mariadb://root@localhost/shop?socket=/run/my%20sql.sock",
       "mariadb://root@localhost/shop?socket=/run/my%20sql.sock", false,
       "root||localhost|0|shop|/run/my sql.sock"},
      {"mysql://u@[::1]:3306/shop", "mysql://u@[::1]:3306/shop", false, "u||::1|3306|shop|"},
      {"sqlite:///var/lib/app.db", "sqlite:///var/lib/app.db", false, "/var/lib/app.db"},
      {"sqlite://relative.db", "sqlite://relative.db", false, "relative.db"},
      {"sqlite://", "", false, ""},
      {"mysql://host/", "", false, ""},
      {"mysql://host:99999/shop", "", false, ""},
      {"mysql://host/shop?ssl=1", "", false, ""},
      {"mysql://u:%zz@host/shop", "", false, ""},
      {"oracle://host/db", "", false, ""},
      {"/tmp/file.db", "", false, ""},
  };
  for (const UrlCase& c : cases) {
    SCOPED_TRACE(c.text);
    const auto url = parse_database_url(c.text);
    ASSERT_EQ(url.ok(), !c.shown.empty());
    if (!url.ok()) continue;
    EXPECT_EQ(url.value().shown, c.shown);
    EXPECT_EQ(url.value().password_in_url, c.password);
    const DatabaseUrl& u = url.value();
    const std::string detail = u.engine == Engine::kMariaDb
                                   ? u.user + "|" + u.password + "|" + u.host + "|" +
                                         std::to_string(u.port) + "|" + u.database + "|" + u.socket
                                   : u.target;
    EXPECT_EQ(detail, c.detail);
  }
}

TEST(CopyText, DecodesFieldsEscapesAndNulls) {
  struct Case {
    std::string line;
    std::size_t width;
    bool ok;
    std::vector<std::string> fields;  // "<NULL>" for a null
  };
  const Case cases[] = {
      {"a\tb\n", 2, true, {"a", "b"}},
      {"\\N\t\\\\N\n", 2, true, {"<NULL>", "\\N"}},
      {"tab\\there\\nline\\\\\tx", 2, true, {"tab\there\nline\\", "x"}},
      {"\\101\\x42\\q\\", 1, true, {"ABq\\"}},
      {"\t", 2, true, {"", ""}},
      {"a\tb\tc", 2, false, {}},
      {"a", 2, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<std::string> fields;
    std::vector<bool> nulls;
    ASSERT_EQ(decode_copy_row(c.line, c.width, fields, nulls), c.ok);
    if (!c.ok) continue;
    for (std::size_t i = 0; i < c.width; ++i) fields[i] = nulls[i] ? "<NULL>" : fields[i];
    EXPECT_EQ(fields, c.fields);
  }
}

TEST(JsonLeaves, VisitsStringAndNumberLeavesWithTheirPaths) {
  struct Case {
    std::string document;
    bool json;
    std::vector<std::string> leaves;  // "path=value"
  };
  const Case cases[] = {
      {R"({"a":{"pan":"X1","n":12},"list":[{"m":"y"},"z"],"f":true,"k":null})",
       true,
       {"$.a.pan=X1", "$.a.n=12", "$.list[*].m=y", "$.list[*]=z"}},
      {R"({"odd key":"v","quote\"d":"w"})", true, {R"($["odd key"]=v)", R"($["quote\"d"]=w)"}},
      {R"([[["deep"]]])", true, {"$[*][*][*]=deep"}},
      {R"({"a":"b")", false, {}},
      {R"("just a string")", false, {}},
      {"not json", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.document);
    std::vector<std::string> leaves;
    EXPECT_EQ(for_each_json_leaf(c.document,
                                 [&](std::string_view path, std::string_view value) {
                                   leaves.push_back(std::string(path) + "=" + std::string(value));
                                 }),
              c.json);
    EXPECT_EQ(leaves, c.leaves);
  }
  // Nesting far past the path bound costs no recursion and keeps a bounded path.
  const std::string deep = std::string(100000, '[') + "\"v\"" + std::string(100000, ']');
  std::size_t visited = 0;
  EXPECT_TRUE(for_each_json_leaf(deep, [&](std::string_view path, std::string_view) {
    EXPECT_EQ(path.size(), 1 + 3 * kMaxJsonDepth);
    ++visited;
  }));
  EXPECT_EQ(visited, 1u);
}

TEST(NameHints, MatchWholeWordsOfTheColumnName) {
  const std::pair<std::string, std::string> cases[] = {
      {"aadhaar", "Aadhaar"},
      {"uid_num", "Aadhaar"},
      {"panNumber", "PAN"},
      {"PAN_NO", "PAN"},
      {"customer_email", "Email"},
      {"mobile_no", "Mobile"},
      {"dob", "Date of Birth"},
      {"date_of_birth", "Date of Birth"},
      {"company", ""},
      {"panel", ""},
      {"description", ""},
      {"card_number", "Card"},
  };
  const std::map<engines::IdentifierKind, std::string> kinds = {
      {engines::IdentifierKind::kAadhaar, "Aadhaar"},  {engines::IdentifierKind::kPan, "PAN"},
      {engines::IdentifierKind::kEmail, "Email"},      {engines::IdentifierKind::kMobile, "Mobile"},
      {engines::IdentifierKind::kPaymentCard, "Card"},
  };
  for (const auto& [name, expected] : cases) {
    const auto hint = name_hint(name);
    std::string got;
    if (hint) got = hint->kind ? kinds.at(*hint->kind) : std::string(hint->rule);
    EXPECT_EQ(got, expected) << name;
  }
}

// A table's values through the classifier; verdicts as "column rule (confidence, m/s)".
std::vector<std::string> classify(const std::vector<std::vector<std::string>>& column_values,
                                  const std::vector<std::string>& names) {
  std::vector<engines::RuleSet> sets;
  sets.push_back(*engines::builtin_rule_sets().make("identifiers"));
  const engines::LineScanner scanner(std::move(sets));
  const ClassifierContext context(scanner);
  TableInfo table;
  table.name = "t";
  std::vector<std::size_t> read;
  for (std::size_t i = 0; i < names.size(); ++i) {
    table.columns.push_back(ColumnInfo{names[i], "text", ValueKind::kText});
    read.push_back(i);
  }
  TableClassifier classifier(context, "sqlite://x", table, read);
  for (std::size_t row = 0; row < column_values[0].size(); ++row) {
    std::vector<std::optional<std::string_view>> values;
    for (const auto& column : column_values) {
      if (column[row] == "<NULL>") {
        values.emplace_back();
      } else {
        values.emplace_back(column[row]);
      }
    }
    classifier.row(values);
  }
  std::vector<std::string> lines;
  for (const ColumnVerdict& v : classifier.verdicts()) {
    lines.push_back(v.column + " " + v.rule + " (" + column_confidence_name(v.confidence) + ", " +
                    std::to_string(v.matched) + "/" + std::to_string(v.sampled) + ")" +
                    (v.reason.empty() ? "" : " " + v.reason));
  }
  return lines;
}

TEST(TableClassifier, ChecksDecideAndAChanceRateIsNotTheIdentifier) {
  namespace ex = engines::examples;
  std::vector<std::string> real, orders, mostly_real, few_orders, free_text;
  for (unsigned i = 1; i <= 30; ++i) {
    real.push_back(ex::aadhaar(i));
    // Payload and check digit both arbitrary: passes Verhoeff about one time in ten.
    orders.push_back(ex::aadhaar(i).substr(0, 11) + static_cast<char>('0' + (i * 7) % 10));
    mostly_real.push_back(i % 10 == 0 ? "<NULL>" : ex::aadhaar(i + 100));
    few_orders.push_back(i <= 5 ? orders.back() : "n/a");
    free_text.push_back(i == 3 ? "UID " + ex::aadhaar(7) + " noted" : "nothing here");
  }
  const auto lines =
      classify({real, orders, mostly_real, few_orders, free_text}, {"a", "b", "c", "d", "e"});
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "a Aadhaar Number (validated, 30/30)",
                       "b Aadhaar Number (rejected, 30/30) check digit passes at the chance rate "
                       "(5 of 30)",
                       "c Aadhaar Number (validated, 27/30)",
                       "d Aadhaar Number (validated, 1/30)",
                       "e Aadhaar Number (validated, 1/30)",
                   }));
}

}  // namespace
}  // namespace tolmark::db
