// Fast search for a short byte string, the workhorse of the prefilter.
//
// The rarest byte of the needle (by a fixed guess of byte frequencies in source code and
// prose) is looked for with memchr while it proves rare; if it turns up more than about once
// per 512 bytes, the search switches to looking for the two rarest bytes together, 32
// positions at a time with SSE2 where the target has it (the "packed pair" idea of Hyperscan
// and Rust's memchr crate). Every position where they sit is then compared in full. Each
// byte of the haystack is looked at a bounded number of times per call.
//
// Immutable after construction; thread-safe. Tested by tests/regex/prefilter_test.cc.
#ifndef TOLMARK_REGEX_LITERAL_SEARCH_H_
#define TOLMARK_REGEX_LITERAL_SEARCH_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace tolmark::regex {

class LiteralSearch {
 public:
  LiteralSearch() = default;
  explicit LiteralSearch(std::string needle);

  // First occurrence of the needle at or after `from`, or npos. An empty needle is found at
  // `from`.
  std::size_t find(std::string_view haystack, std::size_t from) const;

  const std::string& needle() const { return needle_; }
  bool empty() const { return needle_.empty(); }

 private:
  std::string needle_;
  std::size_t rare1_ = 0;  // offset of the rarest byte of needle_
  std::size_t rare2_ = 0;  // offset of the second rarest (== rare1_ for one-byte needles)
};

// A guess of how common byte `b` is in source code and prose (higher = more common; 0 for
// bytes that are rare, such as control bytes and non-ASCII lead bytes). The one byte-rank table
// of the engine: the literal search picks the bytes it looks for by it, and the prefilter the
// rarer of two required literals.
int byte_frequency_rank(unsigned char b);

}  // namespace tolmark::regex

#endif  // TOLMARK_REGEX_LITERAL_SEARCH_H_
