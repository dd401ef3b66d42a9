// The SQL injection interceptor: decides whether a query carries a known injection signature.
// The first rule in table order that matches anywhere decides, with its leftmost match.
// Immutable after construction; inspect is pure and never fails.
#ifndef TOLMARK_ENGINES_SQL_INTERCEPTOR_H_
#define TOLMARK_ENGINES_SQL_INTERCEPTOR_H_

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engines/pattern_rule.h"

namespace tolmark::engines {

struct SqlSafetyVerdict {
  struct Safe {
    bool operator==(const Safe&) const = default;
  };
  struct BlockedInjection {
    std::string reason;        // the winning rule's name
    std::string matched_text;  // that rule's leftmost match in the query
    bool operator==(const BlockedInjection&) const = default;
  };
  std::variant<Safe, BlockedInjection> value;

  bool is_blocked() const { return std::holds_alternative<BlockedInjection>(value); }
  bool operator==(const SqlSafetyVerdict&) const = default;
};

class SqlInterceptor {
 public:
  SqlInterceptor();  // compiles the five rules in table order
  SqlSafetyVerdict inspect(std::string_view query) const;

  const std::vector<PatternRule>& rules() const { return rules_; }

 private:
  std::vector<PatternRule> rules_;
};

}  // namespace tolmark::engines

#endif  // TOLMARK_ENGINES_SQL_INTERCEPTOR_H_
