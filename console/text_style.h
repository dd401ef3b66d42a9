// Text styling of help and error texts. Styling is decided once per stream: on when the
// stream is a terminal that can show it, and as the common colour-control convention says:
//   NO_COLOR set and not empty        -> never (wins over everything else)
//   CLICOLOR_FORCE set and not "0"    -> always, even when the stream is not a terminal
//   CLICOLOR set to "0"               -> never
//   not a terminal, or TERM is "dumb" -> never
//   otherwise                         -> when TERM names the terminal or CLICOLOR is set
// Styling only wraps words in escape sequences; the plain text is the same either way, which
// is why every renderer builds its text through StyledText.
//
// Thread-safety: StyledText is a plain value; should_style is pure. Tested by
// tests/console/text_style_test.cc and the styling rows of tests/app/cli_test.cc.
#ifndef TOLMARK_CONSOLE_TEXT_STYLE_H_
#define TOLMARK_CONSOLE_TEXT_STYLE_H_

#include <optional>
#include <string>
#include <string_view>

namespace tolmark::console {

// The colour-control variables as found in the environment (nullopt when unset).
struct StyleEnvironment {
  std::optional<std::string> no_color;
  std::optional<std::string> clicolor;
  std::optional<std::string> clicolor_force;
  std::optional<std::string> term;

  static StyleEnvironment from_process();
};

bool should_style(const StyleEnvironment& env, bool is_terminal);

// What a piece of text is, which decides how it looks on a terminal.
enum class Style {
  kPlain,
  kHeader,       // "Usage:", "Commands:", "Options:", "Arguments:"
  kLiteral,      // something typed as shown: program and subcommand names, option flags
  kPlaceholder,  // a value name such as <TEXT>
  kError,        // the "error:" label
  kTip,          // the "tip:" label
  kInvalid,      // the word the user got wrong
  kValid,        // a suggested or required form
};

// Builds a text piece by piece, styled or plain.
class StyledText {
 public:
  explicit StyledText(bool styled) : styled_(styled) {}

  StyledText& add(Style style, std::string_view text);
  StyledText& plain(std::string_view text) { return add(Style::kPlain, text); }

  const std::string& text() const { return text_; }
  std::string take() { return std::move(text_); }

 private:
  bool styled_;       // whether escape sequences are written around styled pieces
  std::string text_;  // the text built so far
};

}  // namespace tolmark::console

#endif  // TOLMARK_CONSOLE_TEXT_STYLE_H_
