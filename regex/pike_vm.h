// The Pike VM: the only matcher of the engine. See pike_vm.cc.
#ifndef TOLMARK_REGEX_PIKE_VM_H_
#define TOLMARK_REGEX_PIKE_VM_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "regex/program.h"
#include "regex/regex.h"

namespace tolmark::regex {

// The Pike VM's working memory, kept by each thread between searches (thread_caches.h), so
// that a search allocates nothing once its thread has searched a program as large.
struct PikeScratch {
  struct Thread {
    std::uint32_t pc;   // consuming or match instruction the thread waits at
    std::size_t start;  // byte offset where its match began
  };
  // A pending branch of the closure walk: an instruction and the path's loop state (see
  // program.h: depth of the outermost loop entered within this closure, 0 if none).
  struct Branch {
    std::uint32_t pc;
    std::uint32_t state;
  };
  std::vector<Thread> clist;
  std::vector<Thread> nlist;
  std::vector<std::uint32_t> visited;  // (pc, state) -> generation it was last visited in
  std::uint32_t generation = 0;        // grows over every search of the thread
  std::vector<Branch> stack;
};

// Leftmost-first match of `program` beginning at or after byte `start` of `text`; the text
// before `start` is seen only by \b and \B. Uses the program's prefilter to skip text.
std::optional<Match> pike_vm_search(const Program& program, std::string_view text,
                                    std::size_t start);

}  // namespace tolmark::regex

#endif  // TOLMARK_REGEX_PIKE_VM_H_
