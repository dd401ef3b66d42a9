// When help and error texts are styled, by terminal and colour-control variables.
#include "console/text_style.h"

#include <gtest/gtest.h>

namespace tolmark::console {
namespace {

// The rows fix the precedence. A non-empty NO_COLOR turns styling off. Otherwise a CLICOLOR_FORCE
// other than 0 turns it on, even off a terminal or on dumb. Otherwise the output must be a
// terminal whose TERM is set and not dumb. CLICOLOR=1 stands in for a missing TERM, and CLICOLOR=0
// turns styling off.
TEST(TextStyleTest, ShouldStyle) {
  const auto unset = std::nullopt;
  struct Row {
    const char* name;
    StyleEnvironment env;  // NO_COLOR, CLICOLOR, CLICOLOR_FORCE, TERM
    bool terminal;
    bool styled;
  } rows[] = {
      {"terminal", {unset, unset, unset, "xterm"}, true, true},
      {"not a terminal", {unset, unset, unset, "xterm"}, false, false},
      {"dumb terminal", {unset, unset, unset, "dumb"}, true, false},
      {"terminal without TERM", {unset, unset, unset, unset}, true, false},
      {"CLICOLOR=1 without TERM", {unset, "1", unset, unset}, true, true},
      {"CLICOLOR=1 on dumb", {unset, "1", unset, "dumb"}, true, false},
      {"CLICOLOR=0", {unset, "0", unset, "xterm"}, true, false},
      {"NO_COLOR", {"1", unset, unset, "xterm"}, true, false},
      {"empty NO_COLOR", {"", unset, unset, "xterm"}, true, true},
      {"CLICOLOR_FORCE off terminal", {unset, unset, "1", unset}, false, true},
      {"CLICOLOR_FORCE beats CLICOLOR=0", {unset, "0", "1", unset}, false, true},
      {"CLICOLOR_FORCE beats dumb", {unset, unset, "1", "dumb"}, true, true},
      {"CLICOLOR_FORCE=0", {unset, unset, "0", unset}, false, false},
      {"NO_COLOR beats CLICOLOR_FORCE", {"1", unset, "1", "xterm"}, true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(should_style(row.env, row.terminal), row.styled);
  }
}

// With styling off only the text is kept. With it on, the header gets bold and underline codes and
// a reset, the placeholder comes out bare here, and an empty piece adds nothing at all.
TEST(TextStyleTest, StylingOnlyWrapsText) {
  StyledText plain(false);
  plain.add(Style::kHeader, "Usage:").plain(" ").add(Style::kPlaceholder, "<TEXT>");
  EXPECT_EQ(plain.text(), "Usage: <TEXT>");
  StyledText styled(true);
  styled.add(Style::kHeader, "Usage:").plain(" ").add(Style::kPlaceholder, "<TEXT>");
  styled.add(Style::kInvalid, "");
  EXPECT_EQ(styled.text(), "\x1b[1m\x1b[4mUsage:\x1b[0m <TEXT>");
}

}  // namespace
}  // namespace tolmark::console
