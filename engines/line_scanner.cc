// The bulk line scanner. Every rule of every chosen set is numbered in reporting order (set by
// set, rule by rule). One RegexSet over all of them finds, in one pass, the lines where some
// rule matches; a second pass over each such line tells which rules match in it, and only
// those are searched, with the very Regex values of the engines; each set's reporting decides
// which of the matches become findings. A line where the union finds nothing is a line where
// no rule matches, so nothing is lost. Columns are
// counted from the line's start (plus the part of an overlong line already scanned), offsets from
// the input's start.
#include "engines/line_scanner.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "base/line_feeds.h"
#include "engines/secret_scanner.h"

namespace tolmark::engines {
namespace {

bool is_utf8_continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// Characters in `text`: every byte that is not a continuation byte starts one. A stray
// continuation byte is not counted; this matches the pattern engine for valid text and only
// shifts the character column of a finding that follows invalid bytes.
std::uint64_t count_chars(std::string_view text) {
  return static_cast<std::uint64_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return !is_utf8_continuation(c); }));
}

// How many letters and digits of `value` a sample shows: those at the same place as in the value,
// counted from the start and from the end (a mask may be shorter or longer than what it hides),
// whichever is more.
std::size_t shown_characters(std::string_view sample, std::string_view value) {
  const auto alnum = [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
           (static_cast<unsigned char>(c) & 0x80) != 0;
  };
  const std::size_t common = std::min(sample.size(), value.size());
  std::size_t from_start = 0;
  std::size_t from_end = 0;
  for (std::size_t i = 0; i < common; ++i) {
    if (sample[i] == value[i] && alnum(sample[i])) ++from_start;
    const char end_sample = sample[sample.size() - 1 - i];
    if (end_sample == value[value.size() - 1 - i] && alnum(end_sample)) ++from_end;
  }
  return std::max(from_start, from_end);
}

// Two rule sets may find the same value and mask it differently ("2345 6789 ****" and
// "XXXX XXXX 0124"): together the samples would show it whole. Findings whose matches overlap
// (directly or through others) form a group; when a group holds findings of several sets, all
// of them show one sample, the one that shows the fewest letters and digits of its own value
// (the first such in reporting order on a tie). The SQL verdict's matched text is no mask and
// stays as it is. Sorted by offset, so a long line with many
// findings costs n log n.
void share_strongest_masks(std::vector<ScanFinding>& findings, const std::vector<RuleSet>& sets) {
  if (findings.size() < 2) return;
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < findings.size(); ++i) {
    // The SQL verdict shows the text it matched, not a mask of a value: it takes no part.
    if (sets[findings[i].rule_set_index].reporting != LineReporting::kFirstRuleOnly) {
      order.push_back(i);
    }
  }
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return findings[a].offset < findings[b].offset;
  });
  std::size_t first = 0;
  while (first < order.size()) {
    std::uint64_t end = findings[order[first]].offset + findings[order[first]].value.size();
    std::size_t last = first + 1;
    while (last < order.size() && findings[order[last]].offset < end) {
      end = std::max<std::uint64_t>(
          end, findings[order[last]].offset + findings[order[last]].value.size());
      ++last;
    }
    bool several_sets = false;
    std::size_t strongest = order[first];
    std::size_t strongest_shown =
        shown_characters(findings[strongest].sample, findings[strongest].value);
    for (std::size_t k = first + 1; k < last; ++k) {
      const ScanFinding& finding = findings[order[k]];
      several_sets |= finding.rule_set_index != findings[order[first]].rule_set_index;
      const std::size_t shown = shown_characters(finding.sample, finding.value);
      if (shown < strongest_shown || (shown == strongest_shown && order[k] < strongest)) {
        strongest = order[k];
        strongest_shown = shown;
      }
    }
    if (several_sets) {
      const std::string sample = findings[strongest].sample;
      for (std::size_t k = first; k < last; ++k) findings[order[k]].sample = sample;
    }
    first = last;
  }
}

}  // namespace

LineScanner::LineScanner(std::vector<RuleSet> sets) : sets_(std::move(sets)) {
  for (std::size_t s = 0; s < sets_.size(); ++s) {
    for (std::size_t r = 0; r < sets_[s].rules.size(); ++r) rule_refs_.push_back(RuleRef{s, r});
  }
  // The rules' patterns are compiled already: the set shares them.
  std::vector<regex::Regex> patterns;
  for (const RuleRef& ref : rule_refs_) patterns.push_back(sets_[ref.set].rules[ref.rule].pattern);
  any_rule_ = regex::RegexSet::of(std::move(patterns));
}

void LineScanner::scan_line(std::string_view line, std::uint64_t line_number, std::uint64_t offset,
                            LinePiece piece, const Visitor& visit) const {
  // Characters before a match, counted on from the previous match: each rule's matches come
  // left to right, so a long line with many findings is counted about once per rule, not once
  // per finding.
  std::size_t counted_bytes = 0;
  std::uint64_t counted_chars = 0;
  auto chars_before = [&](std::size_t at) {
    if (at < counted_bytes) {
      counted_bytes = 0;
      counted_chars = 0;
    }
    counted_chars += count_chars(line.substr(counted_bytes, at - counted_bytes));
    counted_bytes = at;
    return counted_chars;
  };
  // With several rule sets, a line's findings are held until all are known, to share masks.
  const bool several_sets = sets_.size() > 1;
  std::vector<ScanFinding> held;
  auto report = [&](const RuleRef& ref, const regex::Match& match,
                    std::optional<Confidence> known = std::nullopt,
                    Rejection rejection = Rejection::kNone) {
    const RuleSet& set = sets_[ref.set];
    const std::string_view value = line.substr(match.begin, match.size());
    ScanFinding finding{
        set.name,
        set.rules[ref.rule].name,
        ref.set,
        ref.rule,
        line_number,
        piece.bytes_before + match.begin + 1,
        piece.chars_before + chars_before(match.begin) + 1,
        offset + match.begin,
        set.sample ? set.sample(ref.rule, value) : std::string(),
        std::string(value),
        known       ? *known
        : set.judge ? set.judge(ref.rule, value)
                    : Confidence::kPattern,
        std::string(),  // the fingerprint, given by tolmark-scan's suppressions
        rejection,
    };
    // A rule set's own check (its judge) that fails is the only other way to be rejected.
    if (finding.confidence == Confidence::kRejected && rejection == Rejection::kNone)
      finding.rejection = Rejection::kCheckFailed;
    if (several_sets) {
      held.push_back(std::move(finding));
    } else {
      visit(std::move(finding));
    }
  };

  // Which rules match at all, in one pass over the line: the others are not searched.
  std::vector<std::uint64_t> matching;
  if (any_rule_) any_rule_->matching_patterns(line, &matching);
  const RuleMask all_rules(std::move(matching));
  auto may_match = [&](std::size_t k) { return all_rules.may_match(k); };

  std::size_t decided_set = sets_.size();  // a first-rule-only set whose verdict is reached
  for (std::size_t k = 0; k < rule_refs_.size(); ++k) {
    const RuleRef& ref = rule_refs_[k];
    const RuleSet& set = sets_[ref.set];
    const regex::Regex& pattern = set.rules[ref.rule].pattern;
    if (set.match_line) {
      if (ref.rule != 0) continue;  // the set reports all its rules at once
      const RuleMask set_may_match = all_rules.slice(k, set.rules.size());
      if (set_may_match.none(set.rules.size())) continue;
      std::vector<RuleMatch> matches;
      set.match_line(line, set_may_match, matches);
      for (const RuleMatch& m : matches)
        report(RuleRef{ref.set, m.rule_index}, m.match, m.confidence, m.rejection);
      continue;
    }
    if (!may_match(k)) continue;
    switch (set.reporting) {
      case LineReporting::kEveryMatch:
        for (const regex::Match& match : pattern.find_all(line)) report(ref, match);
        break;
      case LineReporting::kFirstMatchPerRule:
        if (const auto match = pattern.find(line)) report(ref, *match);
        break;
      case LineReporting::kFirstRuleOnly:
        if (decided_set == ref.set) break;
        if (const auto match = pattern.find(line)) {
          report(ref, *match);
          decided_set = ref.set;
        }
        break;
    }
  }
  share_strongest_masks(held, sets_);
  for (ScanFinding& finding : held) visit(std::move(finding));
}

std::uint64_t LineScanner::scan(std::string_view text, TextPosition start,
                                const Visitor& visit) const {
  if (!any_rule_) {
    std::uint64_t line_number = start.line;
    for_each_line(text, [&](std::string_view line) {
      const auto begin = static_cast<std::uint64_t>(line.data() - text.data());
      scan_line(line, line_number++, start.offset + begin, LinePiece{}, visit);
    });
    return base::count_line_feeds(text);
  }
  // Line feeds are counted up to each matching line, and the rest after the last one: one pass
  // over the text in all.
  std::uint64_t line_number = start.line;
  std::size_t counted_to = 0;
  any_rule_->for_each_matching_line(text, [&](std::size_t begin, std::string_view line) {
    line_number += base::count_line_feeds(text.substr(counted_to, begin - counted_to));
    counted_to = begin;
    scan_line(line, line_number, start.offset + begin, LinePiece{}, visit);
  });
  return line_number - start.line + base::count_line_feeds(text.substr(counted_to));
}

std::vector<ScanFinding> LineScanner::scan_all(std::string_view text) const {
  std::vector<ScanFinding> findings;
  scan(text, TextPosition{},
       [&](ScanFinding&& finding) { findings.push_back(std::move(finding)); });
  return findings;
}

}  // namespace tolmark::engines
