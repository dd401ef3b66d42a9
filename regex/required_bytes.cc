// Required bytes of a parse tree; see required_bytes.h.
#include "regex/required_bytes.h"

#include <algorithm>

#include "regex/ast.h"
#include "regex/char_set.h"
#include "regex/literal_search.h"
#include "regex/utf8.h"

namespace tolmark::regex {

namespace {

// Lead bytes of the UTF-8 encodings of lo..hi.
void add_lead_bytes(char32_t lo, char32_t hi, ByteSet& bytes) {
  for_each_lead_byte(lo, hi, [&](unsigned char b) { bytes.set(b); });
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
