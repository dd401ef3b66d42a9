// Test-only backtracking reference matcher; see backtrack.h. Continuation-passing style:
// match(node, pos, k) succeeds iff node matches at pos with some end e for which k(e) holds,
// trying the node's paths in priority order.
#include "tests/regex/backtrack.h"

#include <functional>

#include "regex/char_set.h"
#include "regex/unicode.h"
#include "regex/utf8.h"

namespace tolmark::regex {
namespace {

using Continuation = std::function<bool(std::size_t)>;

class Backtracker {
 public:
  explicit Backtracker(std::string_view text) : text_(text) {}

  bool match(const Node& node, std::size_t pos, const Continuation& k) {
    switch (node.kind) {
      case NodeKind::kEmpty:
        return k(pos);
      case NodeKind::kLiteral: {
        const Unit u = decode_unit(text_, pos);
        if (u.value > kMaxCodePoint) return false;
        bool hit = u.value == node.literal;
        if (node.fold_case) {
          for (char32_t c : case_orbit(node.literal)) hit = hit || c == u.value;
        }
        return hit && k(pos + u.size);
      }
      case NodeKind::kClass: {
        const Unit u = decode_unit(text_, pos);
        return u.value <= kMaxCodePoint && node.chars.contains(u.value) && k(pos + u.size);
      }
      case NodeKind::kWordBoundary:
      case NodeKind::kNotWordBoundary: {
        const bool boundary = is_word_unit(prev_unit(text_, pos).value) !=
                              is_word_unit(decode_unit(text_, pos).value);
        return boundary == (node.kind == NodeKind::kWordBoundary) && k(pos);
      }
      case NodeKind::kGroup:
        return match(*node.children[0], pos, k);
      case NodeKind::kAlternate:
        for (const auto& child : node.children) {
          if (match(*child, pos, k)) return true;
        }
        return false;
      case NodeKind::kConcat:
        return match_sequence(node, 0, pos, k);
      case NodeKind::kRepeat:
        return match_repeat(node, 0, pos, k);
    }
    return false;
  }

 private:
  bool match_sequence(const Node& node, std::size_t i, std::size_t pos, const Continuation& k) {
    if (i == node.children.size()) return k(pos);
    return match(*node.children[i], pos,
                 [&](std::size_t p) { return match_sequence(node, i + 1, p, k); });
  }

  // `done` copies of the body have matched so far.
  bool match_repeat(const Node& node, int done, std::size_t pos, const Continuation& k) {
    const Node& body = *node.children[0];
    const bool unbounded = node.max == kUnboundedRepeat;
    const int plain_copies = unbounded ? (node.min == 0 ? 0 : node.min - 1) : node.min;
    if (done < plain_copies) {
      return match(body, pos, [&](std::size_t p) { return match_repeat(node, done + 1, p, k); });
    }
    if (unbounded) {
      if (node.min >= 1 && done == plain_copies) {  // the mandatory iteration of x+
        return match(body, pos, [&](std::size_t p) { return p == pos ? k(p) : star(node, p, k); });
      }
      return star(node, pos, k);
    }
    if (done == node.max) return k(pos);
    auto one_more = [&] {
      return match(body, pos, [&](std::size_t p) { return match_repeat(node, done + 1, p, k); });
    };
    return node.greedy ? (one_more() || k(pos)) : (k(pos) || one_more());
  }

  bool star(const Node& node, std::size_t pos, const Continuation& k) {
    auto iterate = [&] {
      return match(*node.children[0], pos,
                   [&](std::size_t p) { return p == pos ? k(p) : star(node, p, k); });
    };
    return node.greedy ? (iterate() || k(pos)) : (k(pos) || iterate());
  }

  std::string_view text_;
};

}  // namespace

std::optional<Match> backtrack_find(const Node& root, std::string_view text, std::size_t start) {
  if (start > text.size()) return std::nullopt;
  Backtracker backtracker(text);
  for (std::size_t pos = align_to_boundary(text, start);; pos += decode_unit(text, pos).size) {
    std::size_t end = 0;
    if (backtracker.match(root, pos, [&](std::size_t e) {
          end = e;
          return true;
        })) {
      return Match{pos, end};
    }
    if (pos >= text.size()) break;
  }
  return std::nullopt;
}

}  // namespace tolmark::regex
