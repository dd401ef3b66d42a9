// The Pike VM: the only matcher of the engine. See pike_vm.cc.
#ifndef TOLMARK_REGEX_PIKE_VM_H_
#define TOLMARK_REGEX_PIKE_VM_H_

#include <cstddef>
#include <optional>
#include <string_view>

#include "regex/program.h"
#include "regex/regex.h"

namespace tolmark::regex {

// Leftmost-first match of `program` beginning at or after byte `start` of `text`; the text
// before `start` is seen only by \b and \B. Uses the program's prefilter to skip text.
std::optional<Match> pike_vm_search(const Program& program, std::string_view text,
                                    std::size_t start);

}  // namespace tolmark::regex

#endif  // TOLMARK_REGEX_PIKE_VM_H_
