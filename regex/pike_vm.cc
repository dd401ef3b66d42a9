// Pike VM: simulates the Thompson NFA of a Program over the text, one decoded unit at a time,
// keeping every live thread in priority order (the idea of RE2's nfa.cc, after Pike and
// Thompson). Time is O(text units x program size x (loop depth + 1)) and memory per search
// O(program size x (loop depth + 1)), both bounded at compile time (kMaxProgramInstructions):
// two thread lists, visit marks and one stack, allocated once per search and only when the
// prefilter finds a candidate; nothing is allocated per character.
//
// Leftmost-first rule: a thread list holds threads in the order a backtracking matcher would
// try them. The epsilon closure is walked depth-first, preferred branch of a split first, and
// a node already visited at this position is not walked again: a lower-priority path with the
// same future can never win. Nodes are (pc, loop state) pairs, so that loops whose body can
// match the empty string behave as in a backtracking matcher (see program.h). A new thread
// starting at the current position is appended last (it starts further right than every live
// thread). When a thread reaches kMatch, that match is recorded and every lower-priority
// thread of the same step is cut; higher-priority threads run on and may replace it with a
// match they prefer. Once a match is known, no new thread starts.
//
// Threads carry only their start offset: captures are never reported.
//
// Skipping: whenever no thread is alive the prefilter names the next position where a match
// may begin, and the VM jumps there; each byte is still examined a bounded number of times,
// so the search stays linear. \b at a jump target looks at the unit before it, which may lie
// before the search start.
//
// Thread-safe: all mutable state belongs to the call. Tested by tests/regex/pike_vm_test.cc,
// tests/regex/semantics_test.cc and the exhaustive sweep in tests/regex/exhaustive_test.cc.
#include "regex/pike_vm.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "regex/pattern_dfa.h"
#include "regex/thread_caches.h"
#include "regex/unicode.h"
#include "regex/utf8.h"

namespace tolmark::regex {

namespace {

// Threads of one position in priority order, in storage kept by the thread's scratch.
// Capacity: one per instruction.
class ThreadList {
 public:
  ThreadList(std::vector<PikeScratch::Thread>& storage, std::size_t capacity) : threads_(storage) {
    if (threads_.size() < capacity) threads_.resize(capacity);
  }
  void push(std::uint32_t pc, std::size_t start) {
    threads_[size_++] = PikeScratch::Thread{pc, start};
  }
  void clear() { size_ = 0; }
  bool empty() const { return size_ == 0; }
  std::uint32_t size() const { return size_; }
  const PikeScratch::Thread& operator[](std::uint32_t i) const { return threads_[i]; }

 private:
  std::vector<PikeScratch::Thread>& threads_;  // the first size_ are live
  std::uint32_t size_ = 0;
};

using Branch = PikeScratch::Branch;
using Thread = PikeScratch::Thread;

class PikeVm {
 public:
  PikeVm(const Program& program, PikeScratch& scratch)
      : program_(program),
        states_per_pc_(program.max_loop_depth + 1),
        clist_(scratch.clist, program.insts.size()),
        nlist_(scratch.nlist, program.insts.size()),
        visited_(scratch.visited),
        generation_(scratch.generation),
        stack_(scratch.stack) {
    // Marks left by earlier searches, of this program or another, are of older generations.
    const std::size_t nodes = program.insts.size() * states_per_pc_;
    if (visited_.size() < nodes) visited_.resize(nodes, 0);
    if (stack_.size() < nodes + 1) stack_.resize(nodes + 1);
    next_generation();
  }

  // Searches from unit boundary `pos`, a prefilter candidate found with `cursor`. Anchored,
  // only matches that begin at `pos` are sought.
  std::optional<Match> search(std::string_view text, std::size_t pos, Prefilter::Cursor cursor,
                              bool anchored);

 private:
  // Starts a new closure generation: everything visited before is forgotten.
  void next_generation() {
    if (++generation_ == 0) {  // wrapped: clear once every 2^32 positions
      std::fill(visited_.begin(), visited_.end(), 0);
      generation_ = 1;
    }
  }
  // Marks (pc, state) visited in the current generation; false if it already was.
  bool visit(std::uint32_t pc, std::uint32_t state) {
    std::uint32_t& mark = visited_[pc * states_per_pc_ + state];
    if (mark == generation_) return false;
    mark = generation_;
    return true;
  }
  // Adds the thread at `pc0` and its epsilon closure to `list`, in priority order.
  // `at_boundary` says whether \b holds at the position the list belongs to.
  void add_thread(ThreadList& list, std::uint32_t pc0, std::size_t start, bool at_boundary);

  const Program& program_;
  const std::uint32_t states_per_pc_;    // loop states a path can be in
  ThreadList clist_;                     // threads at the current position
  ThreadList nlist_;                     // threads at the next position
  std::vector<std::uint32_t>& visited_;  // (pc, state) -> generation it was last visited in
  std::uint32_t& generation_;            // one per text position
  std::vector<Branch>& stack_;           // pending lower-priority branches of splits
};

void PikeVm::add_thread(ThreadList& list, std::uint32_t pc0, std::size_t start, bool at_boundary) {
  const std::vector<Inst>& insts = program_.insts;
  std::size_t depth = 0;
  stack_[depth++] = Branch{pc0, 0};
  while (depth > 0) {
    Branch b = stack_[--depth];
    while (true) {
      const Inst& inst = insts[b.pc];
      const bool waits = inst.op == Op::kChar || inst.op == Op::kClass || inst.op == Op::kMatch;
      // A waiting thread's future does not depend on the loop state: dedupe on pc alone.
      if (!visit(b.pc, waits ? 0 : b.state)) break;
      if (waits) {
        list.push(b.pc, start);
        break;
      }
      bool follow = true;
      switch (inst.op) {
        case Op::kJmp:
          b.pc = inst.x;
          break;
        case Op::kSplit:
          // Each (split, state) is visited once, so the stack cannot overflow.
          stack_[depth++] = Branch{inst.y, b.state};
          b.pc = inst.x;
          break;
        case Op::kNop:  // loop head: the outermost loop entered in this closure
          if (b.state == 0) b.state = inst.x;
          ++b.pc;
          break;
        case Op::kLoop:
          if (b.state != 0) {  // empty iteration: leave the loop
            if (b.state == inst.x) b.state = 0;
            b.pc = inst.z;
          } else {
            b.pc = inst.y;
          }
          break;
        case Op::kWordBoundary:
          follow = at_boundary;
          ++b.pc;
          break;
        case Op::kNotWordBoundary:
          follow = !at_boundary;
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

std::optional<Match> PikeVm::search(std::string_view text, std::size_t pos,
                                    Prefilter::Cursor cursor, bool anchored) {
  const Prefilter& prefilter = program_.prefilter;
  const std::size_t anchor = pos;

  ThreadList* clist = &clist_;
  ThreadList* nlist = &nlist_;
  std::optional<Match> best;
  Unit cur = decode_unit(text, pos);
  bool prev_word = is_word_unit(prev_unit(text, pos).value);
  while (true) {
    if (clist->empty()) {
      if (best || (anchored && pos != anchor)) break;
      const std::size_t candidate = prefilter.next_candidate(text, pos, cursor);
      if (candidate == Prefilter::npos) break;
      if (candidate != pos) {
        next_generation();
        pos = candidate;
        cur = decode_unit(text, pos);
        prev_word = is_word_unit(prev_unit(text, pos).value);
      }
    }
    const bool cur_word = is_word_unit(cur.value);
    const bool at_end = pos >= text.size();
    if (!best && (!anchored || pos == anchor) &&
        (at_end ? prefilter.may_start_at_end()
                : prefilter.may_start_with(static_cast<unsigned char>(text[pos])))) {
      add_thread(*clist, 0, pos, prev_word != cur_word);
    }
    if (at_end) {
      for (std::uint32_t i = 0; i < clist->size(); ++i) {
        const Thread& t = (*clist)[i];
        if (program_.insts[t.pc].op == Op::kMatch) {
          best = Match{t.start, pos};
          break;
        }
      }
      break;
    }
    const std::size_t next_pos = pos + cur.size;
    const Unit next = decode_unit(text, next_pos);
    const bool boundary_at_next = cur_word != is_word_unit(next.value);
    nlist->clear();
    next_generation();
    for (std::uint32_t i = 0; i < clist->size(); ++i) {
      const Thread& t = (*clist)[i];
      const Inst& inst = program_.insts[t.pc];
      bool consumed = false;
      switch (inst.op) {
        case Op::kChar:
          consumed = inst.x == cur.value;
          break;
        case Op::kClass:
          consumed = program_.classes[inst.x].matches(cur.value);
          break;
        case Op::kMatch:
          best = Match{t.start, pos};
          break;
        default:
          break;
      }
      if (inst.op == Op::kMatch) break;  // cut every lower-priority thread
      if (consumed) add_thread(*nlist, t.pc + 1, t.start, boundary_at_next);
    }
    std::swap(clist, nlist);
    pos = next_pos;
    cur = next;
    prev_word = cur_word;
  }
  return best;
}

}  // namespace

std::optional<Match> pike_vm_search(const Program& program, std::string_view text,
                                    std::size_t start) {
  if (start > text.size()) return std::nullopt;
  // Ask the prefilter first: text without a candidate costs no allocation at all.
  const std::size_t pos = align_to_boundary(text, start);
  Prefilter::Cursor cursor;
  const std::size_t candidate = program.prefilter.next_candidate(text, pos, cursor);
  if (candidate == Prefilter::npos) return std::nullopt;
  // Then the pattern's DFAs: where no match begins, no thread need be started at all, and
  // where the leftmost one begins, threads start there only.
  if (program.dfa != nullptr) {
    std::size_t begin = 0;
    switch (program.dfa->leftmost_start(program, text, candidate, cursor, &begin)) {
      case PatternDfa::Start::kNone:
        return std::nullopt;
      case PatternDfa::Start::kFound:
        // The bounds from the DFAs alone: no thread need run.
        if (const std::optional<std::size_t> end = program.dfa->preferred_end(program, text, begin))
          return Match{begin, *end};
        return PikeVm(program, thread_caches().pike).search(text, begin, cursor, true);
      case PatternDfa::Start::kUnknown:
        break;
    }
  }
  PikeVm vm(program, thread_caches().pike);
  return vm.search(text, candidate, cursor, false);
}

}  // namespace tolmark::regex
