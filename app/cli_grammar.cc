#include "app/cli_grammar.h"

#include <array>

namespace tolmark::app {
namespace {

const std::array<SubcommandSpec, 5> kSubcommands = {{
    {"scan-pii",
     "Scan file or payload text for DPDP Act 2023 PII violations (Aadhaar, PAN, phone, email)",
     OptionSpec{'t', "text", "TEXT"},
     [](std::string value) -> Commands { return ScanPii{std::move(value)}; }},
    {"scan-secrets", "Scan source code for leaked API keys, tokens, and private secrets",
     OptionSpec{'c', "code", "CODE"},
     [](std::string value) -> Commands { return ScanSecrets{std::move(value)}; }},
    {"inspect-sql", "Inspect SQL query for blind/stacked injection vectors",
     OptionSpec{'q', "query", "QUERY"},
     [](std::string value) -> Commands { return InspectSql{std::move(value)}; }},
    {"shred-demo", "Run DoD 5220.22-M 7-pass secure data wipe demonstration", std::nullopt,
     [](std::string) -> Commands { return ShredDemo{}; }},
    {"demo", "Run comprehensive demo of all 10 Enterprise Data Tolmark engines", std::nullopt,
     [](std::string) -> Commands { return Demo{}; }},
}};

}  // namespace

std::span<const SubcommandSpec> subcommand_table() { return kSubcommands; }

const SubcommandSpec* find_subcommand(std::string_view word) {
  for (const SubcommandSpec& subcommand_entry : kSubcommands) {
    if (subcommand_entry.name == word) return &subcommand_entry;
  }
  return nullptr;
}

std::vector<std::string_view> subcommand_words() {
  std::vector<std::string_view> words;
  for (const SubcommandSpec& subcommand_entry : kSubcommands)
    words.push_back(subcommand_entry.name);
  words.push_back(kHelpSubcommandName);
  return words;
}

std::string option_long_form(const OptionSpec& option) {
  std::string form = "--";
  form.append(option.long_flag).append(" <").append(option.value_name).append(">");
  return form;
}

std::string option_both_forms(const OptionSpec& option) {
  std::string form = "-";
  form.push_back(option.short_flag);
  form.append(", ").append(option_long_form(option));
  return form;
}

}  // namespace tolmark::app
