// The parsed command line: what one run of the program is asked to do. A value produced by
// the parser (app/cli_parser.h) and consumed by the dispatcher (app/dispatch.h).
#ifndef TOLMARK_APP_CLI_H_
#define TOLMARK_APP_CLI_H_

#include <optional>
#include <string>
#include <variant>

namespace tolmark::app {

struct ScanPii {
  std::string text;  // the text to inspect, unchanged (may be empty)
  bool operator==(const ScanPii&) const = default;
};
struct ScanSecrets {
  std::string code;  // the source code to inspect, unchanged (may be empty)
  bool operator==(const ScanSecrets&) const = default;
};
struct InspectSql {
  std::string query;  // the query to inspect, unchanged (may be empty)
  bool operator==(const InspectSql&) const = default;
};
struct ShredDemo {
  bool operator==(const ShredDemo&) const = default;
};
struct Demo {
  bool operator==(const Demo&) const = default;
};

// One alternative per subcommand, in the order of the help listing.
using Commands = std::variant<ScanPii, ScanSecrets, InspectSql, ShredDemo, Demo>;

struct Cli {
  std::optional<Commands> command;  // nullopt when no subcommand was given
  bool operator==(const Cli&) const = default;
};

}  // namespace tolmark::app

#endif  // TOLMARK_APP_CLI_H_
