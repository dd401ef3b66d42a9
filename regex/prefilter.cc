// Prefilter construction and candidate search; see prefilter.h for the invariant.
#include "regex/prefilter.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "regex/ast.h"
#include "regex/program.h"
#include "regex/utf8.h"

namespace tolmark::regex {

namespace {

constexpr std::size_t kMaxExactLiteral = 64;  // longest literal tracked through repeats

// How common a byte is in text: lower is rarer. A rough guess, used only to prefer the
// rarer of two required literals of one length.
int commonness(unsigned char b) {
  if ((b >= 'a' && b <= 'z') || b == ' ') return 3;
  if ((b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9')) return 2;
  if (std::strchr(".,;:-_()'\"=/\n\t", b) != nullptr && b != 0) return 2;
  return 1;
}

int rarest(const std::string& s) {
  int best = 4;
  for (char c : s) best = std::min(best, commonness(static_cast<unsigned char>(c)));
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

void add_lead_bytes(char32_t lo, char32_t hi, std::array<bool, 256>& bytes) {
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
    for (char32_t lead = a >> s.shift; lead <= (b >> s.shift); ++lead) bytes[s.tag | lead] = true;
  }
}

}  // namespace

Prefilter Prefilter::build(const Node& root, const std::vector<Inst>& insts,
                           const std::vector<ClassMatcher>& classes) {
  Prefilter p;
  // First bytes: walk the epsilon closure of the start instruction.
  p.matches_empty_ = false;
  std::vector<bool> seen(insts.size(), false);
  std::vector<std::uint32_t> stack{0};
  while (!stack.empty()) {
    const std::uint32_t pc = stack.back();
    stack.pop_back();
    if (seen[pc]) continue;
    seen[pc] = true;
    const Inst& inst = insts[pc];
    switch (inst.op) {
      case Op::kChar: {
        std::string bytes;
        append_utf8(inst.x, bytes);
        p.first_byte_[static_cast<unsigned char>(bytes[0])] = true;
        break;
      }
      case Op::kClass: {
        const ClassMatcher& m = classes[inst.x];
        for (unsigned c = 0; c < 128; ++c) {
          if (m.matches(c)) p.first_byte_[c] = true;
        }
        for (const CharSet::Range& r : m.high) add_lead_bytes(r.lo, r.hi, p.first_byte_);
        break;
      }
      case Op::kMatch:
        p.matches_empty_ = true;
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
        stack.push_back(pc + 1);
        break;
    }
  }
  if (p.matches_empty_) {
    p.first_byte_.fill(true);
    return p;  // no prefix, no required literal
  }
  const int count = p.first_byte_count();
  if (count == 1) {
    p.single_first_byte_ = static_cast<int>(
        std::find(p.first_byte_.begin(), p.first_byte_.end(), true) - p.first_byte_.begin());
  }
  const LiteralInfo info = analyze(root);
  p.prefix_ = info.prefix;
  p.required_ = info.required;
  return p;
}

int Prefilter::first_byte_count() const {
  return static_cast<int>(std::count(first_byte_.begin(), first_byte_.end(), true));
}

std::size_t Prefilter::next_candidate(std::string_view text, std::size_t pos) const {
  if (matches_empty_) return pos;
  if (!prefix_.empty()) return text.find(prefix_, pos);
  if (single_first_byte_ >= 0) return text.find(static_cast<char>(single_first_byte_), pos);
  const auto* data = reinterpret_cast<const unsigned char*>(text.data());
  for (std::size_t i = pos; i < text.size(); ++i) {
    if (first_byte_[data[i]]) return i;
  }
  return npos;
}

}  // namespace tolmark::regex
