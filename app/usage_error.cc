/*
 * Turns a UsageError into the full error text. It writes the message for the error's kind, then a
 * tip line when there are suggestions, then the usage line for the level where the error was
 * found, then the pointer to --help. The tip is built in its own StyledText first, so its presence
 * decides whether the tip line is written at all.
 */
#include "app/usage_error.h"

#include <optional>

#include "app/help_text.h"
#include "console/text_style.h"

namespace tolmark::app {

using console::Style;
using console::StyledText;

namespace {

void append_quoted(StyledText& out, Style style, std::string_view word) {
  out.plain("'").add(style, word).plain("'");
}

void append_message(StyledText& out, const UsageError& error) {
  using Kind = UsageError::Kind;
  // Each Kind has its own wording; kMissingRequired puts every missing form on its own indented
  // line, so that message spans several lines.
  switch (error.kind) {
    case Kind::kUnrecognizedSubcommand:
      out.plain("unrecognized subcommand ");
      append_quoted(out, Style::kInvalid, error.word);
      break;
    case Kind::kUnexpectedArgument:
      out.plain("unexpected argument ");
      append_quoted(out, Style::kInvalid, error.word);
      out.plain(" found");
      break;
    case Kind::kMissingRequired:
      out.plain("the following required arguments were not provided:");
      for (const std::string& form : error.missing) out.plain("\n  ").add(Style::kValid, form);
      break;
    case Kind::kMissingValue:
      out.plain("a value is required for ");
      append_quoted(out, Style::kInvalid, error.word);
      out.plain(" but none was supplied");
      break;
    case Kind::kRepeatedOption:
      out.plain("the argument ");
      append_quoted(out, Style::kInvalid, error.word);
      out.plain(" cannot be used multiple times");
      break;
    case Kind::kInvalidUtf8:
      out.plain("invalid UTF-8 was detected in one or more arguments");
      break;
  }
}

// Appends the tip text (without "tip: ") and returns true, or returns false when none.
bool append_tip(StyledText& out, const UsageError& error) {
  if (error.suggestions.empty()) return false;
  // Subcommand suggestions are all listed, comma-separated, in stored order; {"scan", "scans"}
  // gives "some similar subcommands exist: 'scan', 'scans'".
  if (error.kind == UsageError::Kind::kUnrecognizedSubcommand) {
    out.plain(error.suggestions.size() == 1 ? "a similar subcommand exists: "
                                            : "some similar subcommands exist: ");
    for (std::size_t i = 0; i < error.suggestions.size(); ++i) {
      if (i > 0) out.plain(", ");
      append_quoted(out, Style::kValid, error.suggestions[i]);
    }
    return true;
  }
  // Other kinds use only the first suggestion; with suggested_subcommand "scan" and suggestion
  // "--text" the tip reads "'scan --text' exists".
  if (!error.suggested_subcommand.empty()) {
    append_quoted(out, Style::kValid, error.suggested_subcommand + " " + error.suggestions[0]);
    out.plain(" exists");
    return true;
  }
  out.plain("a similar argument exists: ");
  append_quoted(out, Style::kValid, error.suggestions[0]);
  return true;
}

}  // namespace

std::string render_usage_error(const UsageError& error, std::string_view program, bool styled) {
  StyledText out(styled);
  out.add(Style::kError, "error:").plain(" ");
  append_message(out, error);
  out.plain("\n\n");
  // The tip has its own buffer, so the "tip:" line and its trailing blank line appear only when
  // append_tip returns true.
  StyledText tip(styled);
  if (append_tip(tip, error)) {
    out.plain("  ").add(Style::kTip, "tip:").plain(" ").plain(tip.text()).plain("\n\n");
  }
  append_usage_line(out, error.level, program);
  out.plain("\n\nFor more information, try ");
  append_quoted(out, Style::kLiteral, "--help");
  out.plain(".\n");
  return out.take();
}

}  // namespace tolmark::app
