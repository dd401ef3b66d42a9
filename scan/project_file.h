// The project file: per-project settings of tolmark-scan, read from ".tolmark.toml" at the
// scan root or from the file named by --config. TOML:
//
//   exclude = ["vendor", "*.min.js", "build/*"]    # more --exclude globs
//   rules = ["pii", "secrets", "acme"]              # the rule sets to run
//   disabled_rules = ["Customer Personal Email"]    # rules left out, by name
//
//   [[custom_rules]]
//   name = "Acme API Key"
//   rule_set = "acme"
//   pattern = "acme_[0-9a-f]{32}"
//
// Every key is known or an error (with the most similar known key suggested), as is every
// rule-set name in `rules` and every rule name in `disabled_rules`: a typo in a file meant to
// narrow or widen a scan must not pass unnoticed. Custom rules are compiled by the pattern
// engine with its limits; a pattern that does not compile is an error naming the rule and the
// byte offset in the pattern. A custom rule's rule set is a new name (lower-case letters,
// digits, "_" and "-", not a built-in set); one rule set may hold several custom rules. A
// pattern that can match the empty text is refused (it would report every line).
//
// Every error message starts with "FILE:LINE: " (the line of the offending key or value).
//
// Thread-safety: plain values and free functions; a ProjectFile may be shared once read.
// Tested by tests/scan/project_file_test.cc; parse_project_file is fuzzed by
// tests/scan/fuzz/project_file_fuzzer.cc.
#ifndef TOLMARK_SCAN_PROJECT_FILE_H_
#define TOLMARK_SCAN_PROJECT_FILE_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "regex/regex.h"

namespace tolmark::scan {

inline constexpr std::string_view kProjectFileName = ".tolmark.toml";
inline constexpr std::size_t kMaxProjectFileBytes = 1024 * 1024;

enum class ProjectFileError {
  kMissing,     // --config names no file
  kUnreadable,  // cannot be opened or read, not a regular file, or too large
  kInvalid,     // not TOML, or not a valid project file
};

// What the project file may refer to besides its own custom rules.
struct ProjectContext {
  std::vector<std::string> rule_sets;   // built-in rule-set names
  std::vector<std::string> rule_names;  // the rule names of those sets
};

struct CustomRule {
  std::string name;
  std::string rule_set;
  regex::Regex pattern;
};

struct ProjectFile {
  std::vector<std::string> exclude;
  std::optional<std::vector<std::string>> rules;  // unset: the command line's or the default
  std::vector<std::string> disabled_rules;
  std::vector<CustomRule> custom_rules;  // in file order

  // The rule sets the custom rules form, in order of first appearance.
  std::vector<std::string> custom_rule_sets() const;
};

// `path` names the file in messages.
base::Result<ProjectFile, ProjectFileError> parse_project_file(std::string_view text,
                                                               std::string_view path,
                                                               const ProjectContext& context);

// `named`: the user named the file (--config), so a device or FIFO is read too (--config
// /dev/null: no settings); a file found in a scanned tree must be a regular file.
base::Result<ProjectFile, ProjectFileError> read_project_file(const std::string& path,
                                                              const ProjectContext& context,
                                                              bool named = false);

}  // namespace tolmark::scan

#endif  // TOLMARK_SCAN_PROJECT_FILE_H_
