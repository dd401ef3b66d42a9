#include "scan/cli/pipe_rows.h"

namespace tolmark::scan::cli {

std::vector<OptionRow> pipe_option_rows() {
  const auto choose = [](PipeMode mode) {
    return [mode](ScanOptions& options, std::string_view) -> std::optional<std::string> {
      options.pipe = mode;
      return std::nullopt;
    };
  };
  return {
      {"pipe", 0, "",
       "Filter JSON Lines {\"id\":..,\"text\":..} from standard input: one JSON answer per line",
       false, false, choose(PipeMode::kJsonRecords)},
      {"pipe-plain", 0, "", "Like --pipe, each input line a text and its line number the id", false,
       false, choose(PipeMode::kPlainLines)},
  };
}

}  // namespace tolmark::scan::cli
