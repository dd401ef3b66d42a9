// The pattern's DFAs, built on first use; see pattern_dfa.h.
#include "regex/pattern_dfa.h"

#include <vector>

#include "regex/lazy_dfa.h"
#include "regex/thread_caches.h"
#include "regex/utf8.h"

namespace tolmark::regex {
namespace {

// The anchored runs of one search step at most this many units per unit of text left.
constexpr std::size_t kBudgetPerUnit = 4;
// Floor on the anchored runs' budget, so a candidate near the end of the text still gets a useful
// number of steps.
constexpr std::size_t kMinBudget = 256;

}  // namespace

const SetProgram* PatternDfa::set(const Program& program) {
  // The programs and stores are built once, on the first call from any thread; if the set program
  // is unusable, set_ stays null and every later call returns null without trying again.
  std::call_once(built_, [&] {
    auto set = std::make_unique<SetProgram>(build_set_program({&program}));
    if (!set->usable) return;
    set->id = next_program_id();
    lines_ = std::make_shared<DfaStore>(*set, set->id, kPatternCacheBytes, DfaMode::kLines);
    anchored_ = std::make_shared<DfaStore>(*set, set->id, kPatternCacheBytes, DfaMode::kAnchored);
    first_end_ = std::make_shared<DfaStore>(*set, set->id, kPatternCacheBytes, DfaMode::kFirstEnd);
    set_ = std::move(set);
  });
  return set_.get();
}

PatternDfa::Start PatternDfa::leftmost_start(const Program& program, std::string_view text,
                                             std::size_t candidate, Prefilter::Cursor cursor,
                                             std::size_t* start) {
  const SetProgram* dfa = set(program);
  if (dfa == nullptr) return Start::kUnknown;
  // One unanchored pass: if no match begins at or after the candidate, no anchored run or Pike VM
  // thread is needed.
  if (!thread_pattern_cache(lines_).has_match(text, candidate)) {
    return Start::kNone;
  }
  DfaCache& anchored = thread_pattern_cache(anchored_);
  // For example, a candidate at 10 in 100 bytes of text gives 256 + 4 × 90 = 616 units for all
  // anchored runs together.
  std::size_t budget = kMinBudget + kBudgetPerUnit * (text.size() - candidate);
  for (std::size_t at = candidate; at != Prefilter::npos;) {
    // Each run draws on the shared budget and yields nullopt once it is spent.
    const std::optional<bool> here = anchored.anchored_match(text, at, &budget);
    if (!here) return Start::kUnknown;
    if (*here) {
      *start = at;
      return Start::kFound;
    }
    if (at >= text.size()) break;
    // Step past the whole current unit, then let the prefilter skip to the next candidate, reusing
    // its cursor.
    at = program.prefilter.next_candidate(text, at + decode_unit(text, at).size, cursor);
  }
  // Not reached: the unanchored DFA saw a match, so some candidate begins one.
  return Start::kUnknown;
}

std::optional<std::size_t> PatternDfa::preferred_end(const Program& program, std::string_view text,
                                                     std::size_t start) {
  const SetProgram* dfa = set(program);
  if (dfa == nullptr) return std::nullopt;
  return thread_pattern_cache(first_end_).preferred_end(text, start);
}

}  // namespace tolmark::regex
