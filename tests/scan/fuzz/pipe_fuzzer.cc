// libFuzzer harness for the record reader of tolmark-scan --pipe: any bytes as one input line,
// read as a JSON record and as a plain line. The answer must be exactly one line, itself a JSON
// object with an "id" and either "findings" (an array) or "error" (a string), never both, and
// "replaced" (a positive count) only with findings. An id echoed as written may hold lone
// surrogate escapes, which Python's json takes and nlohmann's does not: the answer is checked
// with them written \ufffd.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engines/rule_sets.h"
#include "scan/json_record.h"
#include "scan/pipe_mode.h"

namespace {

void check_answer(const std::string& answer) {
  if (answer.empty() || answer.back() != '\n' || answer.find('\n') != answer.size() - 1) {
    std::abort();
  }
  const nlohmann::json value =
      nlohmann::json::parse(tolmark::scan::repaired_json(answer), nullptr, false);
  if (!value.is_object() || !value.contains("id")) std::abort();
  const bool found = value.contains("findings") && value["findings"].is_array();
  const bool failed = value.contains("error") && value["error"].is_string();
  const bool replaced = value.contains("replaced");
  if (replaced && !(found && value["replaced"].is_number_unsigned() && value["replaced"] > 0)) {
    std::abort();
  }
  if (found == failed || value.size() != 2u + (replaced ? 1u : 0u)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using tolmark::scan::PipeMode;
  static const tolmark::engines::LineScanner scanner(std::vector<tolmark::engines::RuleSet>{
      tolmark::engines::pii_rule_set(), tolmark::engines::secrets_rule_set(),
      tolmark::engines::sql_rule_set()});
  std::string_view line(reinterpret_cast<const char*>(data), size);
  line = line.substr(0, line.find('\n'));  // one input line never holds a line feed
  for (const PipeMode input : {PipeMode::kJsonRecords, PipeMode::kPlainLines}) {
    std::string answer;
    tolmark::scan::append_pipe_answer(answer, line, 1, input, scanner);
    check_answer(answer);
  }
  return 0;
}
