// RegexSet: compiles each pattern on its own (its Pike VM reports the matches) and their union
// (the lazy DFA of lazy_dfa.h that finds the lines). See regex_set.h.
//
// The calls without a Scratch use one that belongs to the calling thread (thread_caches.h).
#include "regex/regex_set.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "regex/dfa_store.h"
#include "regex/lazy_dfa.h"
#include "regex/set_program.h"
#include "regex/thread_caches.h"

namespace tolmark::regex {

RegexSet::Scratch::Scratch() = default;
RegexSet::Scratch::Scratch(std::size_t max_cache_bytes) : max_cache_bytes_(max_cache_bytes) {}
RegexSet::Scratch::~Scratch() = default;
RegexSet::Scratch::Scratch(Scratch&&) noexcept = default;
RegexSet::Scratch& RegexSet::Scratch::operator=(Scratch&&) noexcept = default;

// Compiles the patterns in order and stops at the first failure, so `error` describes that pattern
// and `failed_index` names it; no set is built unless every pattern compiles.
std::optional<RegexSet> RegexSet::compile(std::span<const std::string_view> patterns,
                                          CompileError* error, std::size_t* failed_index) {
  std::vector<Regex> regexes;
  regexes.reserve(patterns.size());
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    std::optional<Regex> regex = Regex::compile(patterns[i], error);
    if (!regex) {
      if (failed_index != nullptr) *failed_index = i;
      return std::nullopt;
    }
    regexes.push_back(std::move(*regex));
  }
  return of(std::move(regexes));
}

// Lazily built per-64 unions; `built` makes parts() build them exactly once even when several
// threads ask at the same time.
struct RegexSet::Parts {
  std::once_flag built;
  std::vector<std::shared_ptr<const SetProgram>> programs;
};

RegexSet RegexSet::of(std::vector<Regex> regexes) {
  std::vector<const Program*> programs;
  programs.reserve(regexes.size());
  // The Program objects are owned by the Regexes' shared pointers, so these raw pointers stay
  // valid after `regexes` is moved into the set.
  for (const Regex& regex : regexes) programs.push_back(regex.program_.get());
  auto program = std::make_shared<SetProgram>(build_set_program(programs));
  // The fresh id is what a DfaCache is compared against to tell whether it still serves this
  // program.
  program->id = next_program_id();
  return RegexSet(std::move(regexes), std::move(program));
}

RegexSet::RegexSet(std::vector<Regex> regexes, std::shared_ptr<const SetProgram> program)
    : regexes_(std::move(regexes)),
      program_(std::move(program)),
      parts_(std::make_shared<Parts>()),
      stores_(std::make_shared<DfaStoreShelf>()) {}

const std::vector<std::shared_ptr<const SetProgram>>& RegexSet::parts() const {
  std::call_once(parts_->built, [&] {
    // Chunks of kMaxMaskPatterns: for 130 patterns the parts cover [0, 64), [64, 128) and [128,
    // 130).
    for (std::size_t first = 0; first < regexes_.size(); first += kMaxMaskPatterns) {
      const std::size_t last = std::min(regexes_.size(), first + kMaxMaskPatterns);
      std::vector<const Program*> some;
      for (std::size_t i = first; i < last; ++i) some.push_back(regexes_[i].program_.get());
      auto part = std::make_shared<SetProgram>(build_set_program(some, /*searches=*/false));
      part->id = next_program_id();
      parts_->programs.push_back(std::move(part));
    }
  });
  return parts_->programs;
}

bool RegexSet::next_matching_line(std::string_view text, std::size_t from, Scratch& scratch,
                                  Line* line, bool resume) const {
  if (program_->usable) {
    std::unique_ptr<DfaCache>& cache = scratch.cache_;
    // A cache that serves another set is replaced, and resume is cleared because the new cache
    // holds no walk in this text to continue.
    if (!cache || cache->set_id() != program_->id) {
      cache = std::make_unique<DfaCache>(
          stores_->get(*program_, DfaCache::Mode::kLines, scratch.max_cache_bytes_));
      resume = false;
    }
    LineSpan span;
    if (!cache->next_matching_line(text, from, &span, resume)) return false;
    *line = Line{span.begin, text.substr(span.begin, span.end - span.begin), span.next};
    return true;
  }
  // Too many unit classes for a DFA: pattern by pattern, line by line.
  while (from < text.size()) {
    // Fallback path for a set whose union is not usable as a DFA.
    if (program_->line_filter.enabled()) {  // lines without a required byte cannot match
      std::size_t q = program_->line_filter.find(text, from);
      if (q == ByteSetSearch::npos) return false;
      while (q > from && text[q - 1] != '\n') --q;
      from = q;
    }
    const void* lf = std::memchr(text.data() + from, '\n', text.size() - from);
    const std::size_t line_feed =
        lf == nullptr ? text.size()
                      : static_cast<std::size_t>(static_cast<const char*>(lf) - text.data());
    std::size_t end = line_feed;
    // A carriage return is dropped only directly before a line feed; at the end of text without a
    // line feed it stays in the line.
    if (lf != nullptr && end > from && text[end - 1] == '\r') --end;
    const std::string_view candidate = text.substr(from, end - from);
    const std::size_t next = lf == nullptr ? text.size() : line_feed + 1;
    // Each pattern sees only the candidate line, so the line's ends act as text ends for \b, as
    // the DFA path does.
    for (const Regex& regex : regexes_) {
      if (regex.find(candidate)) {
        *line = Line{from, candidate, next};
        return true;
      }
    }
    from = next;
  }
  return false;
}

std::uint64_t RegexSet::matching_patterns(std::string_view line, Scratch& scratch) const {
  // Over 64 patterns one word cannot hold the answer, so every bit is set and the caller asks each
  // pattern.
  if (regexes_.size() > kMaxMaskPatterns) return ~std::uint64_t{0};
  return matching_in(line, *program_, 0, scratch, &scratch.pattern_cache_);
}

void RegexSet::matching_patterns(std::string_view line, Scratch& scratch,
                                 std::vector<std::uint64_t>* words) const {
  // One word per 64 patterns, rounded up: 130 patterns give 3 words, an empty set gives none,
  // hence the empty check below.
  words->assign((regexes_.size() + kMaxMaskPatterns - 1) / kMaxMaskPatterns, 0);
  if (regexes_.size() <= kMaxMaskPatterns) {
    if (!words->empty())
      (*words)[0] = matching_in(line, *program_, 0, scratch, &scratch.pattern_cache_);
    return;
  }
  const std::vector<std::shared_ptr<const SetProgram>>& parts = this->parts();
  // Only grows, so caches made for other sets stay; matching_in replaces any whose id does not
  // match.
  scratch.part_caches_.resize(std::max(scratch.part_caches_.size(), parts.size()));
  for (std::size_t k = 0; k < parts.size(); ++k) {
    (*words)[k] =
        matching_in(line, *parts[k], k * kMaxMaskPatterns, scratch, &scratch.part_caches_[k]);
  }
}

std::uint64_t RegexSet::matching_in(std::string_view line, const SetProgram& program,
                                    std::size_t first, Scratch& scratch,
                                    std::unique_ptr<DfaCache>* cache) const {
  if (!program.usable) {  // too many unit classes for a DFA: pattern by pattern
    std::uint64_t matched = 0;
    const std::size_t last = std::min(regexes_.size(), first + kMaxMaskPatterns);
    for (std::size_t i = first; i < last; ++i) {
      // Bit positions are relative to `first`: pattern 70 in the part starting at 64 sets bit 6.
      if (regexes_[i].find(line)) matched |= std::uint64_t{1} << (i - first);
    }
    return matched;
  }
  if (!*cache || (*cache)->set_id() != program.id) {
    *cache = std::make_unique<DfaCache>(
        stores_->get(program, DfaCache::Mode::kPatterns, scratch.max_cache_bytes_));
  }
  return (*cache)->matching_patterns(line, 0);
}

RegexSet::Scratch& RegexSet::thread_scratch() const {
  auto& scratches = thread_caches().sets;
  for (auto& [id, scratch] : scratches) {
    if (id == program_->id) return scratch;
  }
  // When the thread already holds kThreadSetCaches scratches, the oldest one is dropped to make
  // room; the new one gets the default cache bound.
  if (scratches.size() >= kThreadSetCaches) scratches.erase(scratches.begin());
  scratches.emplace_back(program_->id, Scratch());
  return scratches.back().second;
}

}  // namespace tolmark::regex
