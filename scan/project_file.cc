// TOML is parsed by toml++, which keeps the source line of every key and value; the checks
// below walk the parsed table and name the line of whatever they refuse. toml++ throws
// toml::parse_error on text that is not TOML; that exception is caught here and never leaves
// this file.
#include "scan/project_file.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "app/suggestions.h"

namespace tolmark::scan {
namespace {

using Error = base::Error<ProjectFileError>;

constexpr std::string_view kTopKeys[] = {"exclude", "rules", "disabled_rules", "custom_rules"};
constexpr std::string_view kCustomRuleKeys[] = {"name", "rule_set", "pattern"};

// Texts probed for an empty match: a pattern that matches the empty text somewhere matches it
// in one of these (at the start, inside or after a word).
constexpr std::string_view kEmptyMatchProbes[] = {"", "a", "a a", "0", "-", "\xc3\xa9"};

class Checker {
 public:
  Checker(std::string_view path, const ProjectContext& context) : path_(path), context_(context) {}

  Error error_at(const toml::source_region& where, std::string_view message) const {
    return base::make_error(
        ProjectFileError::kInvalid,
        std::string(path_) + ":" + std::to_string(where.begin.line) + ": " + std::string(message));
  }

  static std::string suggestion(std::string_view typed,
                                const std::vector<std::string_view>& candidates) {
    const std::vector<std::string> similar = app::similar_names(typed, candidates);
    if (similar.empty()) return "";
    return "; did you mean \"" + similar.back() + "\"?";
  }

  std::optional<Error> check_keys(const toml::table& table,
                                  std::span<const std::string_view> known) const {
    for (const auto& [key, value] : table) {
      if (std::find(known.begin(), known.end(), key.str()) != known.end()) continue;
      const std::vector<std::string_view> candidates(known.begin(), known.end());
      return error_at(key.source(), "unknown key \"" + std::string(key.str()) + "\"" +
                                        suggestion(key.str(), candidates));
    }
    return std::nullopt;
  }

  // A value that must be an array of strings, e.g. `exclude`.
  std::optional<Error> strings(const toml::table& table, std::string_view key,
                               std::vector<std::string>* out,
                               std::vector<toml::source_region>* lines = nullptr) const {
    const toml::node* node = table.get(key);
    if (node == nullptr) return std::nullopt;
    const toml::array* array = node->as_array();
    if (array == nullptr) {
      return error_at(node->source(), "\"" + std::string(key) + "\" must be an array of strings");
    }
    for (const toml::node& item : *array) {
      const auto* text = item.as_string();
      if (text == nullptr) {
        return error_at(item.source(), "\"" + std::string(key) + "\" must be an array of strings");
      }
      out->push_back(text->get());
      if (lines != nullptr) lines->push_back(item.source());
    }
    return std::nullopt;
  }

  std::optional<Error> custom_rule(const toml::node& node, ProjectFile* file) const {
    const toml::table* table = node.as_table();
    if (table == nullptr) return error_at(node.source(), "a custom rule must be a table");
    if (auto fault = check_keys(*table, kCustomRuleKeys)) return fault;
    std::string fields[3];
    for (std::size_t i = 0; i < 3; ++i) {
      const toml::node* field = table->get(kCustomRuleKeys[i]);
      const std::string key(kCustomRuleKeys[i]);
      if (field == nullptr) return error_at(table->source(), "custom rule without \"" + key + "\"");
      if (!field->is_string()) return error_at(field->source(), "\"" + key + "\" must be a string");
      fields[i] = field->as_string()->get();
      if (fields[i].empty()) return error_at(field->source(), "\"" + key + "\" is empty");
    }
    auto& [name, rule_set, pattern_text] = fields;
    const std::string rule = "custom rule \"" + name + "\": ";
    const toml::source_region& set_line = table->get("rule_set")->source();
    const bool set_name_ok = std::all_of(rule_set.begin(), rule_set.end(), [](char c) {
      return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
    if (!set_name_ok) {
      return error_at(
          set_line, rule + "rule set \"" + rule_set + "\" may hold only a-z, 0-9, \"_\" and \"-\"");
    }
    if (std::find(context_.rule_sets.begin(), context_.rule_sets.end(), rule_set) !=
        context_.rule_sets.end()) {
      return error_at(set_line, rule + "rule set \"" + rule_set +
                                    "\" is built in; custom rules need a rule set of their own");
    }
    for (const CustomRule& other : file->custom_rules) {
      if (other.rule_set == rule_set && other.name == name) {
        return error_at(table->get("name")->source(),
                        rule + "defined twice in rule set \"" + rule_set + "\"");
      }
    }
    const toml::source_region& pattern_line = table->get("pattern")->source();
    regex::CompileError fault;
    std::optional<regex::Regex> pattern = regex::Regex::compile(pattern_text, &fault);
    if (!pattern) {
      return error_at(pattern_line, rule + "pattern does not compile: " + fault.reason +
                                        " at byte " + std::to_string(fault.offset));
    }
    for (std::string_view probe : kEmptyMatchProbes) {
      const auto match = pattern->find(probe);
      if (match && match->size() == 0) {
        return error_at(pattern_line, rule + "pattern matches the empty text");
      }
    }
    file->custom_rules.push_back(CustomRule{name, rule_set, std::move(*pattern)});
    return std::nullopt;
  }

  std::optional<Error> check(const toml::table& root, ProjectFile* file) const {
    if (auto fault = check_keys(root, kTopKeys)) return fault;
    if (auto fault = strings(root, "exclude", &file->exclude)) return fault;

    if (const toml::node* node = root.get("custom_rules")) {
      const toml::array* array = node->as_array();
      if (array == nullptr) {
        return error_at(node->source(), "\"custom_rules\" must be an array of tables");
      }
      for (const toml::node& item : *array) {
        if (auto fault = custom_rule(item, file)) return fault;
      }
    }

    std::vector<std::string_view> set_names(context_.rule_sets.begin(), context_.rule_sets.end());
    const std::vector<std::string> custom_sets = file->custom_rule_sets();
    set_names.insert(set_names.end(), custom_sets.begin(), custom_sets.end());
    if (root.contains("rules")) {
      std::vector<std::string> rules;
      std::vector<toml::source_region> lines;
      if (auto fault = strings(root, "rules", &rules, &lines)) return fault;
      for (std::size_t i = 0; i < rules.size(); ++i) {
        if (std::find(set_names.begin(), set_names.end(), rules[i]) != set_names.end()) continue;
        return error_at(lines[i],
                        "unknown rule set \"" + rules[i] + "\"" + suggestion(rules[i], set_names));
      }
      file->rules = std::move(rules);
    }

    std::vector<std::string_view> rule_names(context_.rule_names.begin(),
                                             context_.rule_names.end());
    for (const CustomRule& rule : file->custom_rules) rule_names.push_back(rule.name);
    std::vector<toml::source_region> lines;
    if (auto fault = strings(root, "disabled_rules", &file->disabled_rules, &lines)) return fault;
    for (std::size_t i = 0; i < file->disabled_rules.size(); ++i) {
      const std::string& name = file->disabled_rules[i];
      if (std::find(rule_names.begin(), rule_names.end(), name) != rule_names.end()) continue;
      return error_at(lines[i], "unknown rule \"" + name + "\"" + suggestion(name, rule_names));
    }
    return std::nullopt;
  }

 private:
  std::string_view path_;
  const ProjectContext& context_;
};

}  // namespace

std::vector<std::string> ProjectFile::custom_rule_sets() const {
  std::vector<std::string> sets;
  for (const CustomRule& rule : custom_rules) {
    if (std::find(sets.begin(), sets.end(), rule.rule_set) == sets.end()) {
      sets.push_back(rule.rule_set);
    }
  }
  return sets;
}

base::Result<ProjectFile, ProjectFileError> parse_project_file(std::string_view text,
                                                               std::string_view path,
                                                               const ProjectContext& context) {
  toml::table root;
  try {
    root = toml::parse(text, path);
  } catch (const toml::parse_error& fault) {
    return base::make_error(ProjectFileError::kInvalid,
                            std::string(path) + ":" + std::to_string(fault.source().begin.line) +
                                ": not valid TOML: " + std::string(fault.description()));
  }
  ProjectFile file;
  if (auto fault = Checker(path, context).check(root, &file)) return *fault;
  return file;
}

base::Result<ProjectFile, ProjectFileError> read_project_file(const std::string& path,
                                                              const ProjectContext& context) {
  const auto failed = [&](ProjectFileError code, const std::string& what) {
    return base::make_error(code, "project file " + path + ": " + what);
  };
  std::error_code status_error;
  const auto status = std::filesystem::status(path, status_error);
  if (status.type() == std::filesystem::file_type::not_found) {
    return failed(ProjectFileError::kMissing, "no such file");
  }
  if (status_error) {
    return failed(ProjectFileError::kUnreadable, "cannot be read: " + status_error.message());
  }
  if (status.type() != std::filesystem::file_type::regular) {
    return failed(ProjectFileError::kUnreadable, "not a regular file");
  }
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    return failed(ProjectFileError::kUnreadable,
                  std::string("cannot be read: ") + std::strerror(errno));
  }
  std::string text(kMaxProjectFileBytes + 1, '\0');
  const std::size_t read = std::fread(text.data(), 1, text.size(), file);
  const bool read_failed = std::ferror(file) != 0;
  const int read_errno = errno;
  std::fclose(file);
  if (read_failed) {
    return failed(ProjectFileError::kUnreadable,
                  std::string("cannot be read: ") + std::strerror(read_errno));
  }
  if (read > kMaxProjectFileBytes) {
    return failed(ProjectFileError::kUnreadable,
                  "larger than " + std::to_string(kMaxProjectFileBytes >> 20) + " MiB");
  }
  text.resize(read);
  return parse_project_file(text, path, context);
}

}  // namespace tolmark::scan
