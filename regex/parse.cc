// Recursive-descent parser for the pattern syntax, with the nesting depth bounded by
// kMaxNestingDepth so that no input can exhaust the stack.
//
// Grammar (Perl-style subset):
//   pattern     := "(?i)"? alternation
//   alternation := concat ("|" concat)*
//   concat      := (atom quantifier?)*
//   quantifier  := ("*" | "+" | "?" | "{n}" | "{n,}" | "{n,m}") "?"?     ("?" = lazy)
//   atom        := literal | "." | class | escape | "(" alternation ")" | "(?:" alternation ")"
//   escape      := \b \B \d \D \s \S \w \W \n \r \t \f | "\" ASCII punctuation
//   class       := "[" "^"? item+ "]"   (a "]" first, or a "-" first or last, is literal)
// Everything else is a compile error with the byte offset of the fault: anchors ^ and $,
// other (? groups, (?i) anywhere but at the start, possessive and stacked quantifiers,
// back-references, POSIX classes, unknown escapes, a "{" that does not start a repeat.
// `]` and `}` outside a class are literals, as in Perl.
//
// Tested by tests/regex/parse_test.cc (tree dumps and the error table).
#include "regex/parse.h"

#include <string>
#include <utility>

#include "regex/unicode.h"
#include "regex/utf8.h"

namespace tolmark::regex {

namespace {

bool is_ascii_punctuation(char32_t c) {
  return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
         (c >= 0x7B && c <= 0x7E);
}

std::unique_ptr<Node> make_node(NodeKind kind, std::size_t offset) {
  auto node = std::make_unique<Node>();
  node->kind = kind;
  node->offset = offset;
  return node;
}

class Parser {
 public:
  Parser(std::string_view pattern, CompileError* error) : pattern_(pattern), error_(error) {}

  std::unique_ptr<Node> parse() {
    if (pattern_.size() > kMaxPatternBytes) {
      fail(ErrorCode::kTooLong, kMaxPatternBytes, "pattern too long");
      return nullptr;
    }
    if (pattern_.substr(0, 4) == "(?i)") {
      fold_case_ = true;
      pos_ = 4;
    }
    std::unique_ptr<Node> root = parse_alternation(0);
    if (!root) return nullptr;
    if (pos_ < pattern_.size()) {  // only a stray ")" stops the top-level alternation
      fail(ErrorCode::kSyntax, pos_, "unmatched )");
      return nullptr;
    }
    return root;
  }

 private:
  bool at_end() const { return pos_ >= pattern_.size(); }
  char peek() const { return pattern_[pos_]; }
  bool looking_at(std::string_view s) const { return pattern_.substr(pos_, s.size()) == s; }

  std::nullptr_t fail(ErrorCode code, std::size_t offset, const char* reason) {
    error_->code = code;
    error_->offset = offset;
    error_->reason = reason;
    return nullptr;
  }

  // Reads one UTF-8 character of the pattern.
  bool read_char(char32_t* c) {
    const Unit unit = decode_unit(pattern_, pos_);
    if (unit.value == kInvalidUnit) {
      fail(ErrorCode::kSyntax, pos_, "invalid UTF-8 in pattern");
      return false;
    }
    *c = unit.value;
    pos_ += unit.size;
    return true;
  }

  std::unique_ptr<Node> literal_node(char32_t c, std::size_t offset) {
    auto node = make_node(NodeKind::kLiteral, offset);
    node->literal = c;
    node->fold_case = fold_case_ && case_orbit(c).size() > 1;
    return node;
  }

  std::unique_ptr<Node> class_node(CharSet chars, std::size_t offset) {
    auto node = make_node(NodeKind::kClass, offset);
    node->chars = std::move(chars);
    return node;
  }

  std::unique_ptr<Node> parse_alternation(int depth) {
    const std::size_t offset = pos_;
    std::unique_ptr<Node> first = parse_concat(depth);
    if (!first) return nullptr;
    if (at_end() || peek() != '|') return first;
    auto alt = make_node(NodeKind::kAlternate, offset);
    alt->children.push_back(std::move(first));
    while (!at_end() && peek() == '|') {
      ++pos_;
      std::unique_ptr<Node> next = parse_concat(depth);
      if (!next) return nullptr;
      alt->children.push_back(std::move(next));
    }
    return alt;
  }

  std::unique_ptr<Node> parse_concat(int depth) {
    const std::size_t offset = pos_;
    std::vector<std::unique_ptr<Node>> items;
    while (!at_end() && peek() != '|' && peek() != ')') {
      std::unique_ptr<Node> atom = parse_atom(depth);
      if (!atom) return nullptr;
      if (!parse_quantifier(atom)) return nullptr;
      items.push_back(std::move(atom));
    }
    if (items.empty()) return make_node(NodeKind::kEmpty, offset);
    if (items.size() == 1) return std::move(items[0]);
    auto concat = make_node(NodeKind::kConcat, offset);
    concat->children = std::move(items);
    return concat;
  }

  // Reads a decimal count for {n,m}; counts above the repeat limit fail.
  bool read_count(int* out) {
    const std::size_t start = pos_;
    long value = 0;
    while (!at_end() && peek() >= '0' && peek() <= '9') {
      value = value * 10 + (peek() - '0');
      if (value > kMaxRepeatCount) {
        fail(ErrorCode::kRepeatTooLarge, start, "repeat count too large");
        return false;
      }
      ++pos_;
    }
    if (pos_ == start) {
      fail(ErrorCode::kSyntax, start, "invalid repeat: expected a number");
      return false;
    }
    *out = static_cast<int>(value);
    return true;
  }

  bool is_quantifier_start() const {
    if (at_end()) return false;
    const char c = peek();
    return c == '*' || c == '+' || c == '?' || c == '{';
  }

  // Wraps `atom` in a repeat when a quantifier follows.
  bool parse_quantifier(std::unique_ptr<Node>& atom) {
    if (!is_quantifier_start()) return true;
    const std::size_t offset = pos_;
    if (atom->kind == NodeKind::kWordBoundary || atom->kind == NodeKind::kNotWordBoundary) {
      fail(ErrorCode::kSyntax, offset, "quantifier after an assertion");
      return false;
    }
    int min = 0;
    int max = kUnboundedRepeat;
    const char c = peek();
    ++pos_;
    if (c == '+') {
      min = 1;
    } else if (c == '?') {
      max = 1;
    } else if (c == '{') {
      if (!read_count(&min)) return false;
      max = min;
      if (!at_end() && peek() == ',') {
        ++pos_;
        max = kUnboundedRepeat;
        if (!at_end() && peek() != '}' && !read_count(&max)) return false;
      }
      if (at_end() || peek() != '}') {
        fail(ErrorCode::kSyntax, offset, "invalid repeat: missing closing }");
        return false;
      }
      ++pos_;
      if (max != kUnboundedRepeat && max < min) {
        fail(ErrorCode::kSyntax, offset, "invalid repeat: maximum below minimum");
        return false;
      }
    }
    bool greedy = true;
    if (!at_end() && peek() == '?') {
      greedy = false;
      ++pos_;
    }
    if (!at_end() && peek() == '+') {
      fail(ErrorCode::kSyntax, pos_, "possessive quantifiers are not supported");
      return false;
    }
    if (is_quantifier_start()) {
      fail(ErrorCode::kSyntax, pos_, "nested quantifier");
      return false;
    }
    auto repeat = make_node(NodeKind::kRepeat, atom->offset);
    repeat->min = min;
    repeat->max = max;
    repeat->greedy = greedy;
    repeat->children.push_back(std::move(atom));
    atom = std::move(repeat);
    return true;
  }

  std::unique_ptr<Node> parse_group(int depth) {
    const std::size_t offset = pos_;
    if (depth + 1 > kMaxNestingDepth) {
      return fail(ErrorCode::kTooDeep, offset, "groups nested too deeply");
    }
    ++pos_;  // "("
    bool capturing = true;
    if (looking_at("?:")) {
      capturing = false;
      pos_ += 2;
    } else if (looking_at("?i)")) {
      return fail(ErrorCode::kSyntax, offset, "(?i) is allowed only at the start of the pattern");
    } else if (looking_at("?")) {
      return fail(ErrorCode::kSyntax, offset, "unsupported group syntax");
    }
    std::unique_ptr<Node> body = parse_alternation(depth + 1);
    if (!body) return nullptr;
    if (at_end()) return fail(ErrorCode::kSyntax, offset, "missing closing )");
    ++pos_;  // ")"
    auto group = make_node(NodeKind::kGroup, offset);
    group->capturing = capturing;
    group->children.push_back(std::move(body));
    return group;
  }

  // The set named by a class escape letter (d D s S w W), or null for other letters.
  static const CharSet* class_escape_base(char c) {
    switch (c) {
      case 'd':
      case 'D':
        return &decimal_digit_chars();
      case 's':
      case 'S':
        return &white_space_chars();
      case 'w':
      case 'W':
        return &word_chars();
      default:
        return nullptr;
    }
  }

  static bool is_negated_class_escape(char c) { return c == 'D' || c == 'S' || c == 'W'; }

  // Closes `set` under simple case folding when the pattern is case-insensitive. Applied
  // before negation, so (?i)[^k] excludes K and the Kelvin sign as well.
  CharSet folded(CharSet set) const {
    if (fold_case_) set.add_case_orbits();
    return set;
  }

  // Single-character escapes shared by classes and the top level; sets *c on success.
  bool simple_escape(char letter, char32_t* c) {
    switch (letter) {
      case 'n':
        *c = '\n';
        return true;
      case 'r':
        *c = '\r';
        return true;
      case 't':
        *c = '\t';
        return true;
      case 'f':
        *c = '\f';
        return true;
      default:
        if (is_ascii_punctuation(static_cast<unsigned char>(letter))) {
          *c = static_cast<unsigned char>(letter);
          return true;
        }
        return false;
    }
  }

  std::unique_ptr<Node> parse_escape() {
    const std::size_t offset = pos_;
    ++pos_;  // "\"
    if (at_end()) return fail(ErrorCode::kSyntax, offset, "trailing backslash");
    const char letter = peek();
    ++pos_;
    if (letter == 'b') return make_node(NodeKind::kWordBoundary, offset);
    if (letter == 'B') return make_node(NodeKind::kNotWordBoundary, offset);
    if (const CharSet* base = class_escape_base(letter)) {
      // \d, \s and \w are closed under simple case folding (checked by
      // tests/regex/unicode_tables_test.cc), so (?i) leaves them and their negations alone.
      return class_node(is_negated_class_escape(letter) ? base->negated() : *base, offset);
    }
    char32_t c = 0;
    if (simple_escape(letter, &c)) return literal_node(c, offset);
    return fail(ErrorCode::kSyntax, offset, "unsupported escape");
  }

  // One class member: a single character (*is_single) or a set from \d \s \w and friends.
  bool parse_class_member(char32_t* single, CharSet* set, bool* is_single) {
    const std::size_t offset = pos_;
    if (peek() == '\\') {
      ++pos_;
      if (at_end()) {
        fail(ErrorCode::kSyntax, offset, "trailing backslash");
        return false;
      }
      const char letter = peek();
      ++pos_;
      if (const CharSet* base = class_escape_base(letter)) {
        *set = is_negated_class_escape(letter) ? base->negated() : *base;
        *is_single = false;
        return true;
      }
      if (simple_escape(letter, single)) {
        *is_single = true;
        return true;
      }
      fail(ErrorCode::kSyntax, offset, "unsupported escape in class");
      return false;
    }
    if (looking_at("[:") || looking_at("[=") || looking_at("[.")) {
      fail(ErrorCode::kSyntax, offset, "POSIX class syntax is not supported");
      return false;
    }
    *is_single = true;
    return read_char(single);
  }

  std::unique_ptr<Node> parse_class() {
    const std::size_t offset = pos_;
    ++pos_;  // "["
    bool negate = false;
    if (!at_end() && peek() == '^') {
      negate = true;
      ++pos_;
    }
    CharSet set;
    bool first = true;
    while (true) {
      if (at_end()) return fail(ErrorCode::kSyntax, offset, "missing closing ]");
      if (peek() == ']' && !first) break;
      first = false;
      const std::size_t member_offset = pos_;
      char32_t lo = 0;
      CharSet member_set;
      bool is_single = false;
      if (!parse_class_member(&lo, &member_set, &is_single)) return nullptr;
      const bool is_range =
          is_single && pos_ + 1 < pattern_.size() && peek() == '-' && pattern_[pos_ + 1] != ']';
      if (!is_range) {
        if (is_single) {
          set.add(lo);
        } else {
          set.add_set(member_set);
        }
        continue;
      }
      ++pos_;  // "-"
      char32_t hi = 0;
      if (!parse_class_member(&hi, &member_set, &is_single)) return nullptr;
      if (!is_single) return fail(ErrorCode::kSyntax, member_offset, "invalid class range");
      if (hi < lo) return fail(ErrorCode::kSyntax, member_offset, "class range out of order");
      set.add(lo, hi);
    }
    ++pos_;  // "]"
    CharSet chars = folded(std::move(set));
    return class_node(negate ? chars.negated() : std::move(chars), offset);
  }

  std::unique_ptr<Node> parse_atom(int depth) {
    const std::size_t offset = pos_;
    switch (peek()) {
      case '(':
        return parse_group(depth);
      case '[':
        return parse_class();
      case '\\':
        return parse_escape();
      case '.':
        ++pos_;
        return class_node(any_but_newline_chars(), offset);
      case '*':
      case '+':
      case '?':
        return fail(ErrorCode::kSyntax, offset, "quantifier without anything to repeat");
      case '{':
        return fail(ErrorCode::kSyntax, offset, "quantifier without anything to repeat");
      case '^':
      case '$':
        return fail(ErrorCode::kSyntax, offset, "anchors are not supported");
      default: {
        char32_t c = 0;
        if (!read_char(&c)) return nullptr;
        return literal_node(c, offset);
      }
    }
  }

  std::string_view pattern_;
  CompileError* error_;     // never null
  std::size_t pos_ = 0;     // next byte of pattern_ to read
  bool fold_case_ = false;  // the pattern began with (?i)
};

}  // namespace

std::unique_ptr<Node> parse_pattern(std::string_view pattern, CompileError* error) {
  return Parser(pattern, error).parse();
}

}  // namespace tolmark::regex
