// The tamper-evident event log: security events kept as records, each serialised to compact JSON
// and hashed with SHA-256; the record hashes are the leaves of a Merkle tree whose root, as a hex
// digest, seals the whole log. Changing, reordering or dropping any event changes the root.
//
// Serialisation (exact, it decides every leaf): {"event_id":N,"timestamp_epoch_ms":N,
// "category":S,"severity":S,"details":S} with no whitespace, numbers in plain decimal, and texts
// escaped only as JSON requires: `\"`, `\\`, `\b` `\t` `\n` `\f` `\r`, `\u00xx` (lower-case
// hex) for the other characters below U+0020; everything else, `/`, U+007F and non-ASCII
// included, is copied byte for byte.
//
// Merkle root: no leaves give 64 '0' characters (a fixed value, not a hash). Otherwise each
// level pairs its nodes from the front, H(a || b); an odd last node is paired with itself, on
// every level that has an odd count. The one node left is hashed once more, so a one-event log
// has the root H(leaf), never the leaf itself.
//
// Invariants: events_ and leaf_hashes_ have the same length; entry i of events_ has event_id
// i + 1 and entry i of leaf_hashes_ is the SHA-256 of its serialisation; entries are only ever
// appended. The log reads no clock: every event carries kEventTimestampEpochMs.
//
// Single owner, no locking: `log_event` needs exclusive access, the rest only read access.
// Tested by tests/engines/immutable_siem_logger_test.cc.
#ifndef TOLMARK_ENGINES_IMMUTABLE_SIEM_LOGGER_H_
#define TOLMARK_ENGINES_IMMUTABLE_SIEM_LOGGER_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/crypto/sha256.h"

namespace tolmark::engines {

// Leaf hashes are plain SHA-256 digests.
using base::Sha256Digest;

inline constexpr std::uint64_t kEventTimestampEpochMs = 1730000000;

struct SecurityEvent {
  std::uint64_t event_id;            // 1 for the first event of a log, then 2, 3, ...
  std::uint64_t timestamp_epoch_ms;  // always kEventTimestampEpochMs
  std::string category;              // e.g. "FILE_EXPORT_BLOCKED"; free text
  std::string severity;              // e.g. "Critical"; free text
  std::string details;               // human-readable description; free text
  bool operator==(const SecurityEvent&) const = default;
};

// The event's compact JSON text, whose UTF-8 bytes are hashed into its leaf.
std::string serialize_event(const SecurityEvent& event);

// The Merkle root of `leaves` as a hex digest, by the rules above.
std::string merkle_root_hex(std::span<const Sha256Digest> leaves);

class ImmutableSiemLogger {
 public:
  ImmutableSiemLogger() = default;  // empty log, event_counter 0

  // Records a copy of the three texts as the next event. Accepts any text.
  void log_event(std::string_view category, std::string_view severity, std::string_view details);

  // Recomputes the root from all leaves on every call; changes nothing.
  std::string compute_merkle_root() const;

  const std::vector<SecurityEvent>& events() const { return events_; }
  const std::vector<Sha256Digest>& leaf_hashes() const { return leaf_hashes_; }
  std::uint64_t event_counter() const { return event_counter_; }

 private:
  std::vector<SecurityEvent> events_;      // in recording order
  std::vector<Sha256Digest> leaf_hashes_;  // SHA-256 of each serialised event, same order
  std::uint64_t event_counter_ = 0;        // id of the last event recorded
};

}  // namespace tolmark::engines

#endif  // TOLMARK_ENGINES_IMMUTABLE_SIEM_LOGGER_H_
