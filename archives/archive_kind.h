// Which inputs are archives: decided by their first bytes, never by their names, so a
// renamed export is still opened and a file called "x.zip" that holds text is read as text.
//
// Recognised: zip (a local header, or the end record of an empty archive), POSIX tar ("ustar"
// at byte 257), gzip, bzip2, xz, zstd and 7z. Tested by tests/archives/archive_walk_test.cc.
#ifndef TOLMARK_ARCHIVES_ARCHIVE_KIND_H_
#define TOLMARK_ARCHIVES_ARCHIVE_KIND_H_

#include <cstddef>
#include <string_view>

namespace tolmark::archives {

// Bytes of an input's start that looks_like_archive needs (a tar header is 512 bytes).
inline constexpr std::size_t kSniffBytes = 512;

// `head`: the first kSniffBytes bytes of an input, or all of a shorter one.
bool looks_like_archive(std::string_view head);

}  // namespace tolmark::archives

#endif  // TOLMARK_ARCHIVES_ARCHIVE_KIND_H_
