// JSON through nlohmann-json. Before parsing, one pass over the text bounds its nesting: a
// baseline is three levels deep, and refusing deeper documents early keeps a hostile file of
// a million "[" from building a million-level tree.
#include "scan/baseline.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <system_error>

#include "scan/atomic_file.h"

namespace tolmark::scan {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view kFormatName = "tolmark-scan baseline";
constexpr int kMaxNesting = 8;

base::Error<BaselineError> error(BaselineError code, std::string_view name, std::string_view what) {
  return base::make_error(code, "baseline " + std::string(name) + ": " + std::string(what));
}

base::Error<BaselineError> malformed(std::string_view name, std::string_view what) {
  return error(BaselineError::kMalformed, name, "malformed: " + std::string(what));
}

bool nesting_within_bound(std::string_view text) {
  int depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (char c : text) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxNesting) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

bool is_fingerprint(const Json& value) {
  if (!value.is_string()) return false;
  const std::string& text = value.get_ref<const std::string&>();
  if (text.size() != 32) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// Every key of `object` is one of `known`; the first other key is returned in `*unknown`.
bool only_known_keys(const Json& object, std::initializer_list<std::string_view> known,
                     std::string* unknown) {
  for (const auto& [key, value] : object.items()) {
    if (std::find(known.begin(), known.end(), key) == known.end()) {
      *unknown = key;
      return false;
    }
  }
  return true;
}

base::Result<BaselineEntry, BaselineError> parse_entry(const Json& item, std::size_t index,
                                                       std::string_view name) {
  const std::string where = "findings[" + std::to_string(index) + "]";
  if (!item.is_object()) return malformed(name, where + " is not an object");
  std::string unknown;
  if (!only_known_keys(item, {"fingerprint", "rule_set", "rule", "path"}, &unknown)) {
    return malformed(name, where + " has an unknown key \"" + unknown + "\"");
  }
  if (!item.contains("fingerprint") || !is_fingerprint(item["fingerprint"])) {
    return malformed(name, where + ".fingerprint is not 32 lower-case hex digits");
  }
  BaselineEntry entry;
  entry.fingerprint = item["fingerprint"].get<std::string>();
  for (auto [key, field] : {std::pair{"rule_set", &entry.rule_set}, std::pair{"rule", &entry.rule},
                            std::pair{"path", &entry.path}}) {
    if (!item.contains(key) || !item[key].is_string()) {
      return malformed(name, where + "." + key + " is not a string");
    }
    *field = item[key].get<std::string>();
  }
  return entry;
}

}  // namespace

std::unordered_set<std::string> Baseline::fingerprints() const {
  std::unordered_set<std::string> set;
  set.reserve(entries.size());
  for (const BaselineEntry& entry : entries) set.insert(entry.fingerprint);
  return set;
}

void BaselineBuilder::add(std::string_view fingerprint, std::string_view rule_set,
                          std::string_view rule, std::string_view path) {
  if (entries_.find(fingerprint) != entries_.end()) return;
  entries_.emplace(std::string(fingerprint),
                   BaselineEntry{std::string(fingerprint), std::string(rule_set), std::string(rule),
                                 std::string(path)});
}

Baseline BaselineBuilder::finish() && {
  Baseline baseline{std::move(key_check_), std::move(rule_sets_), {}};
  baseline.entries.reserve(entries_.size());
  for (auto& [fingerprint, entry] : entries_) baseline.entries.push_back(std::move(entry));
  return baseline;
}

std::string render_baseline(const Baseline& baseline) {
  Json findings = Json::array();
  for (const BaselineEntry& entry : baseline.entries) {
    findings.push_back(Json{{"fingerprint", entry.fingerprint},
                            {"rule_set", entry.rule_set},
                            {"rule", entry.rule},
                            {"path", entry.path}});
  }
  const Json document{{"format", kFormatName},
                      {"version", kBaselineVersion},
                      {"key_check", baseline.key_check},
                      {"rule_sets", baseline.rule_sets},
                      {"findings", std::move(findings)}};
  return document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

base::Result<Baseline, BaselineError> parse_baseline(std::string_view text, std::string_view name) {
  if (!nesting_within_bound(text)) return malformed(name, "nested too deeply");
  Json document;
  try {
    document = Json::parse(text);
  } catch (const Json::parse_error& fault) {
    const std::string at = fault.byte >= text.size() ? "it ends early (truncated?)"
                                                     : "at byte " + std::to_string(fault.byte);
    return malformed(name, "not valid JSON: " + at);
  } catch (const Json::exception&) {
    // A number too large for a double is an out_of_range, not a parse_error.
    return malformed(name, "not valid JSON: a number is out of range");
  }
  if (!document.is_object() || !document.contains("format") || document["format"] != kFormatName) {
    return error(BaselineError::kMalformed, name,
                 "not a tolmark-scan baseline (no \"format\": \"tolmark-scan baseline\")");
  }
  if (!document.contains("version") || !document["version"].is_number_integer()) {
    return malformed(name, "\"version\" is not an integer");
  }
  const Json& version = document["version"];
  if (version != kBaselineVersion) {
    return error(BaselineError::kOtherVersion, name,
                 "format version " + version.dump() + "; this tolmark-scan reads version " +
                     std::to_string(kBaselineVersion));
  }
  std::string unknown;
  if (!only_known_keys(document, {"format", "version", "key_check", "rule_sets", "findings"},
                       &unknown)) {
    return malformed(name, "unknown key \"" + unknown + "\"");
  }
  Baseline baseline;
  if (!document.contains("key_check") || !is_fingerprint(document["key_check"])) {
    return malformed(name, "\"key_check\" is not 32 lower-case hex digits");
  }
  baseline.key_check = document["key_check"].get<std::string>();
  const Json* rule_sets = document.contains("rule_sets") ? &document["rule_sets"] : nullptr;
  if (rule_sets == nullptr || !rule_sets->is_array()) {
    return malformed(name, "\"rule_sets\" is not an array of strings");
  }
  for (const Json& rule_set : *rule_sets) {
    if (!rule_set.is_string()) return malformed(name, "\"rule_sets\" is not an array of strings");
    baseline.rule_sets.push_back(rule_set.get<std::string>());
  }
  const Json* findings = document.contains("findings") ? &document["findings"] : nullptr;
  if (findings == nullptr || !findings->is_array()) {
    return malformed(name, "\"findings\" is not an array");
  }
  BaselineBuilder builder(std::move(baseline.key_check), std::move(baseline.rule_sets));
  for (std::size_t index = 0; index < findings->size(); ++index) {
    auto entry = parse_entry((*findings)[index], index, name);
    if (!entry.ok()) return entry.error();
    const BaselineEntry& e = entry.value();
    builder.add(e.fingerprint, e.rule_set, e.rule, e.path);
  }
  return std::move(builder).finish();
}

base::Result<Baseline, BaselineError> read_baseline(const std::string& path,
                                                    std::string_view expected_key_check) {
  std::error_code status_error;
  const auto status = std::filesystem::status(path, status_error);
  if (status.type() == std::filesystem::file_type::not_found) {
    return error(BaselineError::kMissing, path, "no such file");
  }
  if (status_error) {
    return error(BaselineError::kUnreadable, path, "cannot be read: " + status_error.message());
  }
  if (status.type() != std::filesystem::file_type::regular) {
    return error(BaselineError::kUnreadable, path, "not a regular file");
  }
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    return error(BaselineError::kUnreadable, path,
                 std::string("cannot be read: ") + std::strerror(errno));
  }
  std::string text;
  char chunk[64 * 1024];
  std::size_t read = 0;
  while ((read = std::fread(chunk, 1, sizeof chunk, file)) > 0 &&
         text.size() <= kMaxBaselineBytes) {
    text.append(chunk, read);
  }
  const bool failed = std::ferror(file) != 0;
  const int read_errno = errno;
  std::fclose(file);
  if (failed) {
    return error(BaselineError::kUnreadable, path,
                 std::string("cannot be read: ") + std::strerror(read_errno));
  }
  if (text.size() > kMaxBaselineBytes) {
    return error(BaselineError::kUnreadable, path,
                 "larger than " + std::to_string(kMaxBaselineBytes >> 20) + " MiB");
  }
  auto baseline = parse_baseline(text, path);
  if (!baseline.ok()) return baseline;
  if (baseline.value().key_check != expected_key_check) {
    return error(BaselineError::kOtherKey, path,
                 "written under another fingerprint key (its key check value differs); use "
                 "the key it was written with, or write the baseline again");
  }
  return baseline;
}

base::Result<void, BaselineError> write_baseline(const std::string& path,
                                                 const Baseline& baseline) {
  auto written = write_file_atomically(path, render_baseline(baseline));
  if (!written.ok()) {
    return error(BaselineError::kWriteFailed, path,
                 "cannot be written: " + written.error().message);
  }
  return {};
}

}  // namespace tolmark::scan
