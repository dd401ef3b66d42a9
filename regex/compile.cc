// Compiler from the parse tree to the Pike VM's instruction list.
//
// Counted repeats are expanded: x{2,4} becomes x x (x (x)?)?, x{2,} becomes x x+. The size
// of the expansion is computed first with saturating arithmetic, so a pattern such as
// ((a{1000}){1000}){1000} fails with kProgramTooLarge without allocating anything large.
// Capturing groups compile to nothing: the engine reports whole matches only.
// Identical classes (the same node repeated by {n,m}, or equal sets written twice) share one
// ClassMatcher, so memory stays bounded by the pattern text, not by its expansion.
//
// Recursion follows the tree, whose depth the parser bounds. Tested by
// tests/regex/pike_vm_test.cc and the exhaustive sweep.
#include "regex/compile.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

#include "regex/char_set.h"

namespace tolmark::regex {

bool ClassMatcher::matches_high(char32_t c) const {
  auto it = std::upper_bound(high.begin(), high.end(), c,
                             [](char32_t v, const CharSet::Range& r) { return v < r.lo; });
  return it != high.begin() && (it - 1)->hi >= c;
}

namespace {

constexpr std::size_t kMaxVmStates = 8 * kMaxProgramInstructions;
constexpr std::uint64_t kSizeCap = static_cast<std::uint64_t>(kMaxProgramInstructions) + 1;

std::uint64_t sat_add(std::uint64_t a, std::uint64_t b) { return std::min(a + b, kSizeCap); }
std::uint64_t sat_mul(std::uint64_t a, std::uint64_t b) {
  if (a != 0 && b > kSizeCap / a) return kSizeCap;
  return std::min(a * b, kSizeCap);
}

// Instructions emitted for `node`, saturating at kSizeCap.
std::uint64_t program_size(const Node& node) {
  switch (node.kind) {
    case NodeKind::kEmpty:
      return 0;
    case NodeKind::kLiteral:
    case NodeKind::kClass:
    case NodeKind::kWordBoundary:
    case NodeKind::kNotWordBoundary:
      return 1;
    case NodeKind::kGroup:
      return program_size(*node.children[0]);
    case NodeKind::kConcat: {
      std::uint64_t total = 0;
      for (const auto& child : node.children) total = sat_add(total, program_size(*child));
      return total;
    }
    case NodeKind::kAlternate: {
      std::uint64_t total = 2 * (node.children.size() - 1);  // one split and one jmp each
      for (const auto& child : node.children) total = sat_add(total, program_size(*child));
      return total;
    }
    case NodeKind::kRepeat: {
      const std::uint64_t body = program_size(*node.children[0]);
      if (node.max == kUnboundedRepeat) {
        const std::uint64_t copies = node.min == 0 ? 0 : node.min - 1;
        return sat_add(sat_mul(copies, body), body + 3);
      }
      return sat_add(sat_mul(node.min, body), sat_mul(node.max - node.min, body + 1));
    }
  }
  return kSizeCap;
}

class Compiler {
 public:
  explicit Compiler(Program* program) : program_(program) {}

  void emit(const Node& node) {
    switch (node.kind) {
      case NodeKind::kEmpty:
        break;
      case NodeKind::kLiteral:
        if (node.fold_case) {
          emit_class(node, [&] {
            CharSet set;
            for (char32_t c : case_orbit(node.literal)) set.add(c);
            return set;
          });
        } else {
          push({Op::kChar, node.literal, 0, 0});
        }
        break;
      case NodeKind::kClass:
        emit_class(node, [&] { return node.chars; });
        break;
      case NodeKind::kWordBoundary:
        push({Op::kWordBoundary, 0, 0, 0});
        break;
      case NodeKind::kNotWordBoundary:
        push({Op::kNotWordBoundary, 0, 0, 0});
        break;
      case NodeKind::kGroup:
        emit(*node.children[0]);
        break;
      case NodeKind::kConcat:
        for (const auto& child : node.children) emit(*child);
        break;
      case NodeKind::kAlternate:
        emit_alternate(node);
        break;
      case NodeKind::kRepeat:
        emit_repeat(node);
        break;
    }
  }

  void finish() { push({Op::kMatch, 0, 0, 0}); }

 private:
  std::uint32_t pc() const { return static_cast<std::uint32_t>(program_->insts.size()); }
  std::uint32_t push(Inst inst) {
    program_->insts.push_back(inst);
    return pc() - 1;
  }
  Inst& at(std::uint32_t pc) { return program_->insts[pc]; }

  template <typename MakeSet>
  void emit_class(const Node& node, MakeSet make_set) {
    auto [it, inserted] = class_of_node_.try_emplace(&node, 0);
    if (inserted) {
      const CharSet set = make_set();
      std::vector<char32_t> key;  // the set's ranges, flattened
      for (const CharSet::Range& r : set.ranges()) {
        key.push_back(r.lo);
        key.push_back(r.hi);
      }
      auto [same, is_new] = class_of_ranges_.try_emplace(
          std::move(key), static_cast<std::uint32_t>(program_->classes.size()));
      if (is_new) {
        ClassMatcher matcher;
        for (const CharSet::Range& r : set.ranges()) {
          for (char32_t c = r.lo; c <= std::min<char32_t>(r.hi, 127); ++c) {
            matcher.ascii[c >> 6] |= std::uint64_t{1} << (c & 63);
          }
          if (r.hi >= 128) matcher.high.push_back({std::max<char32_t>(r.lo, 128), r.hi});
        }
        program_->classes.push_back(std::move(matcher));
      }
      it->second = same->second;
    }
    push({Op::kClass, it->second, 0, 0});
  }

  void emit_alternate(const Node& node) {
    std::vector<std::uint32_t> jumps_to_end;
    for (std::size_t i = 0; i < node.children.size(); ++i) {
      const bool last = i + 1 == node.children.size();
      std::uint32_t split = 0;
      if (!last) split = push({Op::kSplit, pc() + 1, 0, 0});
      emit(*node.children[i]);
      if (!last) {
        jumps_to_end.push_back(push({Op::kJmp, 0, 0, 0}));
        at(split).y = pc();
      }
    }
    for (std::uint32_t j : jumps_to_end) at(j).x = pc();
  }

  // A split preferring `preferred` (greedy: the body) over `other`.
  Inst split(bool greedy, std::uint32_t body, std::uint32_t skip) {
    return greedy ? Inst{Op::kSplit, body, skip, 0} : Inst{Op::kSplit, skip, body, 0};
  }

  void emit_repeat(const Node& node) {
    const Node& body = *node.children[0];
    if (node.max != kUnboundedRepeat) {
      for (int i = 0; i < node.min; ++i) emit(body);
      std::vector<std::uint32_t> splits;
      for (int i = node.min; i < node.max; ++i) {
        splits.push_back(push({}));
        emit(body);
      }
      for (std::uint32_t s : splits) at(s) = split(node.greedy, s + 1, pc());
      return;
    }
    for (int i = 1; i < node.min; ++i) emit(body);
    const std::uint32_t depth = ++loop_depth_;
    program_->max_loop_depth = std::max(program_->max_loop_depth, depth);
    if (node.min == 0) {  // x*:  L: split H, END   H: nop d   body   loop d, L, END   END:
      const std::uint32_t loop_start = push({});
      const std::uint32_t head = push({Op::kNop, depth, 0, 0});
      emit(body);
      const std::uint32_t loop = push({Op::kLoop, depth, loop_start, 0});
      at(loop_start) = split(node.greedy, head, pc());
      at(loop).z = pc();
    } else {  // x+:  H: nop d   body   loop d, L, END   L: split H, END   END:
      const std::uint32_t head = push({Op::kNop, depth, 0, 0});
      emit(body);
      const std::uint32_t loop = push({Op::kLoop, depth, 0, 0});
      const std::uint32_t loop_start = push({});
      at(loop).y = loop_start;
      at(loop).z = pc();
      at(loop_start) = split(node.greedy, head, pc());
    }
    --loop_depth_;
  }

  Program* program_;
  std::uint32_t loop_depth_ = 0;  // unbounded loops enclosing the node being emitted
  std::unordered_map<const Node*, std::uint32_t> class_of_node_;    // node -> classes index
  std::map<std::vector<char32_t>, std::uint32_t> class_of_ranges_;  // same sets share one
};

}  // namespace

bool compile_program(const Node& root, Program* program, CompileError* error) {
  if (sat_add(program_size(root), 1) > kMaxProgramInstructions) {
    error->code = ErrorCode::kProgramTooLarge;
    error->offset = 0;
    error->reason = "pattern compiles to too large a program";
    return false;
  }
  Compiler compiler(program);
  compiler.emit(root);
  compiler.finish();
  // The VM's per-search scratch is instructions x loop states (see program.h).
  if (program->insts.size() * (program->max_loop_depth + 1) > kMaxVmStates) {
    error->code = ErrorCode::kProgramTooLarge;
    error->offset = 0;
    error->reason = "pattern compiles to too large a program";
    return false;
  }
  program->prefilter = Prefilter::build(root, program->insts, program->classes);
  program->required_bytes = required_bytes(root);
  program->start_anchors = start_anchors(root);
  return true;
}

}  // namespace tolmark::regex
