// Pike VM: simulates the Thompson NFA of a Program over the text, one decoded unit at a time,
// keeping every live thread in priority order (the idea of RE2's nfa.cc, after Pike and
// Thompson). Time is O(text units x program size) and memory per search O(program size):
// two thread lists and one stack, allocated once per search, nothing per character.
//
// Leftmost-first rule: a thread list holds threads in the order a backtracking matcher would
// try them. Following a split adds its preferred branch first, and an instruction already in
// the list is not added again: a lower-priority thread at the same place with the same future
// can never win. A new thread starting at the current position is appended last (it starts
// further right than every live thread). When a thread reaches kMatch, that match is recorded
// and every lower-priority thread of the same step is cut; higher-priority threads run on and
// may replace it with a match they prefer. Once a match is known, no new thread starts.
//
// Threads carry only their start offset: captures are never reported.
//
// Skipping: whenever no thread is alive the prefilter names the next position where a match
// may begin, and the VM jumps there; each byte is still examined a bounded number of times,
// so the search stays linear. \b at a jump target looks at the unit before it, which may lie
// before the search start.
//
// Thread-safe: all state lives on the stack of the call. Tested by tests/regex/pike_vm_test.cc,
// tests/regex/semantics_test.cc and the exhaustive sweep in tests/regex/exhaustive_test.cc.
#include "regex/pike_vm.h"

#include <memory>
#include <utility>
#include <vector>

#include "regex/unicode.h"
#include "regex/utf8.h"

namespace tolmark::regex {

namespace {

struct Thread {
  std::uint32_t pc;   // instruction the thread waits at
  std::size_t start;  // byte offset where its match began
};

// A sparse set of instructions in insertion (= priority) order, cleared in O(1).
class ThreadList {
 public:
  explicit ThreadList(std::size_t capacity) : sparse_(capacity, 0), dense_(capacity) {}
  bool contains(std::uint32_t pc) const {
    const std::uint32_t i = sparse_[pc];
    return i < size_ && dense_[i].pc == pc;
  }
  void insert(std::uint32_t pc, std::size_t start) {
    sparse_[pc] = size_;
    dense_[size_++] = Thread{pc, start};
  }
  void clear() { size_ = 0; }
  bool empty() const { return size_ == 0; }
  std::uint32_t size() const { return size_; }
  const Thread& operator[](std::uint32_t i) const { return dense_[i]; }

 private:
  std::vector<std::uint32_t> sparse_;  // pc -> index into dense_ (valid if it points back)
  std::vector<Thread> dense_;          // threads in priority order
  std::uint32_t size_ = 0;             // live entries of dense_
};

class PikeVm {
 public:
  explicit PikeVm(const Program& program)
      : program_(program),
        clist_(program.insts.size()),
        nlist_(program.insts.size()),
        stack_(program.insts.size() + 1) {}

  std::optional<Match> search(std::string_view text, std::size_t start);

 private:
  // Adds the thread at `pc0` and its epsilon closure to `list`, in priority order.
  // `at_boundary` says whether \b holds at the position the list belongs to.
  void add_thread(ThreadList& list, std::uint32_t pc0, std::size_t start, bool at_boundary);

  const Program& program_;
  ThreadList clist_;                  // threads at the current position
  ThreadList nlist_;                  // threads at the next position
  std::vector<std::uint32_t> stack_;  // pending lower-priority branches of splits
};

void PikeVm::add_thread(ThreadList& list, std::uint32_t pc0, std::size_t start, bool at_boundary) {
  const std::vector<Inst>& insts = program_.insts;
  std::size_t depth = 0;
  stack_[depth++] = pc0;
  while (depth > 0) {
    std::uint32_t pc = stack_[--depth];
    while (true) {
      const Inst& inst = insts[pc];
      if (inst.op == Op::kLoop) {  // a router, never a thread: see program.h
        pc = list.contains(inst.x) ? inst.z : inst.y;
        continue;
      }
      if (list.contains(pc)) break;
      list.insert(pc, start);
      bool follow = true;
      switch (inst.op) {
        case Op::kJmp:
          pc = inst.x;
          break;
        case Op::kSplit:
          stack_[depth++] = inst.y;  // each split is inserted once, so the stack cannot overflow
          pc = inst.x;
          break;
        case Op::kNop:
          ++pc;
          break;
        case Op::kWordBoundary:
          follow = at_boundary;
          ++pc;
          break;
        case Op::kNotWordBoundary:
          follow = !at_boundary;
          ++pc;
          break;
        default:  // kChar, kClass, kMatch: the thread waits here
          follow = false;
          break;
      }
      if (!follow) break;
    }
  }
}

std::optional<Match> PikeVm::search(std::string_view text, std::size_t start) {
  const Prefilter& prefilter = program_.prefilter;
  std::size_t pos = align_to_boundary(text, start);
  if (!prefilter.may_match(text, pos)) return std::nullopt;

  ThreadList* clist = &clist_;
  ThreadList* nlist = &nlist_;
  std::optional<Match> best;
  Unit cur = decode_unit(text, pos);
  bool prev_word = is_word_unit(prev_unit(text, pos).value);
  while (true) {
    if (clist->empty()) {
      if (best) break;
      const std::size_t candidate = prefilter.next_candidate(text, pos);
      if (candidate == Prefilter::npos) break;
      if (candidate != pos) {
        pos = candidate;
        cur = decode_unit(text, pos);
        prev_word = is_word_unit(prev_unit(text, pos).value);
      }
    }
    const bool cur_word = is_word_unit(cur.value);
    const bool at_end = pos >= text.size();
    if (!best && (at_end ? prefilter.may_start_at_end()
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
  PikeVm vm(program);
  return vm.search(text, start);
}

}  // namespace tolmark::regex
