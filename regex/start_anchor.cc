// Start anchors of a parse tree; see start_anchor.h.
#include "regex/start_anchor.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>

#include "regex/ast.h"
#include "regex/char_set.h"
#include "regex/literal_search.h"
#include "regex/utf8.h"

namespace tolmark::regex {

namespace {

constexpr std::size_t kUnbounded = std::numeric_limits<std::size_t>::max();
// A repeat's minimum beyond this many bytes is counted as a gap: the factor lies near the start.
constexpr std::size_t kMaxCopies = StartAnchor::kMaxLead + StartAnchor::kMaxFactor;

std::size_t add_bounded(std::size_t a, std::size_t b) {
  return a > kUnbounded - b ? kUnbounded : a + b;
}

std::size_t times_bounded(std::size_t a, std::size_t count) {
  if (a == 0 || count == 0) return 0;
  return a > kUnbounded / count ? kUnbounded : a * count;
}

std::size_t utf8_length(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

// The bytes of 0x80 and above: every byte of a non-ASCII character's UTF-8 encoding.
ByteSet high_bytes() {
  ByteSet bytes;
  for (unsigned b = 0x80; b < 0x100; ++b) bytes.set(b);
  return bytes;
}

// The bytes a unit of a node that matches exactly one character may hold: its ASCII members,
// and every byte from 0x80 when it has others. nullopt for a node that is not one character.
std::optional<ByteSet> unit_bytes(const Node& node) {
  ByteSet bytes;
  switch (node.kind) {
    case NodeKind::kLiteral: {
      const std::vector<char32_t> chars =
          node.fold_case ? case_orbit(node.literal) : std::vector<char32_t>{node.literal};
      for (char32_t c : chars) {
        if (c >= 0x80) return bytes | high_bytes();
        bytes.set(c);
      }
      return bytes;
    }
    case NodeKind::kClass:
      for (const CharSet::Range& r : node.chars.ranges()) {
        if (r.hi >= 0x80) {
          for (char32_t c = r.lo; c < 0x80; ++c) bytes.set(c);
          return bytes | high_bytes();
        }
        for (char32_t c = r.lo; c <= r.hi; ++c) bytes.set(c);
      }
      return bytes;
    case NodeKind::kGroup:
      return unit_bytes(*node.children[0]);
    default:
      return std::nullopt;
  }
}

// The most bytes a node can match (kUnbounded when it has no bound). Recursion depth is
// bounded by the parse tree's depth (see ast.h).
std::size_t max_bytes(const Node& node) {
  switch (node.kind) {
    case NodeKind::kEmpty:
    case NodeKind::kWordBoundary:
    case NodeKind::kNotWordBoundary:
      return 0;
    case NodeKind::kLiteral: {
      std::size_t most = utf8_length(node.literal);
      if (node.fold_case) {
        for (char32_t c : case_orbit(node.literal)) most = std::max(most, utf8_length(c));
      }
      return most;
    }
    case NodeKind::kClass:
      return node.chars.empty() ? 0 : utf8_length(node.chars.ranges().back().hi);
    case NodeKind::kConcat: {
      std::size_t sum = 0;
      for (const auto& child : node.children) sum = add_bounded(sum, max_bytes(*child));
      return sum;
    }
    case NodeKind::kAlternate: {
      std::size_t most = 0;
      for (const auto& child : node.children) most = std::max(most, max_bytes(*child));
      return most;
    }
    case NodeKind::kRepeat: {
      const std::size_t body = max_bytes(*node.children[0]);
      if (node.max == kUnboundedRepeat) return body == 0 ? 0 : kUnbounded;
      return times_bounded(body, static_cast<std::size_t>(node.max));
    }
    case NodeKind::kGroup:
      return max_bytes(*node.children[0]);
  }
  return kUnbounded;
}

// Adds the bytes a node's matches may hold to `bytes`.
void add_gap_bytes(const Node& node, ByteSet& bytes) {
  if (const std::optional<ByteSet> own = unit_bytes(node)) {
    bytes |= *own;
    return;
  }
  for (const auto& child : node.children) add_gap_bytes(*child, bytes);
}

// One place in the top-level sequence: one character of a known class (a unit), or a gap of
// any length up to `most` bytes.
struct Slot {
  bool unit = false;
  ByteSet bytes;  // the bytes the place may hold
  std::size_t most = 0;
};

Slot unit_of(const ByteSet& bytes) { return Slot{true, bytes, bytes[0x80] ? 4u : 1u}; }

Slot gap_of(const Node& node) {
  Slot gap;
  gap.most = max_bytes(node);
  add_gap_bytes(node, gap.bytes);
  return gap;
}

void flatten(const Node& node, std::vector<Slot>& slots) {
  switch (node.kind) {
    case NodeKind::kEmpty:
    case NodeKind::kWordBoundary:
    case NodeKind::kNotWordBoundary:
      return;
    case NodeKind::kGroup:
      flatten(*node.children[0], slots);
      return;
    case NodeKind::kConcat:
      for (const auto& child : node.children) flatten(*child, slots);
      return;
    case NodeKind::kLiteral:
    case NodeKind::kClass:
      slots.push_back(unit_of(*unit_bytes(node)));
      return;
    case NodeKind::kRepeat:
      if (const std::optional<ByteSet> bytes = unit_bytes(*node.children[0])) {
        const Slot one = unit_of(*bytes);
        const auto min = static_cast<std::size_t>(node.min);
        const std::size_t copies = std::min(min, kMaxCopies);
        for (std::size_t i = 0; i < copies; ++i) slots.push_back(one);
        if (node.max == kUnboundedRepeat || static_cast<std::size_t>(node.max) > copies) {
          Slot rest{false, *bytes, kUnbounded};
          if (node.max != kUnboundedRepeat) {
            rest.most = times_bounded(one.most, static_cast<std::size_t>(node.max) - copies);
          }
          slots.push_back(rest);
        }
        return;
      }
      slots.push_back(gap_of(node));
      return;
    case NodeKind::kAlternate:
      slots.push_back(gap_of(node));
      return;
  }
}

// How often a byte of the set is guessed to occur at a position of ordinary text.
// (The commonest byte, a space, is taken as 8% of text, each next one 4.5% rarer.)
double set_frequency(const ByteSet& bytes) {
  static const std::array<double, 256> kByByte = [] {
    std::array<double, 256> table{};
    const int top = byte_frequency_rank(static_cast<unsigned char>(' '));
    for (unsigned b = 0; b < 256; ++b) {
      const int rank = byte_frequency_rank(static_cast<unsigned char>(b));
      table[b] = rank == 0 ? 0.0005 : 0.08 * std::pow(0.955, top - rank);
    }
    return table;
  }();
  // A set's choice of anchors weighs the same few hundred sets millions of times: each thread
  // keeps the last answer for each of a few hundred slots, found by a hash of the set's bits
  // (an object representation without padding, compared whole).
  static_assert(sizeof(ByteSet) == 4 * sizeof(std::uint64_t));
  struct Remembered {
    std::array<std::uint64_t, 4> key;
    double frequency;
  };
  using Table = std::array<Remembered, 512>;
  // Made by the threads that build sets, not in every thread's own storage.
  thread_local std::unique_ptr<Table> remembered;
  if (!remembered) remembered = std::make_unique<Table>();
  std::array<std::uint64_t, 4> key;
  std::memcpy(key.data(), &bytes, sizeof key);
  const std::uint64_t hash = (key[0] * 0x9E3779B97F4A7C15u) ^ (key[1] * 0xC2B2AE3D27D4EB4Fu) ^
                             (key[2] * 0x165667B19E3779F9u) ^ (key[3] * 0xD6E8FEB86659FD93u);
  Remembered& slot = (*remembered)[(hash ^ (hash >> 29)) % remembered->size()];
  // An empty slot holds the empty set's key and frequency 0, which is the empty set's answer.
  if (slot.key == key) return slot.frequency;
  // The set bits are taken a 64-bit word at a time, in ascending order.
  static const ByteSet kWord{~std::uint64_t{0}};
  double sum = 0;
  for (unsigned w = 0; w < 4; ++w) {
    std::uint64_t bits = ((bytes >> (64 * w)) & kWord).to_ullong();
    while (bits != 0) {
      sum += kByByte[64 * w + static_cast<unsigned>(std::countr_zero(bits))];
      bits &= bits - 1;
    }
  }
  slot = Remembered{key, std::min(sum, 1.0)};
  return slot.frequency;
}

// Anchors of literals. A pattern is read as a sequence of items (groups opened, sequences
// joined); the literals a match of items[i..] begins with are built item by item, at most
// kMaxLiteral bytes each. A nullptr item ends the literals: what follows is not known exactly.
using Literal = std::vector<ByteSet>;
using Items = std::vector<const Node*>;

// A unit with this many non-ASCII members or fewer has each one's UTF-8 form as a literal of
// its own (the folds of "k" and "s"); a unit with more ends the literals.
constexpr std::size_t kMaxWideMembers = 4;
// The guessed frequency of the bytes a run-back anchor of literals may walk back over, at most.
constexpr double kMaxRunFrequency = 0.3;
// Literals this rare are hit about a hundred times in a megabyte: a set gains little from rarer
// ones later in the pattern, and each place tried costs time when the set is built.
constexpr double kRareEnough = 1e-4;

void append_items(const Node& node, Items& items) {
  if (node.kind == NodeKind::kGroup) {
    append_items(*node.children[0], items);
  } else if (node.kind == NodeKind::kConcat) {
    for (const auto& child : node.children) append_items(*child, items);
  } else {
    items.push_back(&node);
  }
}

// The byte strings one character of the unit may be: its ASCII members as one byte set, each
// other member's UTF-8 form. nullopt when the node is not one character or has too many
// non-ASCII members.
std::optional<std::vector<Literal>> unit_forms(const Node& node) {
  std::vector<char32_t> wide;
  ByteSet ascii;
  auto add = [&](char32_t lo, char32_t hi) {
    for (char32_t c = lo; c <= hi && c < 0x80; ++c) ascii.set(c);
    for (char32_t c = std::max<char32_t>(lo, 0x80); c <= hi; ++c) {
      if (wide.size() == kMaxWideMembers) return false;
      wide.push_back(c);
    }
    return true;
  };
  switch (node.kind) {
    case NodeKind::kLiteral:
      for (char32_t c :
           node.fold_case ? case_orbit(node.literal) : std::vector<char32_t>{node.literal}) {
        if (!add(c, c)) return std::nullopt;
      }
      break;
    case NodeKind::kClass:
      for (const CharSet::Range& r : node.chars.ranges()) {
        if (!add(r.lo, r.hi)) return std::nullopt;
      }
      break;
    case NodeKind::kGroup:
      return unit_forms(*node.children[0]);
    default:
      return std::nullopt;
  }
  std::vector<Literal> forms;
  if (ascii.any()) forms.push_back({ascii});
  for (char32_t c : wide) {
    std::string bytes;
    append_utf8(c, bytes);
    Literal form;
    for (char b : bytes) form.push_back(ByteSet().set(static_cast<unsigned char>(b)));
    forms.push_back(std::move(form));
  }
  return forms;
}

void add_literal(Literal literal, std::vector<Literal>& out) {
  if (std::find(out.begin(), out.end(), literal) == out.end()) out.push_back(std::move(literal));
}

// The literals of at most `room` bytes that every match of items[i..] begins with; an empty
// one when some match may begin with anything (or be empty), and then only that one. Recursion
// depth is bounded by the tree's depth and `room`.
std::vector<Literal> literals_from(const Items& items, std::size_t i, std::size_t room) {
  const std::vector<Literal> anything = {Literal{}};
  if (room == 0 || i == items.size() || items[i] == nullptr) return anything;
  const Node& node = *items[i];
  std::vector<Literal> out;
  auto rest = [&](const Node* head, std::size_t copies, bool continues) {
    Items next;
    for (std::size_t c = 0; c < copies; ++c) append_items(*head, next);
    if (continues) {
      next.insert(next.end(), items.begin() + static_cast<std::ptrdiff_t>(i) + 1, items.end());
    } else {
      next.push_back(nullptr);
    }
    return literals_from(next, 0, room);
  };
  switch (node.kind) {
    case NodeKind::kEmpty:
    case NodeKind::kWordBoundary:
    case NodeKind::kNotWordBoundary:
      return literals_from(items, i + 1, room);
    case NodeKind::kAlternate:
      for (const auto& branch : node.children) {
        for (Literal& literal : rest(branch.get(), 1, true)) {
          if (literal.empty()) return anything;
          add_literal(std::move(literal), out);
        }
      }
      break;
    case NodeKind::kRepeat: {
      if (node.min == 0) return anything;
      const auto min = static_cast<std::size_t>(node.min);
      const std::size_t copies = std::min(min, room);
      out = rest(node.children[0].get(), copies, node.max == node.min && copies == min);
      break;
    }
    default: {
      const std::optional<std::vector<Literal>> forms = unit_forms(node);
      if (!forms) return anything;
      for (const Literal& form : *forms) {
        if (form.size() >= room) {
          add_literal(Literal(form.begin(), form.begin() + static_cast<std::ptrdiff_t>(room)), out);
          continue;
        }
        for (const Literal& tail : literals_from(items, i + 1, room - form.size())) {
          Literal literal = form;
          literal.insert(literal.end(), tail.begin(), tail.end());
          add_literal(std::move(literal), out);
          if (out.size() > StartAnchor::kMaxLiterals) return anything;
        }
      }
      break;
    }
  }
  if (out.size() > StartAnchor::kMaxLiterals) return anything;
  return out;
}

// The rarest anchor of literals of the pattern, from every place of its top-level sequence:
// a bounded distance after the start, or after parts whose bytes the match runs back over.
std::optional<StartAnchor> rarest_literals(const Node& root) {
  Items items;
  append_items(root, items);
  std::optional<StartAnchor> best;
  double best_frequency = 0;
  std::size_t lead = 0;
  ByteSet before;  // the bytes the items before may hold
  for (std::size_t i = 0; i < items.size() && !(best && best_frequency < kRareEnough); ++i) {
    StartAnchor anchor;
    anchor.lead = lead;
    if (lead > StartAnchor::kMaxLiteralLead) {
      anchor.lead = 0;
      anchor.run_back = true;
      anchor.run = before;
    }
    // A run of common bytes (letters, anything but a few) would be walked back over at every
    // occurrence: only a run of a few rarer ones, such as the blanks after a ";", will do.
    const bool worth_it = !anchor.run_back || factor_frequency({anchor.run}) <= kMaxRunFrequency;
    if (worth_it) anchor.literals = literals_from(items, i, StartAnchor::kMaxLiteral);
    lead = add_bounded(lead, max_bytes(*items[i]));
    add_gap_bytes(*items[i], before);
    if (!worth_it || anchor.literals[0].empty()) continue;
    // Summed only while it may still be the rarest: most places of a long pattern are not.
    double frequency = 0;
    for (const Literal& literal : anchor.literals) {
      frequency += factor_frequency(literal);
      if (best && frequency >= best_frequency) break;
    }
    frequency = std::min(frequency, 1.0);
    if (!best || frequency < best_frequency) {
      best_frequency = frequency;
      best = std::move(anchor);
    }
  }
  return best;
}

}  // namespace

std::vector<StartAnchor> start_anchors(const Node& root) {
  std::vector<Slot> slots;
  flatten(root, slots);
  std::vector<StartAnchor> anchors;
  std::size_t lead = 0;  // the most bytes before slot i
  ByteSet before;        // the bytes they may hold
  for (std::size_t i = 0; i < slots.size(); ++i) {
    if (slots[i].unit) {
      // The byte at offset j of the factor lies in unit i + j while the units before it are
      // one byte long; after a longer one, in any unit from i to i + j.
      StartAnchor anchor;
      ByteSet so_far;
      bool shifted = false;
      for (std::size_t j = i; j < slots.size() && slots[j].unit; ++j) {
        if (anchor.factor.size() == StartAnchor::kMaxFactor) break;
        so_far |= slots[j].bytes;
        anchor.factor.push_back(shifted ? so_far : slots[j].bytes);
        shifted = shifted || slots[j].most > 1;
      }
      if (lead <= StartAnchor::kMaxLead) {
        anchor.lead = lead;
        anchors.push_back(std::move(anchor));
      } else if ((anchor.factor[0] & before).none()) {
        anchor.run_back = true;
        anchor.run = before;
        anchors.push_back(std::move(anchor));
      }
    }
    lead = add_bounded(lead, slots[i].most);
    before |= slots[i].bytes;
  }
  if (std::optional<StartAnchor> literals = rarest_literals(root)) {
    anchors.push_back(std::move(*literals));
  }
  return anchors;
}

double literals_frequency(const StartAnchor& anchor) {
  double sum = 0;
  for (const std::vector<ByteSet>& literal : anchor.literals) sum += factor_frequency(literal);
  return std::min(sum, 1.0);
}

double factor_frequency(const std::vector<ByteSet>& factor) {
  double product = 1;
  for (const ByteSet& bytes : factor) product *= set_frequency(bytes);
  return product;
}

double joined_factor_frequency(const std::vector<ByteSet>& a, const std::vector<ByteSet>& b) {
  double product = 1;
  for (std::size_t j = 0; j < std::min(a.size(), b.size()); ++j) {
    product *= set_frequency(a[j] | b[j]);
  }
  return product;
}

}  // namespace tolmark::regex
