// The inspect-sql handler: builds an SQL interceptor, inspects the query and writes one verdict
// line. The matched text is written as it is; when it holds a line feed (the white space between
// UNION and SELECT, say) the printed line breaks there, but it is still one write to the sink.
// A blocked query is a result, not an error. Tested by tests/app/text_commands_test.cc and
// tests/app/text_commands_cli_test.cc.
#include <string>
#include <variant>

#include "app/commands.h"
#include "engines/sql_interceptor.h"

namespace tolmark::app {

void run_inspect_sql(std::string_view query, LineSink& out) {
  const engines::SqlInterceptor interceptor;
  const engines::SqlSafetyVerdict verdict = interceptor.inspect(query);
  if (const auto* blocked =
          std::get_if<engines::SqlSafetyVerdict::BlockedInjection>(&verdict.value)) {
    out.write_line("[SQL] BLOCKED! Reason: " + blocked->reason +
                   " (Matched: " + blocked->matched_text + ")");
    return;
  }
  out.write_line("[SQL] Query is SAFE & Permitted.");
}

}  // namespace tolmark::app
