#include "tests/support/temp_folder.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

namespace tolmark::testing {
namespace {

[[noreturn]] void die(const std::string& what) {
  std::perror(what.c_str());
  std::abort();
}

}  // namespace

TempFolder::TempFolder(std::string_view prefix) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) die("mkdtemp " + pattern);
  path_ = std::filesystem::canonical(pattern);
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

WorkFolder::WorkFolder(std::string_view prefix) : TempFolder(prefix) {
  if (::chdir(path().c_str()) != 0) die("chdir " + path().string());
}

WorkFolder::~WorkFolder() {
  if (::chdir("/") != 0) std::perror("chdir /");
}

}  // namespace tolmark::testing
