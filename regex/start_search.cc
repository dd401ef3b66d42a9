// See start_search.h.
#include "regex/start_search.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "regex/byte_set_search.h"
#include "regex/utf8.h"

namespace tolmark::regex {

namespace {

// Factors found more often than this per position of ordinary text (summed over the
// searches) start the DFA so often that the search costs more than the stepping it saves.
constexpr double kMaxFrequency = 0.01;
// What a search is guessed to cost per byte of text, in steps of the DFA: one pass of its
// SIMD loop, and for each hit a stop of the walk and the steps from the start before it.
constexpr double kScanCost = 0.1;
constexpr double kHitCost = 20;
// Each pattern offers its rarest few anchors to the joins, which try them all. Enough that a
// pattern's plainest factor stays among them: the PAN's four digits rank seventh of its own
// anchors, yet only they join the Aadhaar and mobile rules' digits without widening them.
constexpr std::size_t kOptionsPerPattern = 12;
// Beyond this many patterns with bounded anchors, they share one search without clustering.
constexpr std::size_t kMaxClustered = 24;
// A search of literals: a pattern joins it when its literals are rarer than this (summed). Its
// nibble loop costs a fifth of a step per byte and each place it lets through a few steps; it
// is chosen when it and the factor searches beside it cost less than this per byte.
constexpr double kMaxLiteralsFrequency = 0.02;
constexpr double kLiteralScanCost = 0.2;
constexpr double kConfirmCost = 4;
constexpr double kMaxLiteralsCost = 0.6;
constexpr std::size_t kMaxLiterals = 128;

using Options = std::vector<StartAnchor>;

// Joins two anchors of the same kind into one that both patterns' matches satisfy: the shorter
// factor, byte by byte the union of the sets; the longer lead, or the union of the runs.
StartAnchor join(const StartAnchor& a, const StartAnchor& b) {
  StartAnchor joined = a;
  joined.factor.resize(std::min(a.factor.size(), b.factor.size()));
  for (std::size_t j = 0; j < joined.factor.size(); ++j) joined.factor[j] |= b.factor[j];
  joined.lead = std::max(a.lead, b.lead);
  joined.run |= b.run;
  return joined;
}

// One search shared by the patterns whose options are in `patterns`, each pattern's anchor
// chosen to keep the joined factor rarest; every option is tried as the seed. A join is never
// rarer than either side, so a seed is dropped as soon as its join is no rarer than the best
// one so far: it could not win, and the rest of its joins would be wasted. Joins more common
// than `give_up` are not wanted at all: when every one is, the answer has no factor.
StartAnchor join_bounded(const std::vector<const Options*>& patterns,
                         double give_up = std::numeric_limits<double>::infinity()) {
  StartAnchor best;
  double best_frequency = std::nextafter(give_up, std::numeric_limits<double>::infinity());
  for (const Options* seeds : patterns) {
    for (const StartAnchor& seed : *seeds) {
      StartAnchor joined = seed;
      double frequency = factor_frequency(joined.factor);
      for (const Options* options : patterns) {
        if (frequency >= best_frequency) break;
        // Weighed without being made: only the pick is joined.
        const StartAnchor* pick = nullptr;
        double pick_frequency = std::numeric_limits<double>::infinity();
        for (const StartAnchor& option : *options) {
          const double candidate_frequency = joined_factor_frequency(joined.factor, option.factor);
          if (candidate_frequency < pick_frequency) {
            pick_frequency = candidate_frequency;
            pick = &option;
          }
        }
        joined = pick == nullptr ? StartAnchor{} : join(joined, *pick);
        frequency = pick_frequency;
      }
      if (frequency < best_frequency) {
        best_frequency = frequency;
        best = std::move(joined);
      }
    }
  }
  return best;
}

double search_cost(const StartAnchor& anchor) {
  const double lead = anchor.run_back ? 0 : static_cast<double>(anchor.lead);
  return kScanCost + (kHitCost + lead) * factor_frequency(anchor.factor);
}

// Groups the patterns with bounded anchors into searches: each starts alone, then the two
// whose joined search saves the most are joined while that saves anything, or while there are
// more than `max_searches`. A pair's join depends on its two groups alone, so it is computed
// once and kept until one of them is joined with a third: each round joins only the new
// group with the others, not every pair again.
std::vector<StartAnchor> cluster_bounded(const std::vector<Options>& bounded,
                                         std::size_t max_searches) {
  struct Group {
    std::vector<const Options*> patterns;
    StartAnchor joined;
  };
  struct Pair {
    double saving = 0;
    StartAnchor joined;
  };
  std::vector<Group> groups;
  if (bounded.size() > kMaxClustered) {
    // One search for all, or none: one more common than kMaxFrequency is not searched for.
    Group all;
    for (const Options& options : bounded) all.patterns.push_back(&options);
    StartAnchor joined = join_bounded(all.patterns, kMaxFrequency);
    if (joined.factor.empty()) return {};
    groups.push_back(Group{all.patterns, std::move(joined)});
  } else {
    for (const Options& options : bounded) {
      groups.push_back(Group{{&options}, join_bounded({&options})});
    }
  }
  auto pair_of = [&](std::size_t a, std::size_t b) {
    std::vector<const Options*> both = groups[a].patterns;
    both.insert(both.end(), groups[b].patterns.begin(), groups[b].patterns.end());
    Pair pair{0, join_bounded(both)};
    pair.saving =
        search_cost(groups[a].joined) + search_cost(groups[b].joined) - search_cost(pair.joined);
    return pair;
  };
  // pairs[b][a], a < b: the join of groups a and b.
  std::vector<std::vector<Pair>> pairs(groups.size());
  for (std::size_t b = 0; b < groups.size(); ++b) {
    for (std::size_t a = 0; a < b; ++a) pairs[b].push_back(pair_of(a, b));
  }
  while (groups.size() > 1) {
    double best_saving = -std::numeric_limits<double>::infinity();
    std::size_t best_a = 0;
    std::size_t best_b = 0;
    for (std::size_t a = 0; a < groups.size(); ++a) {
      for (std::size_t b = a + 1; b < groups.size(); ++b) {
        if (pairs[b][a].saving > best_saving) {
          best_saving = pairs[b][a].saving;
          best_a = a;
          best_b = b;
        }
      }
    }
    if (best_saving <= 0 && groups.size() <= max_searches) break;
    groups[best_a].patterns.insert(groups[best_a].patterns.end(), groups[best_b].patterns.begin(),
                                   groups[best_b].patterns.end());
    groups[best_a].joined = std::move(pairs[best_b][best_a].joined);
    groups.erase(groups.begin() + static_cast<std::ptrdiff_t>(best_b));
    pairs.erase(pairs.begin() + static_cast<std::ptrdiff_t>(best_b));
    for (std::size_t b = best_b; b < pairs.size(); ++b) {
      pairs[b].erase(pairs[b].begin() + static_cast<std::ptrdiff_t>(best_b));
    }
    for (std::size_t b = best_a + 1; b < groups.size(); ++b) pairs[b][best_a] = pair_of(best_a, b);
    for (std::size_t a = 0; a < best_a; ++a) pairs[best_a][a] = pair_of(a, best_a);
  }
  std::vector<StartAnchor> searches;
  for (Group& group : groups) searches.push_back(std::move(group.joined));
  return searches;
}

// The searches by factors of the patterns whose options are in `anchors`; nullopt when some
// pattern has no factor anchor, or when they would take too many searches or be too common.
std::optional<std::vector<StartAnchor>> choose_factor_searches(
    const std::vector<const Options*>& anchors, std::size_t max_searches, double max_frequency) {
  std::vector<Options> bounded;       // per pattern with a bounded anchor: its rarest few
  std::vector<StartAnchor> run_back;  // the rarest run-back anchor of each of the others
  for (const Options* options : anchors) {
    // A pattern joins the bounded searches unless its rarest anchor runs back.
    Options own_bounded;
    const StartAnchor* rarest = nullptr;
    for (const StartAnchor& option : *options) {
      if (!option.literals.empty()) continue;  // an anchor of literals: not a factor
      if (!option.run_back) {
        own_bounded.push_back(option);
      } else if (rarest == nullptr ||
                 factor_frequency(option.factor) < factor_frequency(rarest->factor)) {
        rarest = &option;
      }
    }
    std::stable_sort(own_bounded.begin(), own_bounded.end(),
                     [](const StartAnchor& a, const StartAnchor& b) {
                       return factor_frequency(a.factor) < factor_frequency(b.factor);
                     });
    if (own_bounded.size() > kOptionsPerPattern) own_bounded.resize(kOptionsPerPattern);
    if (rarest != nullptr && (own_bounded.empty() || factor_frequency(rarest->factor) <
                                                         factor_frequency(own_bounded[0].factor))) {
      run_back.push_back(*rarest);
    } else if (!own_bounded.empty()) {
      bounded.push_back(std::move(own_bounded));
    } else {
      return std::nullopt;  // a pattern that can start anywhere
    }
  }
  std::vector<StartAnchor> chosen;
  if (!run_back.empty()) {
    StartAnchor joined = run_back[0];
    for (std::size_t i = 1; i < run_back.size(); ++i) joined = join(joined, run_back[i]);
    if ((joined.factor[0] & joined.run).none()) {
      chosen.push_back(std::move(joined));
    } else {
      chosen = run_back;
    }
  }
  if (chosen.size() >= max_searches && !bounded.empty()) return std::nullopt;
  if (!bounded.empty()) {
    std::vector<StartAnchor> searches = cluster_bounded(bounded, max_searches - chosen.size());
    if (searches.empty()) return std::nullopt;  // too common to be worth searching for
    for (StartAnchor& anchor : searches) chosen.push_back(std::move(anchor));
  }
  double frequency = 0;
  for (const StartAnchor& anchor : chosen) frequency += factor_frequency(anchor.factor);
  if (chosen.size() > max_searches || frequency > max_frequency) return std::nullopt;
  return chosen;
}

// What one search of literals is guessed to cost per byte, in steps of the DFA: the nibble
// loop, a byte-by-byte confirmation at each place it lets through, and per hit a stop of the
// walk and the steps from the start before it.
double literal_search_cost(const LiteralSetSearch& search,
                           const std::vector<LiteralSetSearch::Literal>& literals) {
  double cost = kLiteralScanCost + kConfirmCost * search.candidate_rate();
  for (const LiteralSetSearch::Literal& literal : literals) {
    cost += (kHitCost + static_cast<double>(literal.lead)) * factor_frequency(literal.bytes);
  }
  return cost;
}

// For a set no factor search serves: the patterns with a rare enough anchor of literals share
// one search of literals (`*search`), and the others are served by factor searches if they
// can be; nullopt when that does not pay.
std::optional<std::vector<StartAnchor>> choose_with_literals(
    const std::vector<const Options*>& anchors, LiteralSetSearch* search) {
  std::vector<const Options*> rest;
  std::vector<LiteralSetSearch::Literal> literals;
  for (const Options* options : anchors) {
    const StartAnchor* own = nullptr;
    for (const StartAnchor& option : *options) {
      if (!option.literals.empty()) own = &option;
    }
    if (own == nullptr || literals_frequency(*own) > kMaxLiteralsFrequency) {
      rest.push_back(options);
      continue;
    }
    for (const std::vector<ByteSet>& bytes : own->literals) {
      literals.push_back(LiteralSetSearch::Literal{bytes, own->lead, own->run_back, own->run});
    }
    if (literals.size() > kMaxLiterals) return std::nullopt;
  }
  // Beyond this many the eight buckets' nibble tables let nearly every place through.
  if (literals.empty() || literals.size() > kMaxLiterals) return std::nullopt;
  std::optional<std::vector<StartAnchor>> chosen = std::vector<StartAnchor>{};
  double cost = 0;
  if (!rest.empty()) {
    chosen = choose_factor_searches(rest, StartSearch::kMaxSearches, kMaxFrequency);
    if (!chosen) return std::nullopt;
    for (const StartAnchor& anchor : *chosen) cost += search_cost(anchor);
  }
  LiteralSetSearch candidate(literals);
  if (cost + literal_search_cost(candidate, literals) > kMaxLiteralsCost) return std::nullopt;
  *search = std::move(candidate);
  return chosen;
}

std::vector<const Options*> addresses_of(const std::vector<Options>& anchors) {
  std::vector<const Options*> addresses;
  for (const Options& options : anchors) addresses.push_back(&options);
  return addresses;
}

}  // namespace

StartSearch::StartSearch(const std::vector<std::vector<StartAnchor>>& anchors)
    : StartSearch(addresses_of(anchors)) {}

StartSearch::StartSearch(const std::vector<const std::vector<StartAnchor>*>& anchors) {
  std::optional<std::vector<StartAnchor>> searches =
      choose_factor_searches(anchors, kMaxSearches, kMaxFrequency);
  if (!searches) searches = choose_with_literals(anchors, &literals_);
  if (!searches) return;
  std::vector<StartAnchor> chosen = std::move(*searches);

  anchors_ = std::move(chosen);
  for (const StartAnchor& anchor : anchors_) {
    Search search;
    std::vector<std::size_t> order;
    for (std::size_t j = 0; j < anchor.factor.size(); ++j) order.push_back(j);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      return factor_frequency({anchor.factor[a]}) < factor_frequency({anchor.factor[b]});
    });
    search.nibbles = nibble_factor(anchor.factor, order);
    for (std::size_t t = 0; t < order.size(); ++t) {
      const std::vector<ByteRange> ranges = covering_ranges(anchor.factor[order[t]], kMaxRanges);
      search.offset[t] = order[t];
      search.ranges[t] = ranges.size();
      for (std::size_t r = 0; r < ranges.size(); ++r) {
        std::memset(search.lo[t][r], ranges[r].lo, 16);
        std::memset(search.span[t][r], ranges[r].hi - ranges[r].lo, 16);
      }
    }
    for (unsigned b = 0; b < 256; ++b) search.in_run[b] = anchor.run_back && anchor.run[b];
    searches_.push_back(search);
  }
}

bool StartSearch::factor_at(const StartAnchor& anchor, const unsigned char* d,
                            std::size_t at) const {
  for (std::size_t j = 0; j < anchor.factor.size(); ++j) {
    if (!anchor.factor[j][d[at + j]]) return false;
  }
  return true;
}

std::size_t StartSearch::find_factor(std::size_t which, const unsigned char* d, std::size_t n,
                                     std::size_t from) const {
  const StartAnchor& anchor = anchors_[which];
  const std::size_t k = anchor.factor.size();
  std::size_t p = from;
  if (level_ != SimdLevel::kPortable) {
    const NibbleFactor& nibbles = searches_[which].nibbles;
    while (true) {
      const std::size_t at = find_nibble_candidate(nibbles, d, n, p, level_);
      if (at == npos || nibbles.exact || factor_at(anchor, d, at)) return at;
      p = at + 1;
    }
  }
#if defined(__SSE2__)
  const Search& search = searches_[which];
  // Bit i set when the byte at p + i + offset[t] may be in the set tested t-th.
  auto mask = [&](std::size_t t) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + p + search.offset[t]));
    __m128i hits = _mm_setzero_si128();
    for (std::size_t r = 0; r < search.ranges[t]; ++r) {
      const __m128i lo = _mm_load_si128(reinterpret_cast<const __m128i*>(search.lo[t][r]));
      const __m128i span = _mm_load_si128(reinterpret_cast<const __m128i*>(search.span[t][r]));
      // v - lo <= span, unsigned: the byte is in the range.
      const __m128i diff = _mm_sub_epi8(v, lo);
      hits = _mm_or_si128(hits, _mm_cmpeq_epi8(_mm_min_epu8(diff, span), diff));
    }
    return static_cast<unsigned>(_mm_movemask_epi8(hits));
  };
  while (p + k - 1 + 16 <= n) {
    // The rarest byte alone first: most blocks end there.
    unsigned hits = mask(0);
    for (std::size_t t = 1; t < k && hits != 0; ++t) hits &= mask(t);
    while (hits != 0) {  // the ranges may cover more than the sets: confirm each hit
      const std::size_t at = p + static_cast<std::size_t>(__builtin_ctz(hits));
      if (factor_at(anchor, d, at)) return at;
      hits &= hits - 1;
    }
    p += 16;
  }
#else
  (void)which;
#endif
  for (; p + k <= n; ++p) {
    if (factor_at(anchor, d, p)) return p;
  }
  return npos;
}

std::size_t StartSearch::find(std::string_view text, std::size_t from, Cursor* cursor,
                              std::size_t* hit_of_best, bool lines) const {
  const auto* d = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t best = npos;
  for (std::size_t i = 0; i < anchors_.size(); ++i) {
    if (!cursor->searched[i] || (cursor->hit[i] != npos && cursor->hit[i] < from)) {
      const std::size_t hit = find_factor(i, d, n, from);
      std::size_t start = hit;
      if (hit != npos && anchors_[i].run_back) {
        while (start > from && searches_[i].in_run[d[start - 1]]) --start;
      } else if (hit != npos) {
        // A start inside a character moves to its end: a match begins on a unit boundary.
        start = align_to_boundary(text, hit - std::min(hit - from, anchors_[i].lead));
      }
      // Line by line, a match that begins before a line feed ahead of the hit would hold it
      // (its factor lies at the hit or later), so this anchor's start moves past it: a walk
      // would otherwise step through the end of the line before, stopping there.
      if (lines && hit != npos && hit > start) {
        const std::size_t line_feed = text.substr(start, hit - start).rfind('\n');
        if (line_feed != std::string_view::npos) start += line_feed + 1;
      }
      cursor->searched[i] = true;
      cursor->hit[i] = hit;
      cursor->start[i] = start;
    }
    if (cursor->hit[i] == npos) continue;
    const std::size_t start = std::max(from, cursor->start[i]);
    if (start < best || (start == best && cursor->hit[i] < *hit_of_best)) {
      best = start;
      *hit_of_best = cursor->hit[i];
    }
  }
  if (literals_.enabled()) find_literals(text, from, cursor, &best, hit_of_best);
  return best;
}

void StartSearch::find_literals(std::string_view text, std::size_t from, Cursor* cursor,
                                std::size_t* best, std::size_t* hit_of_best) const {
  std::size_t hit = npos;
  const std::size_t start = literals_.find(text, from, &cursor->literals, &hit);
  if (start < *best || (start == *best && start != npos && hit < *hit_of_best)) {
    *best = start;
    *hit_of_best = hit;
  }
}

}  // namespace tolmark::regex
