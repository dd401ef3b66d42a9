// The functions of libarchive, opened when the first archive is walked
// (base/shared_library.h): the calls in namespace tolmark::archives go through the variables
// declared here. Private to archives/.
#ifndef TOLMARK_ARCHIVES_LIBARCHIVE_FUNCTIONS_H_
#define TOLMARK_ARCHIVES_LIBARCHIVE_FUNCTIONS_H_

#include <archive.h>
#include <archive_entry.h>

#include <string>

#include "base/shared_library.h"

namespace tolmark::archives {

#define TOLMARK_LIBARCHIVE_FUNCTIONS(F) \
  F(archive_entry_filetype)             \
  F(archive_entry_is_encrypted)         \
  F(archive_entry_pathname)             \
  F(archive_entry_pathname_utf8)        \
  F(archive_error_string)               \
  F(archive_format)                     \
  F(archive_read_data)                  \
  F(archive_read_free)                  \
  F(archive_read_new)                   \
  F(archive_read_next_header)           \
  F(archive_read_open1)                 \
  F(archive_read_set_callback_data)     \
  F(archive_read_set_read_callback)     \
  F(archive_read_set_seek_callback)     \
  F(archive_read_support_filter_bzip2)  \
  F(archive_read_support_filter_gzip)   \
  F(archive_read_support_filter_xz)     \
  F(archive_read_support_filter_zstd)   \
  F(archive_read_support_format_7zip)   \
  F(archive_read_support_format_raw)    \
  F(archive_read_support_format_tar)    \
  F(archive_read_support_format_zip)    \
  F(archive_set_error)
TOLMARK_LIBARCHIVE_FUNCTIONS(TOLMARK_SHARED_FUNCTION)

// Opens the library once; empty, or why it could not be opened.
std::string load_libarchive();

}  // namespace tolmark::archives

#endif  // TOLMARK_ARCHIVES_LIBARCHIVE_FUNCTIONS_H_
