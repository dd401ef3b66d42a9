#include "engines/immutable_siem_logger.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolmark::engines {
namespace {

using base::hex_digest;
using base::sha256;

Sha256Digest hash_of_pair(const Sha256Digest& a, const Sha256Digest& b) {
  std::string joined(reinterpret_cast<const char*>(a.data()), a.size());
  joined.append(reinterpret_cast<const char*>(b.data()), b.size());
  return sha256(joined);
}

Sha256Digest hash_of_node(const Sha256Digest& node) {
  return sha256(std::span<const std::uint8_t>(node));
}

bool is_lower_hex_of_length_64(const std::string& text) {
  if (text.size() != 64) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

TEST(ImmutableSiemLoggerTest, DemonstrationEvent) {
  ImmutableSiemLogger log;
  log.log_event("FILE_EXPORT_BLOCKED", "Critical", "Exfiltration blocked for user_dalvek");
  const std::string json = serialize_event(log.events().at(0));
  EXPECT_EQ(
      json,
      "{\"event_id\":1,\"timestamp_epoch_ms\":1730000000,\"category\":\"FILE_EXPORT_BLOCKED\","
      "\"severity\":\"Critical\",\"details\":\"Exfiltration blocked for user_dalvek\"}");
  EXPECT_EQ(json.size(), 150u);
  EXPECT_EQ(hex_digest(log.leaf_hashes().at(0)),
            "43470b26a5efff6fd6412091470fd69f52190e2b9a545789674f6199ac3e0d78");
  EXPECT_EQ(log.compute_merkle_root(),
            "9fd7545b7f96f3979a3effcc1b8974c8d2f42e902e886d95d955b7737dab8379");
  EXPECT_EQ(log.compute_merkle_root().substr(0, 16), "9fd7545b7f96f397");
}

TEST(ImmutableSiemLoggerTest, NewLogHasZeroRoot) {
  ImmutableSiemLogger log;
  EXPECT_EQ(log.compute_merkle_root(), std::string(64, '0'));
  EXPECT_EQ(log.event_counter(), 0u);
  EXPECT_TRUE(log.events().empty());
  EXPECT_TRUE(log.leaf_hashes().empty());
}

TEST(ImmutableSiemLoggerTest, JsonEscapesOnlyWhatJsonRequires) {
  struct Case {
    const char* name;
    std::string text;
    std::string escaped;  // the JSON string, quotes included
  };
  const Case cases[] = {
      {"quote", "say \"hi\"", "\"say \\\"hi\\\"\""},
      {"backslash", "C:\\temp", "\"C:\\\\temp\""},
      {"named controls", "\b\t\n\f\r", "\"\\b\\t\\n\\f\\r\""},
      {"nul", std::string(1, '\0'), "\"\\u0000\""},
      {"escape char lower hex", "\x1b", "\"\\u001b\""},
      {"unit separator", "\x1f", "\"\\u001f\""},
      {"vertical tab", "\x0b", "\"\\u000b\""},
      {"slash kept", "a/b", "\"a/b\""},
      {"delete kept", "\x7f", "\"\x7f\""},
      {"e acute as utf-8", "caf\xC3\xA9", "\"caf\xC3\xA9\""},
      {"astral kept", "\xF0\x9F\x94\x92", "\"\xF0\x9F\x94\x92\""},
      {"empty", "", "\"\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SecurityEvent event{7, kEventTimestampEpochMs, c.text, "S", "D"};
    EXPECT_EQ(serialize_event(event),
              "{\"event_id\":7,\"timestamp_epoch_ms\":1730000000,"
              "\"category\":" +
                  c.escaped + ",\"severity\":\"S\",\"details\":\"D\"}");
  }
}

TEST(ImmutableSiemLoggerTest, NumbersArePlainDecimal) {
  const SecurityEvent event{18446744073709551615u, 0, "", "", ""};
  EXPECT_EQ(serialize_event(event),
            "{\"event_id\":18446744073709551615,\"timestamp_epoch_ms\":0,\"category\":\"\","
            "\"severity\":\"\",\"details\":\"\"}");
}

// Roots for 1, 2, 3 and 5 events, computed by hand from the leaves: odd nodes pair with
// themselves on every level, and the last node is hashed once more.
TEST(ImmutableSiemLoggerTest, MerkleShapes) {
  for (std::size_t count : {1u, 2u, 3u, 4u, 5u}) {
    SCOPED_TRACE(count);
    ImmutableSiemLogger log;
    for (std::size_t i = 0; i < count; ++i) {
      log.log_event("CATEGORY_" + std::to_string(i), "High", "event " + std::to_string(i));
    }
    const std::vector<Sha256Digest>& l = log.leaf_hashes();
    ASSERT_EQ(l.size(), count);
    Sha256Digest top{};
    switch (count) {
      case 1:
        top = l[0];
        break;
      case 2:
        top = hash_of_pair(l[0], l[1]);
        break;
      case 3:
        top = hash_of_pair(hash_of_pair(l[0], l[1]), hash_of_pair(l[2], l[2]));
        break;
      case 4:
        top = hash_of_pair(hash_of_pair(l[0], l[1]), hash_of_pair(l[2], l[3]));
        break;
      case 5: {
        const Sha256Digest a = hash_of_pair(l[0], l[1]);
        const Sha256Digest b = hash_of_pair(l[2], l[3]);
        const Sha256Digest c = hash_of_pair(l[4], l[4]);
        top = hash_of_pair(hash_of_pair(a, b), hash_of_pair(c, c));
        break;
      }
    }
    const std::string root = log.compute_merkle_root();
    EXPECT_EQ(root, hex_digest(hash_of_node(top)));
    EXPECT_TRUE(is_lower_hex_of_length_64(root)) << root;
    EXPECT_EQ(root, merkle_root_hex(l));
  }
}

TEST(ImmutableSiemLoggerTest, IdsCountUpAndEveryEventChangesTheRoot) {
  ImmutableSiemLogger log;
  std::vector<std::string> roots = {log.compute_merkle_root()};
  for (int i = 0; i < 3; ++i) {
    log.log_event("SAME", "Same", "same");  // identical texts, different ids
    roots.push_back(log.compute_merkle_root());
  }
  ASSERT_EQ(log.events().size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(log.events()[i].event_id, i + 1);
    EXPECT_EQ(log.events()[i].timestamp_epoch_ms, kEventTimestampEpochMs);
    EXPECT_EQ(log.leaf_hashes()[i], sha256(serialize_event(log.events()[i])));
  }
  EXPECT_EQ(log.event_counter(), 3u);
  EXPECT_NE(log.leaf_hashes()[0], log.leaf_hashes()[1]);
  for (std::size_t i = 0; i < roots.size(); ++i) {
    for (std::size_t j = i + 1; j < roots.size(); ++j) EXPECT_NE(roots[i], roots[j]);
  }
}

TEST(ImmutableSiemLoggerTest, OrderOfEventsMatters) {
  ImmutableSiemLogger forward;
  forward.log_event("A", "High", "first");
  forward.log_event("B", "High", "second");
  ImmutableSiemLogger backward;
  backward.log_event("B", "High", "second");
  backward.log_event("A", "High", "first");
  EXPECT_NE(forward.compute_merkle_root(), backward.compute_merkle_root());
}

TEST(ImmutableSiemLoggerTest, ComputingTheRootChangesNothing) {
  ImmutableSiemLogger log;
  log.log_event("A", "High", "x");
  log.log_event("B", "Low", "y");
  log.log_event("C", "Low", "z");
  const std::vector<SecurityEvent> events = log.events();
  const std::string first = log.compute_merkle_root();
  EXPECT_EQ(log.compute_merkle_root(), first);
  EXPECT_EQ(log.events(), events);
  EXPECT_EQ(log.event_counter(), 3u);
}

}  // namespace
}  // namespace tolmark::engines
