// The bulk line scanner: applies chosen rule sets to a text line by line and reports every
// finding with its place (line, column, byte offset), its masked sample and, for callers that
// must act on it (redaction, keyed fingerprints), the full matched value.
//
// Lines are cut exactly as the secret leak scanner cuts them (for_each_line): a line feed ends
// a line, a carriage return directly before it is dropped, and a line's ends count as text ends
// for \b. Within one line the findings come out rule set by rule set, in the order of the sets
// given to the constructor, and within a set as its engine orders them:
//   - every match (the personal-data rules): rule by rule, each rule's matches left to right;
//   - first match per rule (the secret rules): rule by rule, the leftmost match of each;
//   - first rule only (the SQL rules): at most one finding, the leftmost match of the first
//     rule in table order that matches the line (the interceptor's verdict for that line).
// So a finding's column does not always grow within a line; lines are reported in text order.
//
// A text too large to hold is scanned piece by piece: scan() takes whole lines (the caller
// keeps the unfinished last line for the next call) and scan_line() takes one line, or one
// piece of an overlong line together with the bytes and characters of the line before it.
//
// Thread-safety: immutable after construction; scan and scan_line may run on any number of
// threads at once. The rule_set and rule views of a finding point into this scanner's rule
// sets and stay valid as long as the scanner lives.
// Tested by tests/engines/line_scanner_test.cc and the property test of tests/scan/.
#ifndef TOLMARK_ENGINES_LINE_SCANNER_H_
#define TOLMARK_ENGINES_LINE_SCANNER_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engines/rule_sets.h"
#include "regex/regex_set.h"

namespace tolmark::engines {

struct ScanFinding {
  std::string_view rule_set;   // the rule set's name
  std::string_view rule;       // the rule's name
  std::size_t rule_set_index;  // position of the rule set in LineScanner::sets()
  std::size_t rule_index;      // position of the rule in its set
  std::uint64_t line;          // 1 for the first line
  std::uint64_t column;        // 1-based, in bytes from the start of the line
  std::uint64_t char_column;   // 1-based, in characters (UTF-8 lead and ASCII bytes counted)
  std::uint64_t offset;        // byte offset of the match in the whole input
  std::string sample;          // what reports show: never the whole value
  std::string value;           // the whole match; never printed
  Confidence confidence = Confidence::kPattern;
  std::string fingerprint;  // keyed (tolmark-scan's suppressions); empty without a key
  Rejection rejection = Rejection::kNone;  // why a kRejected finding was rejected
};

// Where a piece of text starts in the whole input.
struct TextPosition {
  std::uint64_t line = 1;    // number of the piece's first line
  std::uint64_t offset = 0;  // byte offset of the piece's first byte
};

// Where a piece of an overlong line starts within that line.
struct LinePiece {
  std::uint64_t bytes_before = 0;  // bytes of the line before this piece
  std::uint64_t chars_before = 0;  // characters of the line before this piece
};

class LineScanner {
 public:
  using Visitor = std::function<void(ScanFinding&&)>;

  explicit LineScanner(std::vector<RuleSet> sets);

  const std::vector<RuleSet>& sets() const { return sets_; }

  // Scans the lines of `text` (cut as for_each_line cuts them); the first starts at `start`.
  // Lines where no rule matches cost one pass of the rule sets' combined automaton. Returns the
  // line feeds of `text`: the scan counts them to number its findings' lines anyway, so a caller
  // that needs the count (the reader, to number the next run) need not count them again.
  std::uint64_t scan(std::string_view text, TextPosition start, const Visitor& visit) const;

  // Scans one line (no line feed in it), or one piece of a line, whose first byte is at
  // byte `offset` of the input.
  void scan_line(std::string_view line, std::uint64_t line_number, std::uint64_t offset,
                 LinePiece piece, const Visitor& visit) const;

  // All findings of a whole text; for tests and small inputs.
  std::vector<ScanFinding> scan_all(std::string_view text) const;

 private:
  struct RuleRef {
    std::size_t set;
    std::size_t rule;
  };
  std::vector<RuleSet> sets_;
  std::vector<RuleRef> rule_refs_;  // every rule of every set, in reporting order
  // All rules in rule_refs_ order, to find the lines worth a closer look in one pass; unset
  // when the union does not compile (every line is then searched rule by rule).
  std::optional<regex::RegexSet> any_rule_;
};

}  // namespace tolmark::engines

#endif  // TOLMARK_ENGINES_LINE_SCANNER_H_
