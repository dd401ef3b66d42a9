// Building and writing baselines, and the compact fingerprint set. Reading is in
// baseline_reader.cc.
#include "scan/baseline.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "scan/atomic_file.h"

namespace tolmark::scan {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view kFormatName = "tolmark-scan baseline";

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

bool BaselineFingerprints::key_of(std::string_view fingerprint, Key& key) {
  if (fingerprint.size() != kFingerprintHexDigits) return false;
  for (std::size_t i = 0; i < key.size(); ++i) {
    const int high = hex_digit(fingerprint[2 * i]);
    const int low = hex_digit(fingerprint[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    key[i] = static_cast<std::uint8_t>(high << 4 | low);
  }
  return true;
}

BaselineFingerprints::BaselineFingerprints(std::vector<Key> keys) : keys_(std::move(keys)) {
  std::sort(keys_.begin(), keys_.end());
  keys_.erase(std::unique(keys_.begin(), keys_.end()), keys_.end());
  keys_.shrink_to_fit();
}

BaselineFingerprints::BaselineFingerprints(const Baseline& baseline) {
  std::vector<Key> keys;
  keys.reserve(baseline.entries.size());
  for (const BaselineEntry& entry : baseline.entries) {
    if (Key key; key_of(entry.fingerprint, key)) keys.push_back(key);
  }
  *this = BaselineFingerprints(std::move(keys));
}

bool BaselineFingerprints::contains(std::string_view fingerprint) const {
  Key key;
  return key_of(fingerprint, key) && std::binary_search(keys_.begin(), keys_.end(), key);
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

base::Result<void, BaselineError> write_baseline(const std::string& path,
                                                 const Baseline& baseline) {
  auto written = write_file_atomically(path, render_baseline(baseline));
  if (!written.ok()) {
    return base::make_error(BaselineError::kWriteFailed,
                            "baseline " + path + ": cannot be written: " + written.error().message);
  }
  return {};
}

}  // namespace tolmark::scan
