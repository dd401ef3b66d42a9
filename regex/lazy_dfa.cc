// The lazy DFA's states, transitions and line walk; see lazy_dfa.h.
#include "regex/lazy_dfa.h"

#include <algorithm>
#include <cstring>

#include "regex/unicode.h"
#include "regex/utf8.h"

namespace tolmark::regex {

namespace {

constexpr std::size_t kMinStates = 8;            // kept whatever the byte bound
constexpr std::size_t kIndexEntryOverhead = 64;  // rough cost of one hash-map node
// Row offsets are 32-bit: a cache never grows past 1 GiB, whatever bound it is given.
constexpr std::size_t kMaxCacheBytes = std::size_t{1} << 30;
// The walk's search for where a match may begin: when its recent searches skipped less than
// kDenseSkip bytes on average (each counted up to kMaxCounted), the walk steps through the next
// kDenseStretch bytes without searching, twice as many the next time, up to kMaxDenseStretch.
constexpr std::size_t kDenseSkip = 16;
constexpr std::size_t kMaxCounted = 1024;
constexpr std::size_t kDenseStretch = 256;
constexpr std::size_t kMaxDenseStretch = 64 * 1024;

}  // namespace

DfaCache::DfaCache(const SetProgram& program, std::uint64_t set_id, std::size_t max_bytes,
                   Mode mode)
    : program_(program),
      set_id_(set_id),
      max_bytes_(std::min(max_bytes, kMaxCacheBytes)),
      stride_(program.class_count + 1),
      mode_(mode),
      start_limit_(mode == Mode::kLines && program.skips() ? static_cast<std::int32_t>(2 * stride_)
                                                           : 0),
      visited_(program.insts.size() * program.states_per_pc, 0) {
  if (mode_ == Mode::kPatterns) {
    const std::size_t n = program.starts.size();
    all_patterns_ = n >= kMaxMaskPatterns ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
  }
  clear();
}

void DfaCache::clear() {
  transitions_.clear();
  ends_before_.clear();
  states_.clear();
  pcs_.clear();
  index_.clear();
  index_bytes_ = 0;
  start_rows_[0] = start_rows_[1] = kUnknown;
  if (mode_ == Mode::kLines) {
    // The start states are the first two rows, so that the walk tells a return to one of them
    // by one comparison (kStartRows).
    for (const bool prev_word : {false, true}) {
      start_rows_[prev_word ? 1 : 0] =
          add_row(std::string(1, prev_word ? '\1' : '\0'), {}, prev_word, 0);
    }
  }
}

bool DfaCache::visit(std::uint32_t pc, std::uint32_t loop_state) {
  std::uint32_t& mark = visited_[pc * program_.states_per_pc + loop_state];
  if (mark == generation_) return false;
  mark = generation_;
  return true;
}

// The Pike VM's closure walk (pike_vm.cc), without priorities: every instruction reached
// counts, none is cut.
void DfaCache::walk(std::uint32_t pc0, bool boundary) {
  const std::vector<Inst>& insts = program_.insts;
  stack_.push_back(Branch{pc0, 0});
  while (!stack_.empty()) {
    Branch b = stack_.back();
    stack_.pop_back();
    while (true) {
      const Inst& inst = insts[b.pc];
      const bool waits = inst.op == Op::kClass || inst.op == Op::kMatch;
      if (!visit(b.pc, waits ? 0 : b.state)) break;
      if (inst.op == Op::kClass) {
        waiting_.push_back(b.pc);
        break;
      }
      if (inst.op == Op::kMatch) {
        matched_ = true;
        if (mode_ == Mode::kPatterns) {
          matched_patterns_ |= std::uint64_t{1} << program_.pattern_of_pc[b.pc];
        }
        if (mode_ == Mode::kFirstEnd) {
          // The match takes its place in the order; every branch after it has lower priority
          // and would be dropped at the next step, so none is walked.
          waiting_.push_back(b.pc);
          stack_.clear();
        }
        break;
      }
      bool follow = true;
      switch (inst.op) {
        case Op::kJmp:
          b.pc = inst.x;
          break;
        case Op::kSplit:
          stack_.push_back(Branch{inst.y, b.state});
          b.pc = inst.x;
          break;
        case Op::kNop:
          if (b.state == 0) b.state = inst.x;
          ++b.pc;
          break;
        case Op::kLoop:
          if (b.state != 0) {
            if (b.state == inst.x) b.state = 0;
            b.pc = inst.z;
          } else {
            b.pc = inst.y;
          }
          break;
        case Op::kWordBoundary:
          follow = boundary;
          ++b.pc;
          break;
        case Op::kNotWordBoundary:
          follow = !boundary;
          ++b.pc;
          break;
        default:
          follow = false;
          break;
      }
      if (!follow) break;
    }
  }
}

void DfaCache::next_generation() {
  if (++generation_ == 0) {
    std::fill(visited_.begin(), visited_.end(), 0);
    generation_ = 1;
  }
}

bool DfaCache::closure(const State& state, bool boundary) {
  next_generation();
  waiting_.clear();
  matched_ = false;
  matched_patterns_ = 0;
  // Only the patterns mode needs to know every pattern that matches.
  const bool first_match_ends = mode_ != Mode::kPatterns;
  // pcs_ may not move while we read it: walk() does not touch it.
  for (std::uint32_t i = state.pcs_begin; i < state.pcs_end; ++i) {
    if (matched_ && first_match_ends) break;
    walk(pcs_[i], boundary);
  }
  if (mode_ == Mode::kLines) {
    if (!matched_) add_start_closure(boundary);
  } else if (mode_ == Mode::kPatterns) {
    // A pattern that matched already starts no more threads. (Anchored, the starts are in
    // the start state's instructions, and nowhere else.)
    for (std::size_t i = 0; i < program_.starts.size(); ++i) {
      if ((state.matched >> i) & 1) continue;
      walk(program_.starts[i], boundary);
    }
  }
  stack_.clear();
  return matched_;
}

// Every pattern's start is walked at every transition the line walk builds, which with a few
// hundred patterns is most of the cost of building a state. What the starts reach depends on
// the boundary alone, so it is walked once per boundary and merged: the closure is plain
// reachability, so the union of what the state's instructions reach and what the starts reach
// is what walking both gives.
void DfaCache::add_start_closure(bool boundary) {
  StartClosure& cached = start_closure_[boundary ? 1 : 0];
  if (!cached.known) {
    const std::vector<std::uint32_t> waiting = std::move(waiting_);
    const bool matched = matched_;
    next_generation();
    waiting_.clear();
    matched_ = false;
    for (std::uint32_t start : program_.starts) {
      if (matched_) break;
      walk(start, boundary);
    }
    cached.known = true;
    cached.matched = matched_;
    cached.waiting = std::move(waiting_);
    // Back to the state's own walk, whose marks are gone: those of its waiting instructions
    // are all the merge needs.
    next_generation();
    waiting_ = waiting;
    matched_ = matched;
    for (std::uint32_t pc : waiting_) visited_[pc * program_.states_per_pc] = generation_;
  }
  if (cached.matched) {
    matched_ = true;
    return;
  }
  for (std::uint32_t pc : cached.waiting) {
    if (visit(pc, 0)) waiting_.push_back(pc);
  }
}

std::int32_t DfaCache::row_of(const std::vector<std::uint32_t>& pcs, bool prev_word, bool* cleared,
                              std::uint64_t matched) {
  key_.assign(1, prev_word ? '\1' : '\0');
  key_.append(reinterpret_cast<const char*>(pcs.data()), pcs.size() * sizeof(std::uint32_t));
  if (mode_ == Mode::kPatterns)
    key_.append(reinterpret_cast<const char*>(&matched), sizeof matched);
  if (auto it = index_.find(key_); it != index_.end()) return it->second;
  const std::size_t bytes = transitions_.size() * sizeof(std::int32_t) + ends_before_.size() +
                            states_.size() * sizeof(State) + pcs_.size() * sizeof(std::uint32_t) +
                            index_bytes_;
  if (states_.size() >= kMinStates && bytes + stride_ * sizeof(std::int32_t) > max_bytes_) {
    clear();
    ++resets_;
    *cleared = true;
    if (auto it = index_.find(key_); it != index_.end()) return it->second;  // a start state
  }
  return add_row(key_, pcs, prev_word, matched);
}

std::int32_t DfaCache::add_row(const std::string& key, const std::vector<std::uint32_t>& pcs,
                               bool prev_word, std::uint64_t matched) {
  const auto row = static_cast<std::int32_t>(states_.size() * stride_);
  State state;
  state.pcs_begin = static_cast<std::uint32_t>(pcs_.size());
  pcs_.insert(pcs_.end(), pcs.begin(), pcs.end());
  state.pcs_end = static_cast<std::uint32_t>(pcs_.size());
  state.prev_word = prev_word;
  state.ends_in_match = -1;
  state.matched = matched;
  state.matched_at_end = 0;
  states_.push_back(state);
  transitions_.resize(transitions_.size() + stride_, kUnknown);
  if (mode_ == Mode::kFirstEnd) ends_before_.resize(transitions_.size(), 0);
  index_bytes_ += key.size() + kIndexEntryOverhead;
  index_.emplace(key, row);
  return row;
}

std::int32_t DfaCache::start_row(bool prev_word) {
  std::int32_t& row = start_rows_[prev_word ? 1 : 0];
  if (row == kUnknown) {
    bool cleared = false;
    next_pcs_.clear();
    if (mode_ == Mode::kAnchored || mode_ == Mode::kFirstEnd) next_pcs_ = program_.starts;
    const std::int32_t r = row_of(next_pcs_, prev_word, &cleared);
    start_rows_[prev_word ? 1 : 0] = r;  // clear() may have reset the other one
    return r;
  }
  return row;
}

std::int32_t DfaCache::transition(std::int32_t row, std::uint32_t cls) {
  const State state = states_[static_cast<std::size_t>(row) / stride_];
  const bool word = program_.class_is_word[cls] != 0;
  std::int32_t result;
  match_before_ = false;
  if (mode_ == Mode::kFirstEnd) {
    // The Pike VM's step, in its order: the threads before the first that waits at the match
    // instruction go on where they accept the unit; that one and all after it stop.
    closure(state, state.prev_word != word);
    next_pcs_.clear();
    for (std::uint32_t pc : waiting_) {
      if (program_.insts[pc].op == Op::kMatch) {
        match_before_ = true;
        break;
      }
      if (program_.accepts_class(pc, cls)) next_pcs_.push_back(pc + 1);
    }
    if (next_pcs_.empty()) {
      result = kDead;
    } else {
      bool cleared = false;
      result = row_of(next_pcs_, word, &cleared);  // in order: the order is the state
      if (cleared) return result;                  // `row` is gone
    }
    ends_before_[static_cast<std::size_t>(row) + cls] = match_before_ ? 1 : 0;
  } else if (mode_ == Mode::kPatterns) {
    closure(state, state.prev_word != word);
    const std::uint64_t matched = state.matched | matched_patterns_;
    if (matched == all_patterns_) {
      result = kMatch;  // every pattern has matched: the walk has nothing more to learn
    } else {
      next_pcs_.clear();
      for (std::uint32_t pc : waiting_) {
        if (((matched >> program_.pattern_of_pc[pc]) & 1) == 0 && program_.accepts_class(pc, cls)) {
          next_pcs_.push_back(pc + 1);
        }
      }
      std::sort(next_pcs_.begin(), next_pcs_.end());
      bool cleared = false;
      result = row_of(next_pcs_, word, &cleared, matched);
      if (cleared) return result;  // `row` is gone
    }
  } else if (closure(state, state.prev_word != word)) {
    result = kMatch;
  } else {
    next_pcs_.clear();
    for (std::uint32_t pc : waiting_) {
      if (program_.accepts_class(pc, cls)) next_pcs_.push_back(pc + 1);
    }
    if (next_pcs_.empty() && mode_ == Mode::kAnchored) {
      result = kDead;
    } else {
      std::sort(next_pcs_.begin(), next_pcs_.end());
      bool cleared = false;
      result = row_of(next_pcs_, word, &cleared);
      if (cleared) return result;  // `row` is gone
    }
  }
  transitions_[static_cast<std::size_t>(row) + cls] = result;
  return result;
}

bool DfaCache::ends_in_match(std::int32_t row) {
  State& state = states_[static_cast<std::size_t>(row) / stride_];
  if (state.ends_in_match < 0) {
    // The end of the line is no word character.
    state.ends_in_match = closure(state, state.prev_word) ? 1 : 0;
    state.matched_at_end = state.matched | matched_patterns_;
  }
  return state.ends_in_match != 0;
}

// Text with non-ASCII characters: ASCII bytes and well-formed two- and three-byte sequences
// (all of the Basic Multilingual Plane that Indian scripts use) step the DFA here without
// leaving the loop; anything else (line ends, four-byte or invalid sequences, transitions not
// built yet) returns to the caller's slow path at that position.
std::size_t DfaCache::run_mixed(const unsigned char* d, std::size_t n, std::size_t p,
                                std::int32_t* state, std::int32_t limit) {
  const std::int32_t* t = transitions_.data();
  const std::uint16_t* column = program_.byte_column.data();
  std::size_t s = static_cast<std::uint32_t>(*state);  // as in run()
  while (p < n) {
    const unsigned b = d[p];
    std::uint32_t col;
    std::size_t size;
    if (b < 0x80) {
      col = column[b];
      size = 1;
    } else if (b >= 0xE0 && b <= 0xEF && p + 2 < n && (d[p + 1] & 0xC0) == 0x80 &&
               (d[p + 2] & 0xC0) == 0x80) {
      const char32_t c = ((b & 0x0Fu) << 12) | ((d[p + 1] & 0x3Fu) << 6) | (d[p + 2] & 0x3Fu);
      if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF)) break;  // overlong or surrogate: invalid
      col = program_.class_of(c);
      size = 3;
    } else if (b >= 0xC2 && b <= 0xDF && p + 1 < n && (d[p + 1] & 0xC0) == 0x80) {
      col = program_.class_of(((b & 0x1Fu) << 6) | (d[p + 1] & 0x3Fu));
      size = 2;
    } else {
      break;
    }
    const std::int32_t* row_column = t + col;
#if defined(__GNUC__)
    asm("" : "+r"(row_column));
#endif
    const auto next = static_cast<std::uint32_t>(row_column[s]);
    if (static_cast<std::int32_t>(next) < limit) break;
    s = next;
    p += size;
  }
  *state = static_cast<std::int32_t>(s);
  return p;
}

std::size_t DfaCache::run(const unsigned char* d, std::size_t n, std::size_t p, std::int32_t* state,
                          std::int32_t limit) {
  const std::int32_t* t = transitions_.data();
  const std::uint16_t* column = program_.byte_column.data();
  // The loop is bound by the chain from one state to the next, so that chain is one load: the
  // column's base comes from the text alone (the empty asm keeps the compiler from folding
  // the state back into the sum), and the state is kept unsigned (a 32-bit load widens it
  // with no separate step; a negative entry is never used as a state).
  std::size_t s = static_cast<std::uint32_t>(*state);
  while (p < n) {
    const std::int32_t* row_column = t + column[d[p]];
#if defined(__GNUC__)
    asm("" : "+r"(row_column));
#endif
    const auto next = static_cast<std::uint32_t>(row_column[s]);
    if (static_cast<std::int32_t>(next) < limit) break;
    s = next;
    ++p;
  }
  *state = static_cast<std::int32_t>(s);
  if (p < n && d[p] >= 0x80) p = run_mixed(d, n, p, state, limit);
  return p;
}

std::int32_t DfaCache::step_by_hand(std::string_view text, std::size_t p, std::int32_t state,
                                    std::size_t* size) {
  const auto b = static_cast<unsigned char>(text[p]);
  std::uint32_t cls;
  *size = 1;
  if (b < 0x80) {
    cls = program_.ascii_class[b];
  } else {
    const Unit unit = decode_unit(text, p);
    cls = program_.class_of(unit.value);
    *size = unit.size;
  }
  const std::int32_t next = transitions_[static_cast<std::size_t>(state) + cls];
  return next == kUnknown ? transition(state, cls) : next;
}

bool DfaCache::place_start(std::string_view text, std::size_t* p, bool* prev_word, bool lines) {
  if (!program_.skips() || *p < walk_.search_after) return true;
  std::size_t hit = StartSearch::npos;
  const std::size_t q = program_.skip.enabled()
                            ? program_.skip.find(text, *p)
                            : program_.start.find(text, *p, &walk_.cursor, &hit, lines);
  if (q == StartSearch::npos) return false;
  // Until the walk passes the hit, every search would answer where the walk is.
  if (hit != StartSearch::npos) walk_.search_after = std::max(walk_.search_after, hit + 1);
  // A search that skips nothing (the walk is already within the lead of a hit) says nothing
  // about how dense the hits are. Places close by say the text is dense with them: the walk
  // then steps through the next stretch instead of stopping and searching at every start
  // state, and the stretch doubles while the text stays dense.
  if (q == *p) return true;
  walk_.mean_skip_8 += std::min<std::size_t>(q - *p, kMaxCounted) - walk_.mean_skip_8 / 8;
  if (walk_.mean_skip_8 < 8 * kDenseSkip) {
    walk_.search_after = std::max(walk_.search_after, q + walk_.stretch);
    walk_.stretch = std::min(walk_.stretch * 2, kMaxDenseStretch);
  } else {
    walk_.stretch = kDenseStretch;
  }
  *prev_word = is_word_unit(prev_unit(text, q).value);
  *p = q;
  return true;
}

std::size_t DfaCache::run_walk(const unsigned char* d, std::size_t n, std::size_t p,
                               std::int32_t* state) {
  if (p < walk_.search_after) {
    const std::size_t end = std::min(n, walk_.search_after);
    p = run(d, end, p, state, 0);
    if (p < end || p >= n) return p;
  }
  return run(d, n, p, state, start_limit_);
}

bool DfaCache::next_matching_line(std::string_view text, std::size_t from, LineSpan* line,
                                  bool resume) {
  const auto* d = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  // Without a skip, the walk is at a start state only at line starts: there it passes over
  // the lines that hold none of the required bytes.
  const bool filtering = !program_.skips() && program_.line_filter.enabled();
  // A walk resumes only on its own text, forward: its cursor's hits are first occurrences at
  // or after a position it has passed.
  if (!resume || walk_.text != text.data() || walk_.size != n || from < walk_.from) {
    walk_ = Walk{};
    walk_.text = text.data();
    walk_.size = n;
  }
  walk_.from = from;

  // Reports the line that holds position p (p may be its end).
  auto report = [&](std::size_t p) {
    std::size_t begin = p;
    while (begin > from && d[begin - 1] != '\n') --begin;
    const void* lf = std::memchr(d + p, '\n', n - p);
    std::size_t end =
        lf == nullptr ? n : static_cast<std::size_t>(static_cast<const unsigned char*>(lf) - d);
    const std::size_t next = lf == nullptr ? n : end + 1;
    if (lf != nullptr && end > begin && d[end - 1] == '\r') --end;
    *line = LineSpan{begin, end, next};
    return true;
  };

  if (from >= n) return false;  // empty text has no lines, nor has the end of a text
  std::size_t p = from;
  bool start_word = false;  // whether the unit before a start position is a word character
  std::int32_t s = -1;      // < 0: at a start state, not yet placed
  while (true) {
    if (s < 0) {
      if (filtering) {
        const std::size_t q = program_.line_filter.find(text, p);
        if (q == ByteSetSearch::npos) return false;  // no line after p can match
        std::size_t line_start = q;
        while (line_start > p && d[line_start - 1] != '\n') --line_start;
        p = line_start;
      } else if (!place_start(text, &p, &start_word, /*lines=*/true)) {
        return false;  // no pattern matches the empty string
      }
      s = start_row(start_word);
    }
    p = run_walk(d, n, p, &s);
    if (p >= n) return ends_in_match(s) ? report(n) : false;
    const unsigned b = d[p];
    std::size_t line_end_width = 0;  // a line ends here: 1 for LF, 2 for CR LF
    if (b == '\n') {
      line_end_width = 1;
    } else if (b == '\r' && p + 1 < n && d[p + 1] == '\n') {
      line_end_width = 2;
    }
    if (line_end_width != 0) {
      if (ends_in_match(s)) return report(p);
      p += line_end_width;
      if (p >= n) return false;  // no line after a final line feed
      s = -1;
      start_word = false;
      continue;
    }
    std::size_t size = 1;
    const std::int32_t next = step_by_hand(text, p, s, &size);
    if (next == kMatch) return report(p);
    p += size;
    s = next;
    if (is_start_row(next)) {  // no thread is left: look for the next place a match may begin
      s = -1;
      start_word = next != start_rows_[0];
    }
  }
}

bool DfaCache::has_match(std::string_view text, std::size_t from) {
  const auto* d = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  walk_ = Walk{};
  std::size_t p = from;
  bool prev_word = is_word_unit(prev_unit(text, from).value);
  std::int32_t s = -1;
  while (true) {
    if (s < 0) {
      if (!place_start(text, &p, &prev_word, /*lines=*/false)) return false;
      s = start_row(prev_word);
    }
    p = run_walk(d, n, p, &s);
    if (p >= n) return ends_in_match(s);
    std::size_t size = 1;
    const std::int32_t next = step_by_hand(text, p, s, &size);
    if (next == kMatch) return true;
    p += size;
    s = next;
    if (is_start_row(next)) {
      s = -1;
      prev_word = next != start_rows_[0];
    }
  }
}

std::optional<bool> DfaCache::anchored_match(std::string_view text, std::size_t at,
                                             std::size_t* budget) {
  const auto* d = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t p = at;
  std::int32_t s = start_row(is_word_unit(prev_unit(text, at).value));
  while (true) {
    // Never past the budget: the fast loops may run on to its end and no further.
    const std::size_t limit = std::min(n, p + *budget);
    const std::size_t begin = p;
    p = run(d, limit, p, &s, 0);
    *budget -= p - begin;
    if (p >= n) return ends_in_match(s);
    if (*budget == 0) return std::nullopt;
    std::size_t size = 1;
    const std::int32_t next = step_by_hand(text, p, s, &size);
    if (next == kMatch) return true;
    if (next == kDead) return false;
    p += size;
    *budget -= std::min(*budget, size);
    s = next;
  }
}

std::optional<std::size_t> DfaCache::preferred_end(std::string_view text, std::size_t at) {
  const std::size_t n = text.size();
  std::size_t p = at;
  std::int32_t s = start_row(is_word_unit(prev_unit(text, at).value));
  std::optional<std::size_t> end;
  while (true) {
    if (p >= n) {
      if (ends_in_match(s)) end = n;
      return end;
    }
    const auto b = static_cast<unsigned char>(text[p]);
    std::uint32_t cls;
    std::size_t size = 1;
    if (b < 0x80) {
      cls = program_.ascii_class[b];
    } else {
      const Unit unit = decode_unit(text, p);
      cls = program_.class_of(unit.value);
      size = unit.size;
    }
    const std::size_t entry = static_cast<std::size_t>(s) + cls;
    std::int32_t next = transitions_[entry];
    bool before;
    if (next == kUnknown) {
      next = transition(s, cls);
      before = match_before_;
    } else {
      before = ends_before_[entry] != 0;
    }
    if (before) end = p;
    if (next == kDead) return end;
    p += size;
    s = next;
  }
}

std::uint64_t DfaCache::matching_patterns(std::string_view text, std::size_t from) {
  const auto* d = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t p = from;
  std::int32_t s = start_row(is_word_unit(prev_unit(text, from).value));
  while (true) {
    p = run(d, n, p, &s, 0);
    if (p >= n) {
      ends_in_match(s);
      return states_[static_cast<std::size_t>(s) / stride_].matched_at_end;
    }
    std::size_t size = 1;
    const std::int32_t next = step_by_hand(text, p, s, &size);
    if (next == kMatch) return all_patterns_;
    p += size;
    s = next;
  }
}

}  // namespace tolmark::regex
