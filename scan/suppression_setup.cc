/*
 * Turns the suppression and project-file options into what a scan needs. It finds and reads the
 * project file, can strip its rule choices under --redact, narrows the rule registry by its custom
 * and disabled rules, adds its excludes and rule sets to the options, builds the Suppressor
 * settings from the fingerprint key and baseline, warns about key files every user can read, and
 * writes the recorded baseline once the scan is over. suppression_settings copies
 * options.rule_sets, so it sees the project's rule sets only when apply_project_options has run
 * first.
 */
#include "scan/suppression_setup.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "base/crypto/key_file.h"
#include "engines/secret_scanner.h"
#include "scan/baseline.h"
#include "scan/escape.h"
#include "scan/platform/files.h"

namespace tolmark::scan {
namespace {

base::Error<SetupError> failed(std::string message) {
  return base::make_error(SetupError::kFailed, std::move(message));
}

// Puts a backslash before each fnmatch metacharacter so a directory name used as an exclude prefix
// matches only itself; "a[1]" becomes "a\[1\]".
std::string fnmatch_escaped(std::string_view text) {
  std::string escaped;
  for (char c : text) {
    if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') escaped.push_back('\\');
    escaped.push_back(c);
  }
  return escaped;
}

// The rule set `set` without the rules named in `disabled`. Samples and judgements are asked
// of the original set by the original rule index.
engines::RuleSet without_rules(engines::RuleSet set, const std::vector<std::string>& disabled) {
  // kept maps each new rule index to its original index; with rules A, B, C and B disabled, kept
  // is {0, 2}, so new rule 1 is original rule 2.
  std::vector<std::size_t> kept;
  std::vector<engines::PatternRule> rules;
  for (std::size_t i = 0; i < set.rules.size(); ++i) {
    if (std::find(disabled.begin(), disabled.end(), set.rules[i].name) != disabled.end()) continue;
    kept.push_back(i);
    rules.push_back(std::move(set.rules[i]));
  }
  set.rules = std::move(rules);
  if (set.sample) {
    // Each wrapper turns the new index back into the original one before calling the original
    // function, so samples, judgements and canonical forms stay with their own rule.
    set.sample = [sample = std::move(set.sample), kept](std::size_t i, std::string_view value) {
      return sample(kept[i], value);
    };
  }
  if (set.judge) {
    set.judge = [judge = std::move(set.judge), kept](std::size_t i, std::string_view value) {
      return judge(kept[i], value);
    };
  }
  if (set.canonical) {
    set.canonical = [canonical = std::move(set.canonical), kept](std::size_t i,
                                                                 std::string_view value) {
      return canonical(kept[i], value);
    };
  }
  // Labels run parallel to the rules and are filtered the same way; an empty list stays empty.
  if (!set.labels.empty()) {
    std::vector<std::string> labels;
    for (std::size_t i : kept) labels.push_back(set.labels[i]);
    set.labels = std::move(labels);
  }
  if (set.match_line) {
    // A set that finds its own matches reports them by original index: drop the disabled
    // rules' matches and renumber the rest.
    // Only the kept rules are known not to match; the others are searched, since their
    // matches still settle overlaps with the kept ones.
    set.match_line = [match_line = std::move(set.match_line), kept](
                         std::string_view line, const engines::RuleMask& may_match,
                         std::vector<engines::RuleMatch>& out) {
      // Only kept rules that the caller ruled out are ruled out here, by their original index.
      engines::RuleMask original;
      for (std::size_t k = 0; k < kept.size(); ++k) {
        if (!may_match.may_match(k)) original.rule_out(kept[k]);
      }
      std::vector<engines::RuleMatch> all;
      match_line(line, original, all);
      for (engines::RuleMatch& m : all) {
        // Matches of disabled rules are dropped only after the search; the rest get their index in
        // the narrowed set.
        const auto at = std::find(kept.begin(), kept.end(), m.rule_index);
        if (at == kept.end()) continue;
        m.rule_index = static_cast<std::size_t>(at - kept.begin());
        out.push_back(m);
      }
    };
  }
  return set;
}

}  // namespace

base::Result<std::optional<LoadedProject>, SetupError> load_project_file(
    const ScanOptions& options, const engines::RuleSetRegistry& registry) {
  // The scan root stays the current directory unless the only path is a directory that is not "-".
  std::string root = ".";
  std::string prefix;
  std::error_code error;
  if (options.paths.size() == 1 && options.paths[0] != "-" &&
      std::filesystem::is_directory(options.paths[0], error)) {
    root = options.paths[0];
    std::string trimmed = root;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    prefix = fnmatch_escaped(trimmed) + (trimmed == "/" ? "" : "/");
  }
  // No project file is read, and this is not an error.
  if (options.suppressions.no_project_file) return std::optional<LoadedProject>();
  std::string path;
  if (options.suppressions.config) {
    path = *options.suppressions.config;
  } else {
    path = (std::filesystem::path(root) / kProjectFileName).string();
    // With root ".", the path is the bare file name rather than one starting with "./".
    if (root == ".") path = std::string(kProjectFileName);
    // symlink_status counts a dangling symlink as present, so it goes on to the reader; a file
    // that is absent means no project. A file named with --config skips this check.
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, error))) {
      return std::optional<LoadedProject>();
    }
  }

  ProjectContext context;
  for (const std::string& name : registry.names()) {
    context.rule_sets.push_back(name);
    // The names alone: building the sets would compile every catalogue the run may not use.
    std::vector<std::string> rules = *registry.rule_names(name);
    for (std::string& rule : rules) context.rule_names.push_back(std::move(rule));
  }
  // Whether the file was named is passed to the reader and kept in the result.
  const bool named = options.suppressions.config.has_value();
  auto project = read_project_file(path, context, named);
  if (!project.ok()) return failed(project.error().message);
  return std::optional<LoadedProject>(
      LoadedProject{std::move(project).value(), prefix, path, named});
}

std::string narrowing_notice(LoadedProject& project, bool redact) {
  // A file named with --config gets no notice; only one found at the scan root is reported.
  if (project.named) return "";
  ProjectFile& file = project.file;
  const auto quoted_list = [](const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
      if (!text.empty()) text += ", ";
      text += "\"";
      append_terminal_text(text, name);
      text += "\"";
    }
    return text;
  };
  // Under --redact, the rules and disabled_rules of a found file are cleared in place, so later
  // steps never apply them; its excludes still apply.
  if (redact) {
    if (!file.rules && file.disabled_rules.empty()) return "";
    file.rules.reset();
    file.disabled_rules.clear();
    return "--redact ignores its rules and disabled_rules (name it with --config to apply them)";
  }
  std::vector<std::string> parts;
  if (!file.exclude.empty()) parts.push_back("excludes " + quoted_list(file.exclude));
  if (!file.disabled_rules.empty()) {
    parts.push_back("disables " + quoted_list(file.disabled_rules));
  }
  if (file.rules) parts.push_back("runs only the rule sets " + quoted_list(*file.rules));
  // For a file with one exclude "build", the notice reads: excludes "build"; --no-project-file
  // ignores it.
  if (parts.empty()) return "";
  std::string text;
  for (const std::string& part : parts) text += part + "; ";
  return text + "--no-project-file ignores it";
}

void apply_project_rules(const ProjectFile& project, engines::RuleSetRegistry& registry) {
  // Each custom set is registered as a factory over a copy of its rules. It reports every match
  // and shows values through redact_secret.
  for (const std::string& set_name : project.custom_rule_sets()) {
    std::vector<engines::PatternRule> rules;
    for (const CustomRule& rule : project.custom_rules) {
      if (rule.rule_set == set_name) rules.push_back(engines::PatternRule{rule.name, rule.pattern});
    }
    registry.add(set_name, [set_name, rules] {
      return engines::RuleSet{
          set_name,
          rules,
          engines::LineReporting::kEveryMatch,
          [](std::size_t, std::string_view value) { return engines::redact_secret(value); },
          {},
          {},
          {},
          {}};
    });
  }
  if (project.disabled_rules.empty()) return;
  // The new factories build from a copy of the registry taken before they replace its entries, so
  // none calls itself. The copy holds the custom sets just added, so disabled names reach them
  // too.
  const engines::RuleSetRegistry original = registry;
  for (const std::string& name : original.names()) {
    registry.add(name, [original, name, disabled = project.disabled_rules] {
      return without_rules(*original.make(name), disabled);
    });
  }
}

void apply_project_options(const LoadedProject& project, ScanOptions& options) {
  for (const std::string& glob : project.file.exclude) {
    const bool rooted = glob.find('/') != std::string::npos;
    options.excludes.push_back(rooted ? project.exclude_prefix + glob : glob);
  }
  // Excludes are always added; the rule sets change only when the command line named none. The
  // project's rules list replaces them, and otherwise its custom sets are appended.
  if (options.rules_given) return;
  if (project.file.rules) {
    options.rule_sets = *project.file.rules;
    return;
  }
  for (const std::string& set : project.file.custom_rule_sets()) options.rule_sets.push_back(set);
}

base::Result<Suppressor::Settings, SetupError> suppression_settings(const ScanOptions& options,
                                                                    const char* key_file_variable) {
  const SuppressionOptions& wanted = options.suppressions;
  Suppressor::Settings settings;
  settings.inline_allows = wanted.inline_allows;
  settings.rule_sets = options.rule_sets;

  std::optional<std::string> key_path = wanted.fingerprint_key_file;
  std::string key_source = "fingerprint key file";
  // --fingerprint-key-file wins over the variable, and an empty variable counts as unset.
  if (!key_path && key_file_variable != nullptr && *key_file_variable != '\0') {
    key_path = key_file_variable;
    key_source = "fingerprint key file (" + std::string(kFingerprintKeyVariable) + ")";
  }
  if (key_path) {
    auto key = base::read_key_file(*key_path, key_source);
    if (!key.ok()) return failed(key.error().message);
    settings.fingerprinter.emplace(std::move(key).value());
  } else {
    // Without a key, the error names the first option present that needs one. If none is present,
    // the settings have no fingerprinter and no baseline.
    const char* needs_key = wanted.baseline            ? "--baseline"
                            : wanted.write_baseline    ? "--write-baseline"
                            : wanted.show_fingerprints ? "--show-fingerprints"
                                                       : nullptr;
    if (needs_key != nullptr) {
      return failed(std::string(needs_key) +
                    " needs a fingerprint key: name its file with --fingerprint-key-file or " +
                    kFingerprintKeyVariable);
    }
    return settings;
  }

  if (wanted.baseline) {
    // The baseline is read against the key's check value.
    auto baseline = read_baseline(*wanted.baseline, settings.fingerprinter->key_check());
    if (!baseline.ok()) return failed(baseline.error().message);
    settings.baseline = std::move(baseline).value();
  }
  settings.record_baseline = wanted.write_baseline.has_value();
  return settings;
}

std::vector<std::string> exposed_key_warnings(const ScanOptions& options,
                                              const char* key_file_variable) {
  std::vector<std::string> paths;
  if (options.suppressions.fingerprint_key_file) {
    paths.push_back(*options.suppressions.fingerprint_key_file);
  } else if (key_file_variable != nullptr && *key_file_variable != '\0') {
    paths.push_back(key_file_variable);
  }
  if (options.token_key_file) paths.push_back(*options.token_key_file);
  std::vector<std::string> warnings;
  for (const std::string& path : paths) {
    platform::FileStatus status;
    // Only an existing regular file that every user can read gives a warning; a failed status
    // gives none.
    if (platform::status(path, true, status) == 0 && status.kind == platform::EntryKind::kFile &&
        status.world_readable) {
      std::string shown;
      append_terminal_text(shown, path);
      warnings.push_back("key file " + shown + " is readable by every user; chmod o-r it");
    }
  }
  return warnings;
}

base::Result<void, SetupError> write_recorded_baseline(const ScanOptions& options,
                                                       const Suppressor& suppressor) {
  // Without --write-baseline nothing is written, and the call succeeds.
  if (!options.suppressions.write_baseline) return {};
  auto written =
      write_baseline(*options.suppressions.write_baseline, suppressor.recorded_baseline());
  if (!written.ok()) return failed(written.error().message);
  return {};
}

}  // namespace tolmark::scan
