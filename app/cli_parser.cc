#include "app/cli_parser.h"

#include <optional>
#include <utility>
#include <vector>

#include "app/help_text.h"
#include "base/utf8.h"
#include "console/suggestions.h"

namespace tolmark::app {
namespace {

enum class WordKind {
  kEscape,  // "--": every later word is a plain word
  kLong,    // "--name" or "--name=value"
  kShort,   // "-x..." (a lone "-" is a plain word)
  kPlain,
};

WordKind kind_of(std::string_view word) {
  if (word == "--") return WordKind::kEscape;
  if (word.starts_with("--")) return WordKind::kLong;
  if (word.size() > 1 && word[0] == '-') return WordKind::kShort;
  return WordKind::kPlain;
}

// "--name=value" -> {"name", "value"}; "--name" -> {"name", nullopt}.
std::pair<std::string_view, std::optional<std::string_view>> split_long(std::string_view word) {
  std::string_view body = word.substr(2);
  const std::size_t equals = body.find('=');
  if (equals == std::string_view::npos) return {body, std::nullopt};
  return {body.substr(0, equals), body.substr(equals + 1)};
}

// The first character of a short-option word (valid UTF-8, two bytes or more), after its
// hyphen.
std::string_view short_name(std::string_view word) {
  std::string_view rest = word.substr(1);
  return rest.substr(0, base::decode_utf8_char(rest).length);
}

UsageError error_at(UsageError::Kind kind, const Level& level, std::string word = {}) {
  UsageError error;
  error.kind = kind;
  error.level = level;
  error.word = std::move(word);
  return error;
}

std::vector<std::string_view> long_flags_of(const Level& level) {
  std::vector<std::string_view> flags;
  if (level.kind == Level::Kind::kSubcommand && level.subcommand->option) {
    flags.push_back(level.subcommand->option->long_flag);
  }
  flags.push_back(kHelpFlagLong);
  return flags;
}

class Parser {
 public:
  explicit Parser(std::span<const std::string> words) : words_(words) {}

  ParsedLine parse_top_level();

 private:
  ParsedLine parse_subcommand(const Command& subcommand_entry, std::size_t start);
  ParsedLine parse_help_subcommand(std::size_t start);
  UsageError unknown_long_option(const Level& level, std::string_view word, std::size_t index);

  std::span<const std::string> words_;  // the command line without the program name
};

ParsedLine Parser::parse_top_level() {
  const Level level = Level::top();
  for (std::size_t i = 0; i < words_.size(); ++i) {
    const std::string& word = words_[i];
    if (!base::is_valid_utf8(word)) return error_at(UsageError::Kind::kInvalidUtf8, level);
    switch (kind_of(word)) {
      case WordKind::kEscape:
        // No word after "--" can name a subcommand, and the top level takes no plain words.
        if (i + 1 == words_.size()) return Cli{};
        if (!base::is_valid_utf8(words_[i + 1]))
          return error_at(UsageError::Kind::kInvalidUtf8, level);
        return error_at(UsageError::Kind::kUnexpectedArgument, level, words_[i + 1]);
      case WordKind::kLong: {
        const auto [name, value] = split_long(word);
        if (name == kHelpFlagLong && !value) return HelpRequest{level};
        return unknown_long_option(level, word, i);
      }
      case WordKind::kShort: {
        const std::string_view name = short_name(word);
        if (name == kHelpFlagShort) return HelpRequest{level};
        return error_at(UsageError::Kind::kUnexpectedArgument, level, "-" + std::string(name));
      }
      case WordKind::kPlain: {
        if (word == kHelpSubcommandName) return parse_help_subcommand(i + 1);
        if (const Command* subcommand_entry = find_subcommand(word)) {
          return parse_subcommand(*subcommand_entry, i + 1);
        }
        UsageError error = error_at(UsageError::Kind::kUnrecognizedSubcommand, level, word);
        error.suggestions = console::similar_names(word, subcommand_words());
        return error;
      }
    }
  }
  return Cli{};
}

ParsedLine Parser::parse_subcommand(const Command& subcommand_entry, std::size_t start) {
  const Level level = Level::of(subcommand_entry);
  const std::optional<OptionSpec>& option = subcommand_entry.option;
  std::string value;            // the option's value once given
  bool option_seen = false;     // the option word was read
  bool awaiting_value = false;  // the option was read without a value so far
  bool plain_words_only = false;

  auto repeated = [&] {
    return error_at(UsageError::Kind::kRepeatedOption, level, option_long_form(*option));
  };

  for (std::size_t i = start; i < words_.size(); ++i) {
    const std::string& word = words_[i];
    if (!base::is_valid_utf8(word)) return error_at(UsageError::Kind::kInvalidUtf8, level);
    const WordKind kind = plain_words_only ? WordKind::kPlain : kind_of(word);
    switch (kind) {
      case WordKind::kEscape:
        plain_words_only = true;
        break;
      case WordKind::kPlain:
        if (!awaiting_value) {
          return error_at(UsageError::Kind::kUnexpectedArgument, level, std::string(word));
        }
        value = word;
        awaiting_value = false;
        break;
      case WordKind::kLong: {
        const auto [name, attached] = split_long(word);
        if (name == kHelpFlagLong && !attached) return HelpRequest{level};
        if (!option || name != option->long_flag) return unknown_long_option(level, word, i);
        if (option_seen) return repeated();
        option_seen = true;
        if (attached) {
          value = *attached;
        } else {
          awaiting_value = true;
        }
        break;
      }
      case WordKind::kShort: {
        const std::string_view name = short_name(word);
        if (name == kHelpFlagShort) return HelpRequest{level};
        if (!option || name != std::string_view(&option->short_flag, 1)) {
          return error_at(UsageError::Kind::kUnexpectedArgument, level, "-" + std::string(name));
        }
        if (option_seen) return repeated();
        option_seen = true;
        std::string_view attached = std::string_view(word).substr(2);
        if (attached.starts_with('=')) {
          value = attached.substr(1);
        } else if (!attached.empty()) {
          value = attached;
        } else {
          awaiting_value = true;
        }
        break;
      }
    }
  }
  if (awaiting_value) {
    return error_at(UsageError::Kind::kMissingValue, level, option_long_form(*option));
  }
  if (option && !option_seen) {
    UsageError error = error_at(UsageError::Kind::kMissingRequired, level);
    error.missing.push_back(option_long_form(*option));
    return error;
  }
  return Cli{&subcommand_entry, std::move(value)};
}

ParsedLine Parser::parse_help_subcommand(std::size_t start) {
  // Each word names a subcommand of the level reached so far; only the top level has any.
  Level level = Level::top();
  for (std::size_t i = start; i < words_.size(); ++i) {
    const std::string& word = words_[i];
    if (!base::is_valid_utf8(word)) return error_at(UsageError::Kind::kInvalidUtf8, level);
    if (level.kind == Level::Kind::kTop) {
      if (word == kHelpSubcommandName) {
        level = Level::help_subcommand();
        continue;
      }
      if (const Command* subcommand_entry = find_subcommand(word)) {
        level = Level::of(*subcommand_entry);
        continue;
      }
    }
    UsageError error = error_at(UsageError::Kind::kUnrecognizedSubcommand, level, word);
    if (level.kind == Level::Kind::kTop)
      error.suggestions = console::similar_names(word, subcommand_words());
    return error;
  }
  return HelpRequest{level};
}

UsageError Parser::unknown_long_option(const Level& level, std::string_view word,
                                       std::size_t index) {
  const std::string_view name = split_long(word).first;
  const std::vector<std::string_view> flags = long_flags_of(level);
  for (std::string_view flag : flags) {
    // A defined flag with a value it does not take: name the whole word, suggest nothing.
    if (flag == name)
      return error_at(UsageError::Kind::kUnexpectedArgument, level, std::string(word));
  }
  UsageError error =
      error_at(UsageError::Kind::kUnexpectedArgument, level, "--" + std::string(name));
  std::vector<std::string> similar = console::similar_names(name, flags);
  if (!similar.empty()) {
    error.suggestions.push_back("--" + similar.back());
    return error;
  }
  if (level.kind != Level::Kind::kTop) return error;
  // The option may belong to a subcommand named later on the line; the first such one wins.
  for (std::size_t i = index + 1; i < words_.size(); ++i) {
    if (!base::is_valid_utf8(words_[i])) continue;
    const Command* subcommand_entry = find_subcommand(words_[i]);
    if (subcommand_entry == nullptr) continue;
    similar = console::similar_names(name, long_flags_of(Level::of(*subcommand_entry)));
    if (similar.empty()) continue;
    error.suggestions.push_back("--" + similar.back());
    error.suggested_subcommand = std::string(subcommand_entry->name);
    return error;
  }
  return error;
}

}  // namespace

ParsedLine parse_words(std::span<const std::string> words) {
  return Parser(words).parse_top_level();
}

ParseOutcome parse_command_line(std::span<const std::string> words, const ParseSettings& settings) {
  ParsedLine line = parse_words(words);
  if (Cli* cli = std::get_if<Cli>(&line)) return std::move(*cli);
  if (const HelpRequest* help = std::get_if<HelpRequest>(&line)) {
    return ParseExit{OutputStream::kStdout,
                     render_help(help->level, settings.program, settings.style_stdout),
                     kHelpStatus};
  }
  return ParseExit{
      OutputStream::kStderr,
      render_usage_error(std::get<UsageError>(line), settings.program, settings.style_stderr),
      kUsageErrorStatus};
}

}  // namespace tolmark::app
