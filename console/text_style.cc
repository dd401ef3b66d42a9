#include "console/text_style.h"

#include <cstdlib>

namespace tolmark::console {
namespace {

std::optional<std::string> env_value(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

// The escape sequence that starts `style`; empty for plain text.
std::string_view style_start(Style style) {
  switch (style) {
    case Style::kPlain:
    case Style::kPlaceholder:
      return "";
    case Style::kHeader:
      return "\x1b[1m\x1b[4m";
    case Style::kLiteral:
      return "\x1b[1m";
    case Style::kError:
      return "\x1b[1m\x1b[31m";
    case Style::kTip:
      return "\x1b[32m";
    case Style::kInvalid:
      return "\x1b[33m";
    case Style::kValid:
      return "\x1b[32m";
  }
  return "";
}

constexpr std::string_view kReset = "\x1b[0m";

}  // namespace

StyleEnvironment StyleEnvironment::from_process() {
  return StyleEnvironment{env_value("NO_COLOR"), env_value("CLICOLOR"), env_value("CLICOLOR_FORCE"),
                          env_value("TERM")};
}

bool should_style(const StyleEnvironment& env, bool is_terminal) {
  if (env.no_color && !env.no_color->empty()) return false;
  if (env.clicolor_force && !env.clicolor_force->empty() && *env.clicolor_force != "0") {
    return true;
  }
  if (env.clicolor && *env.clicolor == "0") return false;
  if (!is_terminal) return false;
  if (env.term && *env.term == "dumb") return false;
  // A terminal that names its type can show styles; CLICOLOR (set and not "0", see above)
  // asks for them on a terminal that does not say.
  return (env.term && !env.term->empty()) || env.clicolor.has_value();
}

StyledText& StyledText::add(Style style, std::string_view text) {
  const std::string_view start = style_start(style);
  if (!styled_ || start.empty() || text.empty()) {
    text_.append(text);
    return *this;
  }
  text_.append(start);
  text_.append(text);
  text_.append(kReset);
  return *this;
}

}  // namespace tolmark::console
