// Search for the next place where a match of a RegexSet's patterns may begin, by the start
// anchors of its patterns (start_anchor.h): the skip of a set whose patterns have no literal
// prefix. The set looks for each anchor's factor (nibble_search.h: 32 or 16 positions at
// once, each byte of the factor told by two table lookups) and answers the earliest start
// the anchors allow before the hits. The DFA walks from there and comes back here each time
// it is left with no thread alive, so text far from the factors is passed over without being
// stepped through.
//
// The set chooses one anchor per pattern so that few searches serve all: the patterns with a
// bounded anchor share one search, the factors joined byte by byte (four digits in a row serve
// the Aadhaar, PAN and mobile rules at once), and those with only a run-back anchor share
// another. The search is off when some pattern has no anchor, when it would take more than
// kMaxSearches searches, or when the factors are guessed to be so common that looking for them
// would cost more than it saves. Such a set may still be served when the patterns without a
// rare shared factor begin with keywords: those share one search of literals
// (literal_set_search.h), the rest the factor searches as above.
//
// Immutable after construction; thread-safe. A walk keeps its own Cursor. Tested by
// tests/regex/start_anchor_test.cc and through the set tests.
#ifndef TOLMARK_REGEX_START_SEARCH_H_
#define TOLMARK_REGEX_START_SEARCH_H_

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

#include "regex/literal_set_search.h"
#include "regex/nibble_search.h"
#include "regex/start_anchor.h"

namespace tolmark::regex {

class StartSearch {
 public:
  static constexpr std::size_t npos = std::string_view::npos;
  static constexpr std::size_t kMaxSearches = 4;
  static constexpr std::size_t kMaxRanges = 3;  // per factor byte, for the SIMD test

  // What a walk has learnt: per search, the factor's first occurrence at or after some earlier
  // position and the earliest start it allows. It stays true while the walk moves forward, so
  // a search runs again only once the walk has passed its hit (which keeps a walk linear).
  struct Cursor {
    std::array<bool, kMaxSearches> searched{};
    std::array<std::size_t, kMaxSearches> hit{};
    std::array<std::size_t, kMaxSearches> start{};
    LiteralSetSearch::Cursor literals;
  };

  StartSearch() = default;  // disabled
  // `anchors[i]`: the anchors pattern i offers (start_anchors()).
  explicit StartSearch(const std::vector<std::vector<StartAnchor>>& anchors);
  // The same, each pattern's anchors where its program keeps them (not copied).
  explicit StartSearch(const std::vector<const std::vector<StartAnchor>*>& anchors);

  bool enabled() const { return !searches_.empty() || literals_.enabled(); }
  // Smallest p >= from at which a match may begin, or npos. `from` is a unit boundary and so
  // is the answer. `*hit` is set to the factor's occurrence that allows it: asked again from
  // any position up to that occurrence, find() would answer that position itself, so a walk
  // need not ask before it has passed it. `lines`: the text is searched line by line, so no
  // match holds a line feed (a walk keeps to one mode with one cursor).
  std::size_t find(std::string_view text, std::size_t from, Cursor* cursor, std::size_t* hit,
                   bool lines = false) const;

  // For tests and tuning: the anchors searched for, and whether literals are.
  const std::vector<StartAnchor>& anchors() const { return anchors_; }
  bool searches_literals() const { return literals_.enabled(); }
  // For tests and tuning: searches with the kernels of `level` (at most best_simd_level();
  // kPortable is the SSE2 loop where the build has SSE2).
  void use_simd_level(SimdLevel level) {
    level_ = level;
    literals_.use_simd_level(level);
  }

 private:
  struct Search {
    // The factor's tables for the wide kernels (nibble_search.h).
    NibbleFactor nibbles;
    // For processors without them, the factor's bytes in the order the SSE2 loop tests them
    // (rarest first): each one's offset in the factor and the ranges that cover its set, every
    // range byte repeated 16 times (a vector constant).
    std::size_t offset[StartAnchor::kMaxFactor] = {};
    std::size_t ranges[StartAnchor::kMaxFactor] = {};
    alignas(16) unsigned char lo[StartAnchor::kMaxFactor][kMaxRanges][16] = {};
    alignas(16) unsigned char span[StartAnchor::kMaxFactor][kMaxRanges][16] = {};
    std::array<bool, 256> in_run{};  // run back: the run's bytes
  };
  std::size_t find_factor(std::size_t which, const unsigned char* d, std::size_t n,
                          std::size_t from) const;
  bool factor_at(const StartAnchor& anchor, const unsigned char* d, std::size_t at) const;

  // The earliest start the literals allow, folded into `best` (and `*hit` with it).
  void find_literals(std::string_view text, std::size_t from, Cursor* cursor, std::size_t* best,
                     std::size_t* hit) const;

  std::vector<StartAnchor> anchors_;
  std::vector<Search> searches_;
  LiteralSetSearch literals_;  // the patterns whose anchors are literals, when a set has them
  SimdLevel level_ = best_simd_level();
};

}  // namespace tolmark::regex

#endif  // TOLMARK_REGEX_START_SEARCH_H_
