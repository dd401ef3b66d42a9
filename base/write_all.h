// Writing a whole buffer to a file descriptor. A write may take only part of the buffer, or
// be interrupted by a signal before it takes anything; both are retried until every byte is
// written or the descriptor reports a real error. Thread-safety: as the descriptor's own;
// callers that need whole lines not to interleave serialise around the call.
// Tested by tests/base/write_all_test.cc.
#ifndef TOLMARK_BASE_WRITE_ALL_H_
#define TOLMARK_BASE_WRITE_ALL_H_

#include <string_view>

namespace tolmark::base {

// Writes all of `bytes` to `fd`. Returns 0, or the errno of the write that failed (EIO for a
// descriptor that accepts nothing, which would otherwise loop forever).
int write_all(int fd, std::string_view bytes);

}  // namespace tolmark::base

#endif  // TOLMARK_BASE_WRITE_ALL_H_
