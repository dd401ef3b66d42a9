// Prefilter construction and candidate search; see prefilter.h for the invariant.
#include "regex/prefilter.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "regex/ast.h"
#include "regex/literal_search.h"
#include "regex/program.h"
#include "regex/unicode.h"
#include "regex/utf8.h"

namespace tolmark::regex {

namespace {

constexpr std::size_t kMaxExactLiteral = 64;  // longest literal tracked through repeats

// How common the rarest byte of `s` is, by the literal search's guess of byte frequencies
// (lower is rarer); used only to prefer the rarer of two required literals of one length.
int rarest(const std::string& s) {
  int best = std::numeric_limits<int>::max();
  for (char c : s) best = std::min(best, byte_frequency_rank(static_cast<unsigned char>(c)));
  return best;
}

// Whether `a` is a better required literal than `b`: longer, or as long and rarer.
bool better(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return a.size() > b.size();
  return rarest(a) < rarest(b);
}

struct LiteralInfo {
  std::optional<std::string> exact;  // the node matches exactly this text
  std::string prefix;                // every match of the node begins with this
  std::string required;              // every match of the node contains this
};

std::string common_prefix(const std::string& a, const std::string& b) {
  std::size_t n = 0;
  while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
  return a.substr(0, n);
}

// Recursion depth is bounded by the parse tree's depth (see ast.h).
LiteralInfo analyze(const Node& node) {
  LiteralInfo info;
  switch (node.kind) {
    case NodeKind::kEmpty:
    case NodeKind::kWordBoundary:
    case NodeKind::kNotWordBoundary:
      info.exact = std::string();
      break;
    case NodeKind::kLiteral:
      if (!node.fold_case) {
        info.exact = std::string();
        append_utf8(node.literal, *info.exact);
      }
      break;
    case NodeKind::kClass:
      if (node.chars.ranges().size() == 1 &&
          node.chars.ranges()[0].lo == node.chars.ranges()[0].hi) {
        info.exact = std::string();
        append_utf8(node.chars.ranges()[0].lo, *info.exact);
      }
      break;
    case NodeKind::kGroup:
      return analyze(*node.children[0]);
    case NodeKind::kRepeat: {
      if (node.min == 0) break;
      LiteralInfo child = analyze(*node.children[0]);
      info.prefix = child.prefix;
      info.required = child.required;
      if (child.exact && node.min == node.max &&
          child.exact->size() * static_cast<std::size_t>(node.min) <= kMaxExactLiteral) {
        info.exact = std::string();
        for (int i = 0; i < node.min; ++i) *info.exact += *child.exact;
      }
      break;
    }
    case NodeKind::kAlternate: {
      bool first = true;
      for (const auto& child : node.children) {
        LiteralInfo c = analyze(*child);
        const std::string child_prefix = c.exact ? *c.exact : c.prefix;
        info.prefix = first ? child_prefix : common_prefix(info.prefix, child_prefix);
        first = false;
      }
      break;
    }
    case NodeKind::kConcat: {
      std::string run;        // exact text of the current run of exact children
      bool in_prefix = true;  // every child so far was exact
      std::string best;
      for (const auto& child : node.children) {
        LiteralInfo c = analyze(*child);
        if (c.exact && run.size() + c.exact->size() <= kMaxExactLiteral) {
          run += *c.exact;
          continue;
        }
        if (in_prefix) {
          info.prefix = run + c.prefix;
          in_prefix = false;
        }
        if (better(run, best)) best = run;
        if (better(c.required, best)) best = c.required;
        run.clear();
      }
      if (in_prefix) {
        info.exact = run;
        info.prefix = run;
      }
      if (better(run, best)) best = run;
      info.required = best;
      break;
    }
  }
  if (info.exact) {
    info.prefix = *info.exact;
    info.required = *info.exact;
  } else if (better(info.prefix, info.required)) {
    info.required = info.prefix;
  }
  return info;
}

// Every byte that text matched by `node` can contain. Non-ASCII members count as all bytes
// 0x80..0xFF. Recursion is bounded by the tree depth.
void add_consumed_bytes(const Node& node, std::array<bool, 256>& bytes) {
  auto add_char = [&](char32_t c) {
    if (c < 0x80) {
      bytes[c] = true;
    } else {
      for (unsigned b = 0x80; b < 0x100; ++b) bytes[b] = true;
    }
  };
  switch (node.kind) {
    case NodeKind::kLiteral:
      if (node.fold_case) {
        for (char32_t c : case_orbit(node.literal)) add_char(c);
      } else {
        add_char(node.literal);
      }
      break;
    case NodeKind::kClass:
      for (const CharSet::Range& r : node.chars.ranges()) {
        for (char32_t c = r.lo; c <= std::min<char32_t>(r.hi, 0x7F); ++c) bytes[c] = true;
        if (r.hi >= 0x80) add_char(r.hi);
      }
      break;
    default:
      for (const auto& child : node.children) add_consumed_bytes(*child, bytes);
      break;
  }
}

// The node under any chain of groups.
const Node& unwrap_groups(const Node& node) {
  const Node* n = &node;
  while (n->kind == NodeKind::kGroup) n = n->children[0].get();
  return *n;
}

// Looks for a top-level literal run L (pattern = P L R) whose first byte P cannot consume.
// Returns the best such run and fills `before` with P's bytes; empty if there is none.
std::string find_skip_literal(const Node& root, std::array<bool, 256>& before) {
  const Node& top = unwrap_groups(root);
  if (top.kind != NodeKind::kConcat) return {};
  std::string best;
  std::array<bool, 256> prefix_bytes{};  // bytes consumed by the children before `run`
  std::array<bool, 256> bytes_at_run{};  // prefix_bytes when the current run began
  std::string run;
  auto close_run = [&] {
    if (!run.empty() && !bytes_at_run[static_cast<unsigned char>(run[0])] && better(run, best)) {
      best = run;
      before = bytes_at_run;
    }
    run.clear();
  };
  for (const auto& child : top.children) {
    LiteralInfo info = analyze(*child);
    if (info.exact && run.size() + info.exact->size() <= kMaxExactLiteral) {
      if (run.empty()) bytes_at_run = prefix_bytes;
      run += *info.exact;
    } else {
      close_run();
    }
    add_consumed_bytes(*child, prefix_bytes);
  }
  close_run();
  return best;
}

// The consuming instructions reachable from `pc` without consuming, and whether kMatch is.
// A superset: assertions are assumed to hold and loops to go both ways.
void start_closure(const std::vector<Inst>& insts, std::uint32_t pc,
                   std::vector<std::uint32_t>& consumers, bool& reaches_match) {
  std::vector<bool> seen(insts.size(), false);
  std::vector<std::uint32_t> stack{pc};
  reaches_match = false;
  while (!stack.empty()) {
    const std::uint32_t at = stack.back();
    stack.pop_back();
    if (seen[at]) continue;
    seen[at] = true;
    const Inst& inst = insts[at];
    switch (inst.op) {
      case Op::kChar:
      case Op::kClass:
        consumers.push_back(at);
        break;
      case Op::kMatch:
        reaches_match = true;
        break;
      case Op::kJmp:
        stack.push_back(inst.x);
        break;
      case Op::kSplit:
        stack.push_back(inst.x);
        stack.push_back(inst.y);
        break;
      case Op::kLoop:
        stack.push_back(inst.y);
        stack.push_back(inst.z);
        break;
      case Op::kNop:
      case Op::kWordBoundary:
      case Op::kNotWordBoundary:
        stack.push_back(at + 1);
        break;
    }
  }
}

// First bytes of the characters consuming instruction `inst` accepts.
void add_first_bytes(const Inst& inst, const std::vector<ClassMatcher>& classes,
                     std::array<bool, 256>& bytes) {
  if (inst.op == Op::kChar) {
    std::string utf8;
    append_utf8(inst.x, utf8);
    bytes[static_cast<unsigned char>(utf8[0])] = true;
    return;
  }
  const ClassMatcher& m = classes[inst.x];
  for (unsigned c = 0; c < 128; ++c) {
    if (m.matches(c)) bytes[c] = true;
  }
  for (const CharSet::Range& r : m.high) {
    for_each_lead_byte(r.lo, r.hi, [&](unsigned char b) { bytes[b] = true; });
  }
}

// Whether every path from the start passes \b before consuming (and cannot match empty).
bool starts_with_word_boundary(const std::vector<Inst>& insts) {
  std::vector<bool> seen(insts.size() * 2, false);
  std::vector<std::pair<std::uint32_t, bool>> stack{{0, false}};
  while (!stack.empty()) {
    auto [pc, passed] = stack.back();
    stack.pop_back();
    if (seen[pc * 2 + passed]) continue;
    seen[pc * 2 + passed] = true;
    const Inst& inst = insts[pc];
    switch (inst.op) {
      case Op::kChar:
      case Op::kClass:
      case Op::kMatch:
        if (!passed) return false;
        break;
      case Op::kJmp:
        stack.push_back({inst.x, passed});
        break;
      case Op::kSplit:
        stack.push_back({inst.x, passed});
        stack.push_back({inst.y, passed});
        break;
      case Op::kLoop:
        stack.push_back({inst.y, passed});
        stack.push_back({inst.z, passed});
        break;
      case Op::kWordBoundary:
        stack.push_back({pc + 1, true});
        break;
      case Op::kNop:
      case Op::kNotWordBoundary:
        stack.push_back({pc + 1, passed});
        break;
    }
  }
  return true;
}

bool accepts_only_word_chars(const Inst& inst, const std::vector<ClassMatcher>& classes) {
  if (inst.op == Op::kChar) return is_word_unit(inst.x);
  const ClassMatcher& m = classes[inst.x];
  for (unsigned c = 0; c < 128; ++c) {
    if (m.matches(c) && !is_word_unit(c)) return false;
  }
  for (const CharSet::Range& r : m.high) {
    if (!word_chars().contains_range(r.lo, r.hi)) return false;
  }
  return true;
}

// Every match starts with \b and a word character.
bool starts_after_nonword(const std::vector<Inst>& insts, const std::vector<ClassMatcher>& classes,
                          const std::vector<std::uint32_t>& first) {
  if (!starts_with_word_boundary(insts)) return false;
  for (std::uint32_t pc : first) {
    if (!accepts_only_word_chars(insts[pc], classes)) return false;
  }
  return true;
}

}  // namespace

Prefilter Prefilter::build(const Node& root, const std::vector<Inst>& insts,
                           const std::vector<ClassMatcher>& classes) {
  Prefilter p;
  std::vector<std::uint32_t> first;
  start_closure(insts, 0, first, p.matches_empty_);
  if (p.matches_empty_) {
    p.first_byte_.fill(true);
    return p;  // nothing can be skipped
  }
  for (std::uint32_t pc : first) add_first_bytes(insts[pc], classes, p.first_byte_);

  const LiteralInfo info = analyze(root);
  p.prefix_ = LiteralSearch(info.prefix);
  if (info.prefix.empty()) {  // with a prefix, its search alone finds the candidates
    std::array<bool, 256> before{};
    const std::string skip_literal = find_skip_literal(root, before);
    if (!skip_literal.empty() && !better(info.required, skip_literal)) {
      p.required_ = LiteralSearch(skip_literal);
      p.skip_to_required_ = true;
      p.before_required_ = before;
    } else {
      p.required_ = LiteralSearch(info.required);
    }
  }

  // Byte pairs: for each ASCII first byte, the first bytes of what may follow it. Only the
  // search without a prefix asks (8 KiB a pattern, for a catalogue of hundreds).
  if (!p.prefix_.empty()) {
    p.needs_nonword_before_ = starts_after_nonword(insts, classes, first);
    return p;
  }
  auto pairs = std::make_shared<std::bitset<65536>>();
  for (std::uint32_t pc : first) {
    std::array<bool, 256> heads{};
    add_first_bytes(insts[pc], classes, heads);
    std::vector<std::uint32_t> next;
    bool next_matches = false;
    start_closure(insts, pc + 1, next, next_matches);
    std::array<bool, 256> seconds{};
    for (std::uint32_t n : next) add_first_bytes(insts[n], classes, seconds);
    for (unsigned b0 = 0; b0 < 256; ++b0) {
      if (!heads[b0]) continue;
      for (unsigned b1 = 0; b1 < 256; ++b1) {
        // After a multi-byte first character, or where a match may end, anything may follow.
        if (b0 >= 0x80 || next_matches || seconds[b1]) pairs->set(b0 * 256 + b1);
      }
    }
  }
  p.pairs_ = std::move(pairs);
  p.needs_nonword_before_ = starts_after_nonword(insts, classes, first);
  return p;
}

int Prefilter::first_byte_count() const {
  return static_cast<int>(std::count(first_byte_.begin(), first_byte_.end(), true));
}

std::size_t Prefilter::next_candidate(std::string_view text, std::size_t pos,
                                      Cursor& cursor) const {
  if (matches_empty_) return pos;
  if (!required_.empty()) {
    if (!cursor.searched || cursor.required_at < pos) {
      cursor.searched = true;
      cursor.required_at = required_.find(text, pos);
      if (cursor.required_at != npos && skip_to_required_) {
        const auto* data = reinterpret_cast<const unsigned char*>(text.data());
        std::size_t run = cursor.required_at;
        while (run > pos && before_required_[data[run - 1]]) --run;
        cursor.run_start = run;
      }
    }
    if (cursor.required_at == npos) return npos;
    if (skip_to_required_ && pos < cursor.run_start) pos = cursor.run_start;
  }
  if (!prefix_.empty()) return prefix_.find(text, pos);
  const auto* data = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  for (std::size_t i = pos; i < size; ++i) {
    const unsigned char b = data[i];
    if (!first_byte_[b]) continue;
    if (i + 1 < size && !pair_allowed(b, data[i + 1])) continue;
    if (needs_nonword_before_ && i > 0 && data[i - 1] < 0x80 && is_word_unit(data[i - 1])) {
      continue;
    }
    return i;
  }
  return npos;
}

}  // namespace tolmark::regex
