// Test-only tree dump; see tree_dump.h.
#include "tests/regex/tree_dump.h"

#include <cstdio>

namespace tolmark::regex {

namespace {

constexpr std::size_t kMaxRangesShown = 6;

std::string code_point(char32_t c) {
  if (c > 0x20 && c < 0x7F) return std::string(1, static_cast<char>(c));
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "\\x{%X}", static_cast<unsigned>(c));
  return buffer;
}

std::string join_children(const Node& node, const char* separator) {
  std::string out;
  for (std::size_t i = 0; i < node.children.size(); ++i) {
    if (i > 0) out += separator;
    out += dump_tree(*node.children[i]);
  }
  return out;
}

}  // namespace

std::string dump_tree(const Node& node) {
  switch (node.kind) {
    case NodeKind::kEmpty:
      return "emp";
    case NodeKind::kLiteral:
      return node.fold_case ? "fold{" + code_point(node.literal) + "}" : code_point(node.literal);
    case NodeKind::kClass: {
      const auto& ranges = node.chars.ranges();
      if (ranges.size() > kMaxRangesShown) return "[#" + std::to_string(ranges.size()) + "]";
      std::string out = "[";
      for (std::size_t i = 0; i < ranges.size(); ++i) {
        if (i > 0) out += ' ';
        out += code_point(ranges[i].lo);
        if (ranges[i].hi != ranges[i].lo) out += "-" + code_point(ranges[i].hi);
      }
      return out + "]";
    }
    case NodeKind::kWordBoundary:
      return "wb";
    case NodeKind::kNotWordBoundary:
      return "nwb";
    case NodeKind::kConcat:
      return "cat{" + join_children(node, " ") + "}";
    case NodeKind::kAlternate:
      return "alt{" + join_children(node, "|") + "}";
    case NodeKind::kGroup:
      return (node.capturing ? "cap{" : "grp{") + dump_tree(*node.children[0]) + "}";
    case NodeKind::kRepeat: {
      std::string name;
      if (node.min == 0 && node.max == kUnboundedRepeat) {
        name = "star";
      } else if (node.min == 1 && node.max == kUnboundedRepeat) {
        name = "plus";
      } else if (node.min == 0 && node.max == 1) {
        name = "que";
      } else {
        name = "rep{" + std::to_string(node.min) + "," +
               (node.max == kUnboundedRepeat ? "" : std::to_string(node.max)) + "}";
      }
      if (!node.greedy) name += "?";
      return name + "{" + dump_tree(*node.children[0]) + "}";
    }
  }
  return "?";
}

}  // namespace tolmark::regex
