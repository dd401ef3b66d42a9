// The lazy DFA's states, transitions and line walk; see lazy_dfa.h.
#include "regex/lazy_dfa.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>

#include "regex/unicode.h"
#include "regex/utf8.h"

namespace tolmark::regex {

namespace {

// The walk's search for where a match may begin: when its recent searches skipped less than
// kDenseSkip bytes on average (each counted up to kMaxCounted), the walk steps through the next
// kDenseStretch bytes without searching, twice as many the next time, up to kMaxDenseStretch.
constexpr std::size_t kDenseSkip = 16;
constexpr std::size_t kMaxCounted = 1024;
constexpr std::size_t kDenseStretch = 256;
constexpr std::size_t kMaxDenseStretch = 64 * 1024;

// A transition entry as the search loops read it: other threads may be writing the table's
// other entries (dfa_store.h). An acquire load is a plain load on x86.
inline std::uint32_t load_entry(const std::int32_t* entry) {
  return static_cast<std::uint32_t>(std::atomic_ref<std::int32_t>(*const_cast<std::int32_t*>(entry))
                                        .load(std::memory_order_acquire));
}

// kFirstEnd entries carry whether a match ends before their unit (dfa_store.h).
std::int32_t first_end_entry(std::int32_t next, bool match_before) {
  if (!match_before) return next;
  return next == kDfaDead ? kDfaDeadAfterMatch : next | kDfaMatchBefore;
}
std::int32_t first_end_next(std::int32_t entry, bool* match_before) {
  *match_before = entry == kDfaDeadAfterMatch || (entry >= 0 && (entry & kDfaMatchBefore) != 0);
  if (entry == kDfaDeadAfterMatch) return kDfaDead;
  return entry >= 0 ? entry & ~kDfaMatchBefore : entry;
}

}  // namespace

DfaCache::DfaCache(std::shared_ptr<DfaStore> store)
    : store_(std::move(store)),
      program_(store_->program()),
      stride_(store_->stride()),
      mode_(store_->mode()),
      start_limit_(
          mode_ == Mode::kLines && program_.skips() ? static_cast<std::int32_t>(2 * stride_) : 0),
      visited_(program_.insts.size() * program_.states_per_pc, 0) {
  if (mode_ == Mode::kPatterns) {
    const std::size_t n = program_.starts.size();
    all_patterns_ = n >= kMaxMaskPatterns ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
  }
  std::lock_guard lock(store_->mutex());
  table_ = store_->current();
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
  for (std::uint32_t pc : state.pcs) {
    if (matched_ && first_match_ends) break;
    walk(pc, boundary);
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

void DfaCache::make_key(const std::vector<std::uint32_t>& pcs, bool prev_word,
                        std::uint64_t matched) {
  std::string& bytes = key_.bytes;
  bytes.assign(1, prev_word ? '\1' : '\0');
  bytes.append(reinterpret_cast<const char*>(pcs.data()), pcs.size() * sizeof(std::uint32_t));
  if (mode_ == Mode::kPatterns) {
    bytes.append(reinterpret_cast<const char*>(&matched), sizeof matched);
  }
  key_.hash = std::hash<std::string>()(bytes);
}

void DfaCache::adopt_current() {
  const std::shared_ptr<DfaTable>& current = store_->current();
  if (table_ == current) return;
  left_ = std::move(table_);
  table_ = current;
}

std::int32_t DfaCache::row_of(const std::vector<std::uint32_t>& pcs, bool prev_word, bool* cleared,
                              std::uint64_t matched) {
  const std::int32_t row = store_->intern(key_, pcs, prev_word, matched, cleared);
  adopt_current();  // a larger copy, or a fresh table after a clear
  return row;
}

std::int32_t DfaCache::start_row_by_hand(bool prev_word) {
  next_pcs_.clear();
  if (mode_ == Mode::kAnchored || mode_ == Mode::kFirstEnd) next_pcs_ = program_.starts;
  make_key(next_pcs_, prev_word, 0);
  std::lock_guard lock(store_->mutex());
  adopt_current();  // nothing is held at a start
  if (const std::int32_t row = table_->start_row(prev_word); row != kUnknown) return row;
  bool cleared = false;
  const std::int32_t row = row_of(next_pcs_, prev_word, &cleared);
  table_->set_start_row(prev_word, row);  // in the table row_of left us on
  return row;
}

std::int32_t DfaCache::transition(std::int32_t row, std::uint32_t cls) {
  const std::size_t entry = static_cast<std::size_t>(row) + cls;
  // A state never changes once added, and the states `row` belongs to stay alive while this
  // searcher holds them: the closure is taken with no lock, so that searchers build different
  // transitions at the same time, and the lock is taken only to add the result.
  const DfaStates* states = table_->states.get();
  const State& state = table_->state(static_cast<std::size_t>(row) / stride_);
  const bool word = program_.class_is_word[cls] != 0;
  match_before_ = false;
  // What the transition leads to: a special entry, or the state next_pcs_ (with `matched`).
  std::int32_t special = kUnknown;
  std::uint64_t matched = 0;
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
    // In order: the order is the state.
    if (next_pcs_.empty()) special = kDead;
  } else if (mode_ == Mode::kPatterns) {
    closure(state, state.prev_word != word);
    matched = state.matched | matched_patterns_;
    if (matched == all_patterns_) {
      special = kMatch;  // every pattern has matched: the walk has nothing more to learn
    } else {
      next_pcs_.clear();
      for (std::uint32_t pc : waiting_) {
        if (((matched >> program_.pattern_of_pc[pc]) & 1) == 0 && program_.accepts_class(pc, cls)) {
          next_pcs_.push_back(pc + 1);
        }
      }
      std::sort(next_pcs_.begin(), next_pcs_.end());
    }
  } else if (closure(state, state.prev_word != word)) {
    special = kMatch;
  } else {
    next_pcs_.clear();
    for (std::uint32_t pc : waiting_) {
      if (program_.accepts_class(pc, cls)) next_pcs_.push_back(pc + 1);
    }
    if (next_pcs_.empty() && mode_ == Mode::kAnchored) {
      special = kDead;
    } else {
      std::sort(next_pcs_.begin(), next_pcs_.end());
    }
  }
  if (special == kUnknown) make_key(next_pcs_, word, matched);

  std::lock_guard lock(store_->mutex());
  adopt_current();
  // When the store was cleared since, `row` is gone from the current table: the result is not
  // stored, and the walk goes on from the row of the next state in the current table.
  bool cleared = table_->states.get() != states;
  if (!cleared) {
    // Another searcher may have built it meanwhile.
    if (const std::int32_t known = table_->entry(entry); known != kUnknown) {
      return mode_ == Mode::kFirstEnd ? first_end_next(known, &match_before_) : known;
    }
  }
  const std::int32_t result =
      special != kUnknown ? special : row_of(next_pcs_, word, &cleared, matched);
  if (cleared) return result;
  table_->set_entry(entry,
                    mode_ == Mode::kFirstEnd ? first_end_entry(result, match_before_) : result);
  return result;
}

bool DfaCache::ends_in_match_by_hand(std::int32_t row) {
  const std::size_t index = static_cast<std::size_t>(row) / stride_;
  const DfaStates* states = table_->states.get();  // as in transition()
  const State& state = table_->state(index);
  // The end of the line is no word character.
  const bool match = closure(state, state.prev_word);
  matched_at_end_ = state.matched | matched_patterns_;
  std::lock_guard lock(store_->mutex());
  adopt_current();
  // Written once: a flag another searcher set meanwhile holds the same answer.
  if (table_->states.get() == states && table_->end_flag(index) < 0) {
    table_->set_end(index, match, matched_at_end_);
  }
  return match;
}

// Text with non-ASCII characters: ASCII bytes and well-formed two- and three-byte sequences
// (all of the Basic Multilingual Plane that Indian scripts use) step the DFA here without
// leaving the loop; anything else (line ends, four-byte or invalid sequences, transitions not
// built yet) returns to the caller's slow path at that position.
std::size_t DfaCache::run_mixed(const unsigned char* d, std::size_t n, std::size_t p,
                                std::int32_t* state, std::int32_t limit) {
  const std::int32_t* t = table_->entries.get();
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
    const std::uint32_t next = load_entry(row_column + s);
    if (static_cast<std::int32_t>(next) < limit) break;
    s = next;
    p += size;
  }
  *state = static_cast<std::int32_t>(s);
  return p;
}

std::size_t DfaCache::run(const unsigned char* d, std::size_t n, std::size_t p, std::int32_t* state,
                          std::int32_t limit) {
  const std::int32_t* t = table_->entries.get();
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
    const std::uint32_t next = load_entry(row_column + s);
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
  const std::int32_t next = table_->entry(static_cast<std::size_t>(state) + cls);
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
      start_word = next != table_->start_row(false);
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
      prev_word = next != table_->start_row(false);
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
    std::int32_t next = table_->entry(entry);
    bool before;
    if (next == kUnknown) {
      next = transition(s, cls);
      before = match_before_;
    } else {
      next = first_end_next(next, &before);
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
      return matched_at_end_;
    }
    std::size_t size = 1;
    const std::int32_t next = step_by_hand(text, p, s, &size);
    if (next == kMatch) return all_patterns_;
    p += size;
    s = next;
  }
}

}  // namespace tolmark::regex
