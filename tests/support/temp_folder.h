// Folders of a test's own under the system's temporary folder, made by mkdtemp (so two runs of a
// test program at once never share one) and removed with everything in them when they go.
#ifndef TOLMARK_TESTS_SUPPORT_TEMP_FOLDER_H_
#define TOLMARK_TESTS_SUPPORT_TEMP_FOLDER_H_

#include <filesystem>
#include <string_view>

namespace tolmark::testing {

class TempFolder {
 public:
  // "{temporary folder}/{prefix}-XXXXXX". Aborts the test program when it cannot be made: every
  // test that uses it would fail anyway.
  explicit TempFolder(std::string_view prefix = "tolmark-test");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  // The real path: a program's own path is reported with symbolic links resolved.
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A TempFolder that is the working directory while it lives; it leaves it for "/" before it
// is removed.
class WorkFolder : public TempFolder {
 public:
  explicit WorkFolder(std::string_view prefix);
  ~WorkFolder();
};

}  // namespace tolmark::testing

#endif  // TOLMARK_TESTS_SUPPORT_TEMP_FOLDER_H_
