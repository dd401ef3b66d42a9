// Code-point range sets; see char_set.h.
#include "regex/char_set.h"

#include <algorithm>

namespace tolmark::regex {

namespace {

// Binary search over kCaseOrbit, which is sorted by code_point. It returns null for a code point
// with no entry, whose orbit is the code point alone.
const unicode::CaseOrbitEntry* find_orbit_entry(char32_t c) {
  const unicode::CaseOrbitEntry* begin = unicode::kCaseOrbit;
  const unicode::CaseOrbitEntry* end = begin + unicode::kCaseOrbitSize;
  const auto* it = std::lower_bound(
      begin, end, c,
      [](const unicode::CaseOrbitEntry& e, char32_t value) { return e.code_point < value; });
  return (it != end && it->code_point == c) ? it : nullptr;
}

}  // namespace

// Calls with lo > hi are ignored.
void CharSet::add(char32_t lo, char32_t hi) {
  if (lo > hi) return;
  // Insert keeping order, then merge the neighbours that overlap or touch.
  auto it = std::lower_bound(ranges_.begin(), ranges_.end(), lo,
                             [](const Range& r, char32_t v) { return r.hi + 1 < v; });
  // `it` is the first range that ends at or after lo - 1: it may merge with [lo, hi].
  if (it != ranges_.end() && it->lo <= lo && it->hi >= hi) return;  // already covered
  auto last = it;
  // Every range that starts at or before hi + 1 overlaps or touches the new one and is absorbed.
  // For example, adding ['d','f'] to [a-c],[x-z] absorbs [a-c] and stops at 'x', leaving
  // [a-f],[x-z].
  while (last != ranges_.end() && last->lo <= hi + 1) {
    lo = std::min(lo, last->lo);
    hi = std::max(hi, last->hi);
    ++last;
  }
  // The merged span replaces the absorbed ranges at the same position, so order is kept.
  it = ranges_.erase(it, last);
  ranges_.insert(it, Range{lo, hi});
}

void CharSet::add_set(const CharSet& other) {
  for (const Range& r : other.ranges_) add(r.lo, r.hi);
}

void CharSet::add_table(const unicode::CodePointRange* table, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) add(table[i].lo, table[i].hi);
}

void CharSet::add_case_orbits() {
  // For each range, visit only the orbit entries inside it: sets without cased letters, such
  // as \d and \s, cost one binary search per range.
  const std::vector<Range> original = ranges_;
  const unicode::CaseOrbitEntry* table_end = unicode::kCaseOrbit + unicode::kCaseOrbitSize;
  for (const Range& r : original) {
    const auto* e = std::lower_bound(
        unicode::kCaseOrbit, table_end, r.lo,
        [](const unicode::CaseOrbitEntry& entry, char32_t v) { return entry.code_point < v; });
    for (; e != table_end && e->code_point <= r.hi; ++e) {
      // Follows the orbit's next links around the cycle back to the starting entry. This relies on
      // every orbit member having its own table entry.
      for (char32_t m = e->next; m != e->code_point; m = find_orbit_entry(m)->next) add(m);
    }
  }
}

// The complement is the gaps between consecutive ranges. For example, {[0x41,0x5A]} gives [0,0x40]
// and [0x5B,0x10FFFF]. A range starting at 0 leaves no leading gap.
CharSet CharSet::negated() const {
  CharSet out;
  char32_t next = 0;
  for (const Range& r : ranges_) {
    if (r.lo > next) out.ranges_.push_back(Range{next, r.lo - 1});
    next = r.hi + 1;
  }
  // When the last range ends at U+10FFFF, next is past kMaxCodePoint and no tail is added.
  if (next <= kMaxCodePoint) out.ranges_.push_back(Range{next, kMaxCodePoint});
  return out;
}

bool CharSet::contains(char32_t c) const {
  // Finds the first range ending at or after c; c is a member only if that range also starts at or
  // before it.
  auto it = std::lower_bound(ranges_.begin(), ranges_.end(), c,
                             [](const Range& r, char32_t v) { return r.hi < v; });
  return it != ranges_.end() && it->lo <= c;
}

bool CharSet::contains_range(char32_t lo, char32_t hi) const {
  auto it = std::lower_bound(ranges_.begin(), ranges_.end(), lo,
                             [](const Range& r, char32_t v) { return r.hi < v; });
  // Because ranges never touch, a fully covered [lo, hi] must lie inside a single range.
  return it != ranges_.end() && it->lo <= lo && it->hi >= hi;
}

bool CharSet::operator==(const CharSet& other) const {
  // Comparing range lists is set equality, since the canonical form of a set is unique.
  if (ranges_.size() != other.ranges_.size()) return false;
  for (std::size_t i = 0; i < ranges_.size(); ++i) {
    if (ranges_[i].lo != other.ranges_[i].lo || ranges_[i].hi != other.ranges_[i].hi) return false;
  }
  return true;
}

std::vector<char32_t> case_orbit(char32_t c) {
  std::vector<char32_t> members{c};
  if (const unicode::CaseOrbitEntry* e = find_orbit_entry(c)) {
    // Collects the orbit by walking the cycle from c. A code point with no entry yields just {c}.
    for (char32_t m = e->next; m != c; m = find_orbit_entry(m)->next) members.push_back(m);
  }
  std::sort(members.begin(), members.end());
  return members;
}

}  // namespace tolmark::regex
