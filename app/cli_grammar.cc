#include "app/cli_grammar.h"

namespace tolmark::app {

std::vector<std::string_view> subcommand_words() {
  std::vector<std::string_view> words;
  for (const Command& subcommand_entry : subcommand_table()) words.push_back(subcommand_entry.name);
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
