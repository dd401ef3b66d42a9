// Archives made in the test process with libarchive's writer, so that the tests need no
// outside tool and every fixture is a few hundred bytes built next to the rows that use it.
#ifndef TOLMARK_TESTS_ARCHIVES_ARCHIVE_MAKER_H_
#define TOLMARK_TESTS_ARCHIVES_ARCHIVE_MAKER_H_

#include <string>
#include <utility>
#include <vector>

namespace tolmark::testing {

enum class ArchiveFormat { kZip, kTar, kSevenZip, kRaw };
enum class ArchiveFilter { kNone, kGzip, kBzip2, kXz, kZstd };

struct ArchiveRecipe {
  ArchiveFormat format = ArchiveFormat::kZip;
  ArchiveFilter filter = ArchiveFilter::kNone;
  std::vector<std::pair<std::string, std::string>> members;  // name, bytes (kRaw: one, unnamed)
  std::string passphrase;                                    // zip: encrypt every member
};

// The archive's bytes.
std::string make_archive(const ArchiveRecipe& recipe);

}  // namespace tolmark::testing

#endif  // TOLMARK_TESTS_ARCHIVES_ARCHIVE_MAKER_H_
