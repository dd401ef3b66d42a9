// Required bytes of a parse tree; see required_bytes.h.
#include "regex/required_bytes.h"

#include <algorithm>

#include "regex/ast.h"
#include "regex/char_set.h"
#include "regex/literal_search.h"

namespace tolmark::regex {

namespace {

// Lead bytes of the UTF-8 encodings of lo..hi.
void add_lead_bytes(char32_t lo, char32_t hi, ByteSet& bytes) {
  struct Segment {
    char32_t first, last, shift, tag;
  };
  static constexpr Segment kSegments[] = {{0x00, 0x7F, 0, 0x00},
                                          {0x80, 0x7FF, 6, 0xC0},
                                          {0x800, 0xFFFF, 12, 0xE0},
                                          {0x10000, 0x10FFFF, 18, 0xF0}};
  for (const Segment& s : kSegments) {
    const char32_t a = std::max(lo, s.first);
    const char32_t b = std::min(hi, s.last);
    if (a > b) continue;
    for (char32_t lead = a >> s.shift; lead <= (b >> s.shift); ++lead) bytes.set(s.tag | lead);
  }
}

// How often a line is expected to hold one of `bytes`: more and commoner bytes cost more.
long cost(const ByteSet& bytes) {
  long total = 0;
  for (unsigned b = 0; b < 256; ++b) {
    if (bytes[b]) total += 1 + byte_frequency_rank(static_cast<unsigned char>(b));
  }
  return total;
}

// Recursion depth is bounded by the parse tree's depth (see ast.h).
std::optional<ByteSet> analyze(const Node& node) {
  switch (node.kind) {
    case NodeKind::kEmpty:
    case NodeKind::kWordBoundary:
    case NodeKind::kNotWordBoundary:
      return std::nullopt;
    case NodeKind::kLiteral: {
      ByteSet bytes;
      if (node.fold_case) {
        for (char32_t c : case_orbit(node.literal)) add_lead_bytes(c, c, bytes);
      } else {
        add_lead_bytes(node.literal, node.literal, bytes);
      }
      return bytes;
    }
    case NodeKind::kClass: {
      ByteSet bytes;
      for (const CharSet::Range& r : node.chars.ranges()) add_lead_bytes(r.lo, r.hi, bytes);
      return bytes;
    }
    case NodeKind::kGroup:
      return analyze(*node.children[0]);
    case NodeKind::kRepeat:
      if (node.min < 1) return std::nullopt;
      return analyze(*node.children[0]);
    case NodeKind::kAlternate: {
      ByteSet bytes;
      for (const auto& child : node.children) {
        const std::optional<ByteSet> branch = analyze(*child);
        if (!branch) return std::nullopt;
        bytes |= *branch;
      }
      return bytes;
    }
    case NodeKind::kConcat: {
      std::optional<ByteSet> best;
      long best_cost = 0;
      for (const auto& child : node.children) {
        const std::optional<ByteSet> part = analyze(*child);
        if (!part) continue;
        const long c = cost(*part);
        if (!best || c < best_cost) {
          best = part;
          best_cost = c;
        }
      }
      return best;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<ByteSet> required_bytes(const Node& root) { return analyze(root); }

}  // namespace tolmark::regex
