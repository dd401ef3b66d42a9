// The help screens and usage lines, rendered from the grammar table (cli_grammar.h).
//
// Layout: the description, a blank line, the usage line, a blank line, then one section per
// kind of entry ("Commands:", "Options:" or "Arguments:"), each entry indented by two blanks
// and its description starting two columns after the widest entry of its section. Entries
// without a description carry no trailing blanks. Descriptions are never wrapped.
//
// Thread-safety: pure functions. Tested byte for byte by tests/app/cli_test.cc.
#ifndef TOLMARK_APP_HELP_TEXT_H_
#define TOLMARK_APP_HELP_TEXT_H_

#include <string>
#include <string_view>

#include "app/cli_grammar.h"
#include "console/text_style.h"

namespace tolmark::app {

// Appends "Usage: {program} ..." for `level`, without a line feed.
void append_usage_line(console::StyledText& out, const Level& level, std::string_view program);

// The whole help screen of `level`, ending with a line feed.
std::string render_help(const Level& level, std::string_view program, bool styled);

}  // namespace tolmark::app

#endif  // TOLMARK_APP_HELP_TEXT_H_
