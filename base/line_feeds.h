// Counting line feeds, which both the reader (every line of its input) and the line scanner (the
// text before each matching line) do over most of what they see. Thread-safe: a pure function.
#ifndef TOLMARK_BASE_LINE_FEEDS_H_
#define TOLMARK_BASE_LINE_FEEDS_H_

#include <cstdint>
#include <string_view>

namespace tolmark::base {

// The '\n' bytes in `text`.
std::uint64_t count_line_feeds(std::string_view text);

}  // namespace tolmark::base

#endif  // TOLMARK_BASE_LINE_FEEDS_H_
