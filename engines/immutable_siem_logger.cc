#include "engines/immutable_siem_logger.h"

#include <cstring>
#include <utility>

#include "base/hex.h"

namespace tolmark::engines {

using base::hex_digest;
using base::sha256;

namespace {

void append_json_string(std::string_view text, std::string& out) {
  out.push_back('"');
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (byte < 0x20) {
          out += "\\u00";
          out += base::hex_encode(std::span<const std::uint8_t>(&byte, 1));
        } else {
          out.push_back(c);
        }
    }
  }
  out.push_back('"');
}

Sha256Digest hash_pair(const Sha256Digest& left, const Sha256Digest& right) {
  std::uint8_t joined[2 * sizeof(Sha256Digest)];
  std::memcpy(joined, left.data(), left.size());
  std::memcpy(joined + left.size(), right.data(), right.size());
  return sha256(std::span<const std::uint8_t>(joined, sizeof(joined)));
}

}  // namespace

std::string serialize_event(const SecurityEvent& event) {
  std::string json;
  json.reserve(96 + event.category.size() + event.severity.size() + event.details.size());
  json += "{\"event_id\":";
  json += std::to_string(event.event_id);
  json += ",\"timestamp_epoch_ms\":";
  json += std::to_string(event.timestamp_epoch_ms);
  json += ",\"category\":";
  append_json_string(event.category, json);
  json += ",\"severity\":";
  append_json_string(event.severity, json);
  json += ",\"details\":";
  append_json_string(event.details, json);
  json += "}";
  return json;
}

std::string merkle_root_hex(std::span<const Sha256Digest> leaves) {
  if (leaves.empty()) return std::string(64, '0');
  std::vector<Sha256Digest> level(leaves.begin(), leaves.end());
  while (level.size() > 1) {
    std::vector<Sha256Digest> next;
    next.reserve((level.size() + 1) / 2);
    for (std::size_t i = 0; i < level.size(); i += 2) {
      const Sha256Digest& left = level[i];
      const Sha256Digest& right = i + 1 < level.size() ? level[i + 1] : level[i];
      next.push_back(hash_pair(left, right));
    }
    level = std::move(next);
  }
  return hex_digest(sha256(std::span<const std::uint8_t>(level.front())));
}

void ImmutableSiemLogger::log_event(std::string_view category, std::string_view severity,
                                    std::string_view details) {
  ++event_counter_;
  SecurityEvent event{event_counter_, kEventTimestampEpochMs, std::string(category),
                      std::string(severity), std::string(details)};
  Sha256Digest leaf = sha256(serialize_event(event));
  events_.push_back(std::move(event));
  leaf_hashes_.push_back(leaf);
}

std::string ImmutableSiemLogger::compute_merkle_root() const {
  return merkle_root_hex(leaf_hashes_);
}

}  // namespace tolmark::engines
