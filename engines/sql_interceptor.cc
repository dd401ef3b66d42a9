// The SQL injection interceptor. Rules are tried in table order against the whole query (it is
// never split into lines or statements, parsed or rewritten); the first rule that matches
// anywhere decides, with its leftmost match, so precedence is by rule, not by position. A
// blocked query therefore costs at most as many searches as its rule's place in the table.
//
// Thread-safety: immutable after construction; inspect may run on any number of threads.
// Tested by tests/engines/sql_interceptor_test.cc.
#include "engines/sql_interceptor.h"

namespace tolmark::engines {
namespace {

constexpr RuleSource kSqlRules[] = {
    {"Stacked Tautology Injection", R"((?i)(\b(or|and)\b\s+['\d]+\s*=\s*['\d]+))"},
    {"Union Select Exfiltration", R"((?i)(\bunion\s+(all\s+)?select\b))"},
    {"Destructive DDL Injection",
     R"((?i)(\bdrop\s+(table|database|schema)\b|\btruncate\s+table\b))"},
    {"Comment Termination Bypass", R"((--|#|/\*.*\*/))"},
    {"Time-Based Blind Sleep", R"((?i)(\b(pg_sleep|sleep|waitfor\s+delay)\b))"},
};

}  // namespace

SqlInterceptor::SqlInterceptor() : rules_(compile_rules(kSqlRules)) {}

SqlSafetyVerdict SqlInterceptor::inspect(std::string_view query) const {
  for (const PatternRule& rule : rules_) {
    if (const auto match = rule.pattern.find(query)) {
      return SqlSafetyVerdict{SqlSafetyVerdict::BlockedInjection{
          rule.name, std::string(query.substr(match->begin, match->size()))}};
    }
  }
  return SqlSafetyVerdict{SqlSafetyVerdict::Safe{}};
}

}  // namespace tolmark::engines
