// The option table and the parser that reads it. Errors are worded like brisvane-tolmark's
// and rendered in the same layout; anything the user typed is shown through the terminal
// escape, so a hostile argument cannot reach the terminal raw.
#include "scan/cli/command_line.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "base/utf8.h"
#include "console/jaro.h"
#include "console/text_style.h"
#include "scan/cli/database_options.h"
#include "scan/cli/pipe_rows.h"
#include "scan/cli/suppression_rows.h"
#include "scan/escape.h"
#include "scan/pipe_mode.h"

namespace tolmark::scan::cli {
namespace {

using console::Style;
using console::StyledText;

constexpr std::size_t kMaxThreads = 1024;
constexpr double kSimilarityThreshold = 0.7;

std::string join(const std::vector<std::string>& items, std::string_view separator) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text.append(separator);
    text.append(items[i]);
  }
  return text;
}

std::string shown(std::string_view word) {
  std::string text;
  append_terminal_text(text, word);
  return text;
}

// `accept_any`: a first reading of the command line, made before a project file has named its
// custom rule sets.
std::optional<std::string> apply_rules(ScanOptions& options, std::string_view value,
                                       const std::vector<std::string>& known, bool accept_any) {
  std::vector<std::string> chosen;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = value.find(',', start);
    const std::string_view name =
        value.substr(start, comma == std::string_view::npos ? value.npos : comma - start);
    if (name.empty()) return "a rule set name is empty; expected one of " + join(known, ", ");
    if (!accept_any && std::find(known.begin(), known.end(), name) == known.end()) {
      return "unknown rule set '" + shown(name) + "'; expected one of " + join(known, ", ");
    }
    if (std::find(chosen.begin(), chosen.end(), name) == chosen.end()) {
      chosen.emplace_back(name);
    }
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  options.rule_sets = std::move(chosen);
  options.rules_given = true;
  return std::nullopt;
}

std::optional<std::string> apply_format(ScanOptions& options, std::string_view value) {
  static constexpr std::pair<std::string_view, OutputFormat> kFormats[] = {
      {"text", OutputFormat::kText}, {"json", OutputFormat::kJson}, {"sarif", OutputFormat::kSarif},
      {"csv", OutputFormat::kCsv},   {"html", OutputFormat::kHtml}, {"xlsx", OutputFormat::kXlsx},
  };
  for (const auto& [name, format] : kFormats) {
    if (name == value) {
      options.format = format;
      return std::nullopt;
    }
  }
  return "expected one of text, json, sarif, csv, html, xlsx";
}

std::optional<std::uint64_t> parse_count(std::string_view text) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<std::string> apply_threads(ScanOptions& options, std::string_view value) {
  const auto count = parse_count(value);
  if (!count || *count == 0 || *count > kMaxThreads) {
    return "expected a whole number from 1 to " + std::to_string(kMaxThreads);
  }
  options.threads = static_cast<std::size_t>(*count);
  return std::nullopt;
}

// A size of at least `minimum` bytes, for the buffer knobs.
std::optional<std::string> apply_buffer_size(std::size_t& field, std::string_view value,
                                             std::size_t minimum) {
  const auto size = parse_size(value);
  if (!size || *size < minimum || *size > (std::uint64_t{1} << 30)) {
    return "expected a size from " + std::to_string(minimum) + " bytes to 1G";
  }
  field = static_cast<std::size_t>(*size);
  return std::nullopt;
}

const OptionRow* find_long(const std::vector<OptionRow>& table, std::string_view name) {
  for (const OptionRow& row : table) {
    if (row.long_name == name) return &row;
  }
  return nullptr;
}

const OptionRow* find_short(const std::vector<OptionRow>& table, char name) {
  for (const OptionRow& row : table) {
    if (row.short_name != 0 && row.short_name == name) return &row;
  }
  return nullptr;
}

// "--rules <LIST>" or "--follow".
std::string option_form(const OptionRow& row) {
  std::string form = "--" + row.long_name;
  if (!row.value_name.empty()) form += " <" + row.value_name + ">";
  return form;
}

class Renderer {
 public:
  explicit Renderer(const ParseContext& context) : context_(context) {}

  std::string usage_line(bool styled) const {
    StyledText out(styled);
    out.add(Style::kHeader, "Usage:")
        .plain(" ")
        .add(Style::kLiteral, context_.program)
        .plain(" ")
        .add(Style::kPlaceholder, "[OPTIONS] [PATH]...");
    return out.take();
  }

  ParseExit error(std::string_view message_plain, std::string_view invalid,
                  std::string_view message_rest, std::string_view tip = {}) const {
    const bool styled = context_.style_stderr;
    StyledText out(styled);
    out.add(Style::kError, "error:").plain(" ").plain(message_plain);
    if (!invalid.empty()) out.plain("'").add(Style::kInvalid, shown(invalid)).plain("'");
    out.plain(message_rest).plain("\n\n");
    if (!tip.empty()) out.plain("  ").add(Style::kTip, "tip:").plain(" ").plain(tip).plain("\n\n");
    out.plain(usage_line(styled)).plain("\n\nFor more information, try '");
    out.add(Style::kLiteral, "--help").plain("'.\n");
    return ParseExit{out.take(), false, 2};
  }

  ParseExit help(const std::vector<OptionRow>& table) const {
    const bool styled = context_.style_stdout;
    StyledText out(styled);
    out.plain(
           "Scan files, directory trees and streams for personal data, leaked secrets and SQL "
           "injection\n\n")
        .plain(usage_line(styled))
        .plain("\n\n")
        .add(Style::kHeader, "Arguments:")
        .plain("\n  ")
        .add(Style::kPlaceholder, "[PATH]...")
        .plain(
            "  Files and directories to scan; '-' reads standard input (the default when "
            "input is piped)\n\n")
        .add(Style::kHeader, "Options:")
        .plain("\n");
    struct Line {
      std::string short_part, long_part, help;
    };
    std::vector<Line> lines;
    for (const OptionRow& row : table) {
      if (row.hidden) continue;
      lines.push_back(
          Line{row.short_name != 0 ? std::string("-") + row.short_name + ", " : std::string("    "),
               option_form(row), row.help});
    }
    std::size_t width = 0;
    for (const Line& line : lines) width = std::max(width, line.long_part.size());
    for (const Line& line : lines) {
      out.plain("  ");
      if (line.short_part[0] == '-') {
        out.add(Style::kLiteral, line.short_part.substr(0, 2)).plain(", ");
      } else {
        out.plain(line.short_part);
      }
      const std::size_t space = line.long_part.find(' ');
      out.add(Style::kLiteral, line.long_part.substr(0, space));
      if (space != std::string::npos) {
        out.plain(" ").add(Style::kPlaceholder, line.long_part.substr(space + 1));
      }
      out.plain(std::string(width - line.long_part.size() + 2, ' ')).plain(line.help).plain("\n");
    }
    return ParseExit{out.take(), true, 0};
  }

 private:
  const ParseContext& context_;
};

// The most similar defined long option above the threshold, as "--name".
std::string similar_option(const std::vector<OptionRow>& table, std::string_view word) {
  if (!base::is_valid_utf8(word)) return {};
  std::string best;
  double best_score = kSimilarityThreshold;
  for (const OptionRow& row : table) {
    if (row.hidden) continue;
    const double score = console::jaro_similarity(word, "--" + row.long_name);
    if (score > best_score) {
      best_score = score;
      best = "--" + row.long_name;
    }
  }
  return best;
}

}  // namespace

std::optional<std::uint64_t> parse_size(std::string_view text) {
  std::uint64_t multiplier = 1;
  if (!text.empty()) {
    switch (text.back()) {
      case 'k':
      case 'K':
        multiplier = std::uint64_t{1} << 10;
        break;
      case 'm':
      case 'M':
        multiplier = std::uint64_t{1} << 20;
        break;
      case 'g':
      case 'G':
        multiplier = std::uint64_t{1} << 30;
        break;
      default:
        break;
    }
    if (multiplier != 1) text.remove_suffix(1);
  }
  const auto count = parse_count(text);
  if (!count || *count > std::numeric_limits<std::uint64_t>::max() / multiplier) {
    return std::nullopt;
  }
  return *count * multiplier;
}

namespace {

// What --git, --git-range and --staged cannot be used with.
std::optional<std::string> history_conflict(const ScanOptions& options) {
  if (options.git_range && !options.git) return "--git-range only applies with --git";
  if (!options.git && !options.staged) return std::nullopt;
#if !TOLMARK_HAVE_HISTORY
  return std::string(options.git ? "--git" : "--staged") +
         " is not available in this build (no git support on Windows)";
#else
  if (options.git && options.staged) return "--git and --staged cannot be used together";
  if (!options.databases.empty()) {
    return std::string(options.git ? "--git" : "--staged") + " cannot be used with --db";
  }
  if (options.pipe != PipeMode::kOff || options.redact) {
    return std::string(options.git ? "--git" : "--staged") +
           " cannot be used with --pipe, --pipe-plain or --redact";
  }
  if (options.staged && options.paths.size() > 1) {
    return "--staged takes at most one PATH, the repository";
  }
  if (std::find(options.paths.begin(), options.paths.end(), "-") != options.paths.end()) {
    return "a repository cannot be read from standard input";
  }
  return std::nullopt;
#endif
}

}  // namespace

std::vector<OptionRow> option_table(const ParseContext& context) {
  const std::vector<std::string> known = context.rule_set_names;
  std::vector<OptionRow> table = {
      {"rules", 0, "LIST",
       "Rule sets to apply, comma-separated: " + join(known, ", ") +
           " [default: identifiers,secrets]",
       false, false,
       [known, any = context.accept_any_rule_set](ScanOptions& o, std::string_view v) {
         return apply_rules(o, v, known, any);
       }},
      {"format", 0, "FORMAT", "Output format: text, json, sarif, csv, html or xlsx [default: text]",
       false, false, apply_format},
      {"threads", 'j', "N", "Files scanned in parallel [default: logical processors]", false, false,
       apply_threads},
      {"follow", 0, "", "Follow symbolic links met while walking (loops are detected)", false,
       false,
       [](ScanOptions& o, std::string_view) -> std::optional<std::string> {
         o.follow = true;
         return std::nullopt;
       }},
      {"exclude", 0, "GLOB",
       "Skip files and directories that match; a GLOB without '/' matches names (repeatable)", true,
       false,
       [](ScanOptions& o, std::string_view v) -> std::optional<std::string> {
         if (v.empty()) return "the pattern is empty";
         o.excludes.emplace_back(v);
         return std::nullopt;
       }},
      {"max-filesize", 0, "SIZE", "Skip files larger than SIZE bytes (suffix K, M or G)", false,
       false,
       [](ScanOptions& o, std::string_view v) -> std::optional<std::string> {
         const auto size = parse_size(v);
         if (!size) return "expected a number of bytes, optionally followed by K, M or G";
         o.max_filesize = *size;
         return std::nullopt;
       }},
      {"quiet", 'q', "", "No progress line, summary or notes on standard error", false, false,
       [](ScanOptions& o, std::string_view) -> std::optional<std::string> {
         o.quiet = true;
         return std::nullopt;
       }},
      {"no-archives", 0, "", "Read archives and compressed files as binary files (skipped)", false,
       false,
       [](ScanOptions& o, std::string_view) -> std::optional<std::string> {
         o.no_archives = true;
         return std::nullopt;
       }},
      {"max-archive-depth", 0, "N", "Open archives nested up to N deep [default: 4]", false, false,
       [](ScanOptions& o, std::string_view v) -> std::optional<std::string> {
         const auto depth = parse_count(v);
         if (!depth || *depth == 0 || *depth > 64) return "expected a whole number from 1 to 64";
         o.max_archive_depth = static_cast<std::size_t>(*depth);
         return std::nullopt;
       }},
      {"max-archive-bytes", 0, "SIZE",
       "Stop an archive that expands to more than SIZE bytes (suffix K, M or G) [default: 1G]",
       false, false,
       [](ScanOptions& o, std::string_view v) -> std::optional<std::string> {
         const auto size = parse_size(v);
         if (!size || *size == 0)
           return "expected a number of bytes, optionally followed by K, M or G";
         o.max_archive_bytes = *size;
         return std::nullopt;
       }},
      {"git", 0, "", "Scan the history of the git repositories named (all refs by default)", false,
       false,
       [](ScanOptions& o, std::string_view) -> std::optional<std::string> {
         o.git = true;
         return std::nullopt;
       }},
      {"git-range", 0, "RANGE", "With --git, only the commits of RANGE (e.g. main..HEAD)", false,
       false,
       [](ScanOptions& o, std::string_view v) -> std::optional<std::string> {
         if (v.empty() || v.front() == '-') return "expected a revision range such as A..B";
         o.git_range = std::string(v);
         return std::nullopt;
       }},
      {"staged", 0, "", "Scan the lines staged for the next commit (a pre-commit hook)", false,
       false,
       [](ScanOptions& o, std::string_view) -> std::optional<std::string> {
         o.staged = true;
         return std::nullopt;
       }},
      pipe_option_rows()[0],
      pipe_option_rows()[1],
      {"show-rejected", 0, "", "Also report identifiers whose check failed (confidence: rejected)",
       false, false,
       [](ScanOptions& o, std::string_view) -> std::optional<std::string> {
         o.show_rejected = true;
         return std::nullopt;
       }},
      {"show-placeholders", 0, "",
       "Also report secrets that read like documentation examples (confidence: placeholder)", false,
       false,
       [](ScanOptions& o, std::string_view) -> std::optional<std::string> {
         o.show_placeholders = true;
         return std::nullopt;
       }},
      {"min-confidence", 0, "LEVEL",
       "Report only findings this sure: low, pattern or validated [default: low]", false, false,
       [](ScanOptions& o, std::string_view v) -> std::optional<std::string> {
         if (v != "low" && v != "pattern" && v != "validated")
           return "expected low, pattern or validated";
         o.validated_only = v == "validated";
         o.low_hidden = v != "low";
         return std::nullopt;
       }},
      {"redact", 0, "",
       "Copy the one PATH (or standard input) to standard output with every finding replaced",
       false, false,
       [](ScanOptions& o, std::string_view) -> std::
                                                optional<std::string> {
                                                  o.redact = true;
                                                  return std::nullopt;
                                                }},
      {"redact-style", 0, "STYLE",
       "How --redact replaces a value: last4, label or token [default: last4]", false, false,
       [](ScanOptions& o, std::string_view v) -> std::optional<std::string> {
         for (const auto& [name, style] : engines::kRedactionStyles) {
           if (name == v) {
             o.redact_style = style;
             return std::nullopt;
           }
         }
         return "expected one of last4, label, token";
       }},
      {"token-key-file", 0, "FILE",
       "Secret key for --redact-style token (at least 32 bytes; never built in)", false, false,
       [](ScanOptions& o, std::string_view v) -> std::optional<std::string> {
         if (v.empty()) return "the file name is empty";
         o.token_key_file = std::string(v);
         return std::nullopt;
       }},
      {"inventory", 0, "FILE",
       "Create or update the inventory FILE (CSV), keeping what people wrote in it", false, false,
       [](ScanOptions& o, std::string_view v) -> std::optional<std::string> {
         if (v.empty()) return "the file name is empty";
         o.inventory = std::string(v);
         return std::nullopt;
       }},
      {"testing-only-read-size", 0, "SIZE", "", false, true,
       [](ScanOptions& o, std::string_view v) { return apply_buffer_size(o.read_size, v, 1); }},
      {"testing-only-max-line", 0, "SIZE", "", false, true,
       [](ScanOptions& o, std::string_view v) { return apply_buffer_size(o.max_line, v, 16); }},
  };
  for (OptionRow& row : suppression_option_rows()) table.push_back(std::move(row));
  for (OptionRow& row : database_option_rows()) table.push_back(std::move(row));
  table.push_back({"help", 'h', "", "Print help", false, false, nullptr});
  table.push_back({"version", 'V', "", "Print version", false, false, nullptr});
  return table;
}

ParseOutcome parse_command_line(const std::vector<std::string>& words,
                                const ParseContext& context) {
  const std::vector<OptionRow> table = option_table(context);
  const Renderer render(context);
  ScanOptions options;
  std::vector<const OptionRow*> seen;
  bool options_ended = false;

  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (options_ended || word == "-" || word.empty() || word[0] != '-') {
      options.paths.push_back(word);
      continue;
    }
    if (word == "--") {
      options_ended = true;
      continue;
    }
    const OptionRow* row = nullptr;
    std::optional<std::string> attached;
    if (word[1] == '-') {
      const std::size_t equals = word.find('=');
      row = find_long(table, std::string_view(word).substr(2, equals - 2));
      if (equals != std::string::npos) attached = word.substr(equals + 1);
    } else {
      row = find_short(table, word[1]);
      if (word.size() > 2) attached = word.substr(word[2] == '=' ? 3 : 2);
    }
    if (row == nullptr) {
      const std::string name = word.substr(0, word.find('='));
      const std::string suggestion = similar_option(table, name);
      const std::string tip =
          suggestion.empty() ? std::string() : "a similar argument exists: '" + suggestion + "'";
      return render.error("unexpected argument ", word, " found", tip);
    }
    if (row->long_name == "help") return render.help(table);
    if (row->long_name == "version") {
      return ParseExit{std::string(context.program) + " " + std::string(kProgramVersion) + "\n",
                       true, 0};
    }
    if (!row->repeatable && std::find(seen.begin(), seen.end(), row) != seen.end()) {
      return render.error("the argument ", option_form(*row), " cannot be used multiple times");
    }
    seen.push_back(row);
    std::string value;
    if (row->value_name.empty()) {
      if (attached) {
        return render.error("unexpected value ", *attached,
                            " for '" + option_form(*row) + "' found");
      }
    } else if (attached) {
      value = *attached;
    } else if (i + 1 < words.size() && (words[i + 1].empty() || words[i + 1][0] != '-')) {
      value = words[++i];
    } else {
      return render.error("a value is required for ", option_form(*row), " but none was supplied");
    }
    if (const auto problem = row->apply(options, value)) {
      return render.error("invalid value ", value, " for '" + option_form(*row) + "': " + *problem);
    }
  }
  std::vector<std::string> given;
  for (const OptionRow* row : seen) given.push_back(row->long_name);
  if (const std::optional<std::string> conflict = pipe_conflict(options, given)) {
    const std::string pipe = options.pipe == PipeMode::kPlainLines ? "--pipe-plain" : "--pipe";
    const OptionRow* row = find_long(table, *conflict);
    return render.error("the argument ", row == nullptr ? pipe : option_form(*row),
                        row == nullptr ? " cannot be used with a PATH; it reads standard input"
                                       : " cannot be used with '" + pipe + "'");
  }
  if (options.suppressions.no_project_file && options.suppressions.config) {
    return render.error("the argument ", "--no-project-file",
                        " cannot be used with '--config <FILE>'");
  }
  if (const std::optional<std::string> conflict = database_conflict(options, given)) {
    return render.error(*conflict, "", "");
  }
  if (options.redact && options.pipe != PipeMode::kOff) {
    return render.error("--redact cannot be used with --pipe or --pipe-plain", "", "");
  }
  if (options.redact) {
    // --redact copies one input and prints no findings: an option it would ignore is refused,
    // so that no one waits for a report or a baseline that never comes.
    for (const OptionRow* row : seen) {
      static constexpr std::string_view kIgnored[] = {
          "format",   "threads",           "follow",         "exclude",         "max-filesize",
          "baseline", "show-fingerprints", "write-baseline", "no-inline-allows"};
      if (std::find(std::begin(kIgnored), std::end(kIgnored), row->long_name) !=
          std::end(kIgnored)) {
        return render.error("the argument ", option_form(*row), " cannot be used with '--redact'");
      }
    }
    if (options.paths.size() > 1) {
      return render.error("--redact takes a single PATH ('-' for standard input)", "", "",
                          "redact one file at a time");
    }
    if (options.redact_style == engines::RedactionStyle::kToken && !options.token_key_file) {
      return render.error("--redact-style token needs a key: pass --token-key-file <FILE>", "", "");
    }
  } else if (options.redact_style != engines::RedactionStyle::kLast4 || options.token_key_file) {
    return render.error("--redact-style and --token-key-file only apply with --redact", "", "");
  }
  if (const auto problem = history_conflict(options)) return render.error(*problem, "", "");
  if (options.paths.empty() && options.databases.empty() && context.stdin_is_terminal &&
      options.pipe == PipeMode::kOff && !options.git && !options.staged) {
    return render.error("no PATH given and standard input is a terminal", "", "",
                        "name files or directories to scan, or pipe text in");
  }
  return options;
}

}  // namespace tolmark::scan::cli
