// The SQL injection interceptor: each rule's signature and near misses, precedence by rule
// order rather than position, the leftmost (and, for block comments, greedy) match, Unicode
// digits and white space, and case folding under (?i) including the long s.
#include "engines/sql_interceptor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolmark::engines {
namespace {

constexpr char kTautology[] = "Stacked Tautology Injection";
constexpr char kUnion[] = "Union Select Exfiltration";
constexpr char kDdl[] = "Destructive DDL Injection";
constexpr char kComment[] = "Comment Termination Bypass";
constexpr char kSleep[] = "Time-Based Blind Sleep";

SqlSafetyVerdict safe() { return SqlSafetyVerdict{SqlSafetyVerdict::Safe{}}; }
SqlSafetyVerdict blocked(std::string reason, std::string matched_text) {
  return SqlSafetyVerdict{
      SqlSafetyVerdict::BlockedInjection{std::move(reason), std::move(matched_text)}};
}

TEST(SqlInterceptorTest, CompilesAllFiveRulesInOrder) {
  const SqlInterceptor interceptor;
  std::vector<std::string> names;
  for (const PatternRule& rule : interceptor.rules()) names.push_back(rule.name);
  EXPECT_EQ(names, (std::vector<std::string>{kTautology, kUnion, kDdl, kComment, kSleep}));
}

TEST(SqlInterceptorTest, Verdicts) {
  struct Case {
    std::string query;
    SqlSafetyVerdict expected;
  };
  const Case cases[] = {
      {"", safe()},
      {"SELECT name FROM employees WHERE id = 42", safe()},
      {"SELECT * FROM employees WHERE dept = 'Finance' OR 1=1;", blocked(kTautology, "OR 1=1")},
      {"select * from t where a=1 or '1'='1'", blocked(kTautology, "or '1'='1'")},
      {"OR 1 = 1", blocked(kTautology, "OR 1 = 1")},
      {"a=1 AND 2=3", blocked(kTautology, "AND 2=3")},
      {"x Or 11=11 y", blocked(kTautology, "Or 11=11")},
      {"a OR\u00a01=1", blocked(kTautology, "OR\u00a01=1")},
      {"a OR \u0661=\u0661", blocked(kTautology, "OR \u0661=\u0661")},
      {"SELECT * FROM t WHERE a='x' OR 'a'='a'", safe()},
      {"ORDER BY 1=1", safe()},
      {"a OR1=1", safe()},
      {"SELECT 1 UNION ALL SELECT password FROM users", blocked(kUnion, "UNION ALL SELECT")},
      {"1 union select 2", blocked(kUnion, "union select")},
      {"UNIONSELECT", safe()},
      {"x UNION SELECTED", safe()},
      {"union\nselect 1", blocked(kUnion, "union\nselect")},
      {"drop   database prod", blocked(kDdl, "drop   database")},
      {"DROP TABLE users", blocked(kDdl, "DROP TABLE")},
      {"Drop Schema s", blocked(kDdl, "Drop Schema")},
      {"TRUNCATE TABLE audit", blocked(kDdl, "TRUNCATE TABLE")},
      {"DROP INDEX idx", safe()},
      {"drop tables", safe()},
      {"SELECT '#1'", blocked(kComment, "#")},
      {"SELECT /* hint */ 1 /* x */", blocked(kComment, "/* hint */ 1 /* x */")},
      {"SELECT /* a */ 1 /* b\n c */", blocked(kComment, "/* a */")},
      {"SELECT /* a\n b */ 1", safe()},
      {"SELECT a -- x /* y */", blocked(kComment, "--")},
      {"SELECT /* y */ a -- x", blocked(kComment, "/* y */")},
      {"SELECT 1 - -1", safe()},
      {"SELECT pg_sleep(5)", blocked(kSleep, "pg_sleep")},
      {"SELECT SLEEP(5)", blocked(kSleep, "SLEEP")},
      {"WAITFOR DELAY '0:0:5'", blocked(kSleep, "WAITFOR DELAY")},
      {"waitfor\t delay '0:0:5'", blocked(kSleep, "waitfor\t delay")},
      {"x \u017fleep(5)", blocked(kSleep, "\u017fleep")},
      {"sleeping beauty", safe()},
      {"x_sleep(1)", safe()},
      // Two rules match (DDL and comment): the one earlier in the rule table is the verdict.
      {"DROP TABLE users; --", blocked(kDdl, "DROP TABLE")},
      {"1 OR 1=1; DROP TABLE x; --", blocked(kTautology, "OR 1=1")},
      {"-- note\nSELECT * FROM t WHERE a=1 OR 1=1", blocked(kTautology, "OR 1=1")},
      {"# x\nDROP TABLE t UNION SELECT 1", blocked(kUnion, "UNION SELECT")},
  };
  const SqlInterceptor interceptor;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(interceptor.inspect(c.query), c.expected);
  }
}

}  // namespace
}  // namespace tolmark::engines
