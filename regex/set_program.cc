// Building the union program and its unit classes; see set_program.h.
//
// The classes come from cutting the code points at every range edge of every consuming
// instruction's set and of the word-character set; each piece gets a signature (which sets
// hold it) and equal signatures share a class. The invalid unit's signature is empty (no set
// holds it, it is no word character). Sets are compared once each: instructions with equal
// sets share a signature bit.
#include "regex/set_program.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string_view>

#include "regex/literal_search.h"
#include "regex/unicode.h"
#include "regex/utf8.h"

namespace tolmark::regex {

namespace {

// Above this many unit classes a DFA row gets too wide to be worth it.
constexpr std::size_t kMaxUnitClasses = 4000;

CharSet set_of(const Inst& inst, const std::vector<ClassMatcher>& classes) {
  CharSet set;
  if (inst.op == Op::kChar) {
    set.add(inst.x);
    return set;
  }
  const ClassMatcher& m = classes[inst.x];
  for (char32_t c = 0; c < 128; ++c) {
    if (m.matches(c)) set.add(c);
  }
  for (const CharSet::Range& r : m.high) set.add(r.lo, r.hi);
  return set;
}

// Whether looking for a line that holds one of `bytes` pays: not when the set holds one of the
// bytes that nearly every line of text has (space, the commonest letters, the line feed).
bool worth_filtering(const ByteSet& bytes) {
  static const int kCommon = byte_frequency_rank(static_cast<unsigned char>(','));
  for (unsigned b = 0; b < 256; ++b) {
    if (bytes[b] && byte_frequency_rank(static_cast<unsigned char>(b)) > kCommon) return false;
  }
  return true;
}

// The union of the patterns' required bytes; nullopt when some pattern has none.
std::optional<ByteSet> union_of_required_bytes(const std::vector<const Program*>& programs) {
  ByteSet bytes;
  for (const Program* program : programs) {
    if (!program->required_bytes) return std::nullopt;
    bytes |= *program->required_bytes;
  }
  return bytes;
}

}  // namespace

std::uint16_t SetProgram::class_of_high(char32_t unit) const {
  if (unit > kMaxCodePoint) return invalid_class;
  const auto it = std::upper_bound(interval_lo.begin(), interval_lo.end(), unit);
  return interval_class[static_cast<std::size_t>(it - interval_lo.begin()) - 1];
}

SetProgram build_set_program(const std::vector<const Program*>& programs, bool searches) {
  SetProgram set;
  if (const std::optional<ByteSet> required = union_of_required_bytes(programs);
      searches && required && worth_filtering(*required)) {
    set.line_filter = ByteSetSearch(*required);
  }

  // 1. Concatenate the instruction lists; remember each consuming instruction's set.
  std::map<std::vector<char32_t>, std::uint32_t> set_index;  // flattened ranges -> predicate
  std::vector<CharSet> predicates;
  std::vector<std::uint32_t> predicate_of_pc;
  std::vector<std::string_view> prefixes;
  std::uint32_t max_depth = 0;
  // A class repeated ({16}) is one class of the pattern used by many instructions: its set is
  // made once (large Unicode classes are most of the cost of a set's build).
  std::vector<std::uint32_t> predicate_of_class;
  for (const Program* program : programs) {
    const auto base = static_cast<std::uint32_t>(set.insts.size());
    set.starts.push_back(base);
    predicate_of_class.assign(program->classes.size(), UINT32_MAX);
    max_depth = std::max(max_depth, program->max_loop_depth);
    prefixes.push_back(program->prefilter.prefix());
    for (Inst inst : program->insts) {
      std::uint32_t predicate = UINT32_MAX;
      switch (inst.op) {
        case Op::kChar:
        case Op::kClass: {
          if (inst.op == Op::kClass && predicate_of_class[inst.x] != UINT32_MAX) {
            predicate = predicate_of_class[inst.x];
            break;
          }
          CharSet chars = set_of(inst, program->classes);
          std::vector<char32_t> key;
          for (const CharSet::Range& r : chars.ranges()) {
            key.push_back(r.lo);
            key.push_back(r.hi);
          }
          auto [it, added] =
              set_index.try_emplace(std::move(key), static_cast<std::uint32_t>(predicates.size()));
          if (added) predicates.push_back(std::move(chars));
          predicate = it->second;
          if (inst.op == Op::kClass) predicate_of_class[inst.x] = predicate;
          inst.op = Op::kClass;
          break;
        }
        case Op::kJmp:
          inst.x += base;
          break;
        case Op::kSplit:
          inst.x += base;
          inst.y += base;
          break;
        case Op::kLoop:
          inst.y += base;
          inst.z += base;
          break;
        default:
          break;
      }
      predicate_of_pc.push_back(predicate);
      set.pattern_of_pc.push_back(static_cast<std::uint32_t>(set.starts.size() - 1));
      set.insts.push_back(inst);
    }
  }
  set.states_per_pc = max_depth + 1;
  if (searches) set.skip = PairSearch(prefixes);
  if (searches && !set.skip.enabled()) {
    std::vector<const std::vector<StartAnchor>*> anchors;
    for (const Program* program : programs) anchors.push_back(&program->start_anchors);
    set.start = StartSearch(anchors);
  }

  // 2. Cut the code points into pieces at every range edge.
  std::vector<char32_t> edges = {0, kMaxCodePoint + 1};
  auto add_edges = [&](const CharSet& chars) {
    for (const CharSet::Range& r : chars.ranges()) {
      edges.push_back(r.lo);
      edges.push_back(r.hi + 1);
    }
  };
  for (const CharSet& p : predicates) add_edges(p);
  add_edges(word_chars());
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  const std::size_t pieces = edges.size() - 1;  // piece i is [edges[i], edges[i + 1])

  // 3. Signatures: bit j for predicate j, the last bit for "word character".
  const std::size_t bits = predicates.size() + 1;
  const std::size_t words = (bits + 63) / 64;
  std::vector<std::uint64_t> signature(pieces * words, 0);
  auto mark = [&](const CharSet& chars, std::size_t bit) {
    for (const CharSet::Range& r : chars.ranges()) {
      const auto first = static_cast<std::size_t>(
          std::lower_bound(edges.begin(), edges.end(), r.lo) - edges.begin());
      const auto last = static_cast<std::size_t>(
          std::lower_bound(edges.begin(), edges.end(), r.hi + 1) - edges.begin());
      for (std::size_t i = first; i < last; ++i) {
        signature[i * words + bit / 64] |= std::uint64_t{1} << (bit % 64);
      }
    }
  };
  for (std::size_t j = 0; j < predicates.size(); ++j) mark(predicates[j], j);
  mark(word_chars(), bits - 1);

  std::map<std::vector<std::uint64_t>, std::uint16_t> class_index;
  std::vector<std::vector<std::uint64_t>> class_signature;
  auto class_for = [&](std::vector<std::uint64_t> sig) -> std::uint32_t {
    auto [it, added] = class_index.try_emplace(sig, 0);
    if (added) {
      if (class_signature.size() >= kMaxUnitClasses) return UINT32_MAX;
      it->second = static_cast<std::uint16_t>(class_signature.size());
      class_signature.push_back(std::move(sig));
    }
    return it->second;
  };
  std::vector<std::uint16_t> piece_class(pieces);
  for (std::size_t i = 0; i < pieces; ++i) {
    const std::uint32_t c = class_for(std::vector<std::uint64_t>(
        signature.begin() + static_cast<std::ptrdiff_t>(i * words),
        signature.begin() + static_cast<std::ptrdiff_t>((i + 1) * words)));
    if (c == UINT32_MAX) return set;  // not usable
    piece_class[i] = static_cast<std::uint16_t>(c);
  }
  const std::uint32_t invalid = class_for(std::vector<std::uint64_t>(words, 0));
  if (invalid == UINT32_MAX) return set;
  set.invalid_class = static_cast<std::uint16_t>(invalid);
  set.class_count = static_cast<std::uint32_t>(class_signature.size());
  for (const auto& sig : class_signature) {
    set.class_is_word.push_back((sig[(bits - 1) / 64] >> ((bits - 1) % 64)) & 1);
  }

  // 4. Lookup tables: ASCII, the BMP in blocks of 256, intervals beyond.
  auto piece_of = [&](char32_t c) {
    return static_cast<std::size_t>(std::upper_bound(edges.begin(), edges.end(), c) -
                                    edges.begin()) -
           1;
  };
  const auto slow = static_cast<std::uint16_t>(set.class_count);
  for (unsigned b = 0; b < 256; ++b) {
    if (b < 128) set.ascii_class[b] = piece_class[piece_of(b)];
    set.byte_column[b] = (b >= 128 || b == '\n' || b == '\r') ? slow : set.ascii_class[b];
  }
  std::vector<std::uint16_t> block(256);
  for (char32_t hi = 0; hi < 256; ++hi) {
    std::size_t i = piece_of(hi << 8);
    if (edges[i + 1] >= (hi + 1) << 8) {  // the whole block lies in one piece
      set.bmp_block[hi] = piece_class[i];
      continue;
    }
    bool uniform = true;
    for (char32_t lo = 0; lo < 256; ++lo) {
      const char32_t c = (hi << 8) | lo;
      while (edges[i + 1] <= c) ++i;
      block[lo] = piece_class[i];
      uniform = uniform && block[lo] == block[0];
    }
    if (uniform) {
      set.bmp_block[hi] = block[0];
    } else {
      set.bmp_block[hi] =
          SetProgram::kBlockTable | static_cast<std::uint32_t>(set.bmp_tables.size() / 256);
      set.bmp_tables.insert(set.bmp_tables.end(), block.begin(), block.end());
    }
  }
  for (std::size_t i = piece_of(0x10000); i < pieces; ++i) {
    const char32_t lo = std::max<char32_t>(edges[i], 0x10000);
    if (!set.interval_class.empty() && set.interval_class.back() == piece_class[i]) continue;
    set.interval_lo.push_back(lo);
    set.interval_class.push_back(piece_class[i]);
  }

  // 5. Which classes each set accepts, one row per set (thousands of instructions share a few
  // hundred sets), and a last row of none for the instructions that consume nothing.
  set.accept_words = (set.class_count + 63) / 64;
  set.accepts.assign((predicates.size() + 1) * set.accept_words, 0);
  for (std::size_t j = 0; j < predicates.size(); ++j) {
    for (std::uint32_t k = 0; k < set.class_count; ++k) {
      if ((class_signature[k][j / 64] >> (j % 64)) & 1) {
        set.accepts[j * set.accept_words + k / 64] |= std::uint64_t{1} << (k % 64);
      }
    }
  }
  set.accept_row.reserve(set.insts.size());
  for (const std::uint32_t j : predicate_of_pc) {
    set.accept_row.push_back(j == UINT32_MAX ? static_cast<std::uint32_t>(predicates.size()) : j);
  }
  set.usable = true;
  return set;
}

}  // namespace tolmark::regex
