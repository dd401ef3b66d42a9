// The DoD 5220.22-M seven-pass shredder: overwrites a caller's buffer in place seven times,
// pass 7 with 0x00, then proves that every byte is zero and reports what it did.
//
// Each pass writes its pattern to every byte, first to last, through a volatile pointer and is
// followed by a compiler barrier, so no pass can be dropped as a dead store even though pass 7
// overwrites it. Passes 1 to 6 use fixed patterns (no random source, no clock): alternating bit
// patterns and their complements, each pass differing from the one before it, so every pass
// changes every bit the previous pass left. The report depends only on the buffer length.
//
// Stateless; any number of threads may shred their own buffers with one shredder.
// Tested by tests/engines/dod_shredder_test.cc.
#ifndef TOLMARK_ENGINES_DOD_SHREDDER_H_
#define TOLMARK_ENGINES_DOD_SHREDDER_H_

#include <array>
#include <cstdint>
#include <functional>
#include <span>

namespace tolmark::engines {

inline constexpr std::uint64_t kShredPassCount = 7;
// The byte written by passes 1 to 7, in order.
inline constexpr std::array<std::uint8_t, kShredPassCount> kShredPassPatterns = {
    0x55, 0xAA, 0x92, 0x49, 0x24, 0xFF, 0x00};

struct ShredReport {
  std::uint64_t bytes_wiped;      // buffer length; every byte was overwritten in every pass
  std::uint64_t passes_executed;  // always kShredPassCount
  bool verification_passed;       // every byte is 0x00 after the last pass
  bool operator==(const ShredReport&) const = default;
};

class DodShredder {
 public:
  // Called after each pass with its number (1 to 7) and the buffer as that pass left it.
  using PassObserver = std::function<void(std::uint64_t pass, std::span<const std::uint8_t>)>;

  ShredReport shred(std::span<std::uint8_t> buffer) const;
  // As `shred`, letting an auditor (or a test) see each pass's result in the caller's memory.
  ShredReport shred(std::span<std::uint8_t> buffer, const PassObserver& observer) const;
};

}  // namespace tolmark::engines

#endif  // TOLMARK_ENGINES_DOD_SHREDDER_H_
