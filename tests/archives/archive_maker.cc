#include "tests/archives/archive_maker.h"

#include <archive.h>
#include <archive_entry.h>

#include <stdexcept>

namespace tolmark::testing {
namespace {

void check(archive* handle, int status) {
  if (status < ARCHIVE_WARN) throw std::runtime_error(archive_error_string(handle));
}

}  // namespace

std::string make_archive(const ArchiveRecipe& recipe) {
  archive* handle = archive_write_new();
  switch (recipe.format) {
    case ArchiveFormat::kZip:
      check(handle, archive_write_set_format_zip(handle));
      break;
    case ArchiveFormat::kTar:
      check(handle, archive_write_set_format_pax_restricted(handle));
      break;
    case ArchiveFormat::kSevenZip:
      check(handle, archive_write_set_format_7zip(handle));
      break;
    case ArchiveFormat::kRaw:
      check(handle, archive_write_set_format_raw(handle));
      break;
  }
  switch (recipe.filter) {
    case ArchiveFilter::kNone:
      break;
    case ArchiveFilter::kGzip:
      check(handle, archive_write_add_filter_gzip(handle));
      break;
    case ArchiveFilter::kBzip2:
      check(handle, archive_write_add_filter_bzip2(handle));
      break;
    case ArchiveFilter::kXz:
      check(handle, archive_write_add_filter_xz(handle));
      break;
    case ArchiveFilter::kZstd:
      check(handle, archive_write_add_filter_zstd(handle));
      break;
  }
  if (!recipe.passphrase.empty()) {
    check(handle, archive_write_set_options(handle, "zip:encryption=zipcrypt"));
    check(handle, archive_write_set_passphrase(handle, recipe.passphrase.c_str()));
  }
  // Room for the largest fixture (a bomb of a few MiB compresses to a few KiB).
  std::string bytes(std::size_t{1} << 22, '\0');
  std::size_t used = 0;
  archive_write_set_bytes_in_last_block(handle, 1);
  check(handle, archive_write_open_memory(handle, bytes.data(), bytes.size(), &used));
  for (const auto& [name, data] : recipe.members) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, name.c_str());
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    archive_entry_set_size(entry, static_cast<la_int64_t>(data.size()));
    archive_entry_set_mtime(entry, 1700000000, 0);
    check(handle, archive_write_header(handle, entry));
    if (archive_write_data(handle, data.data(), data.size()) !=
        static_cast<la_ssize_t>(data.size()))
      throw std::runtime_error(archive_error_string(handle));
    archive_entry_free(entry);
  }
  check(handle, archive_write_close(handle));
  archive_write_free(handle);
  bytes.resize(used);
  return bytes;
}

}  // namespace tolmark::testing
