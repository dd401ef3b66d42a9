#include "base/shared_library.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace tolmark::base {
namespace {

// The C library is in every process: its functions are found and called through the address.
TEST(SharedLibraryTest, FindsAndCallsAFunctionOfAnOpenedLibrary) {
  std::string error;
  const auto library = SharedLibrary::open("libc.so.6", &error);
  ASSERT_TRUE(library.has_value()) << error;
  void* address = library->function("strlen", &error);
  ASSERT_NE(address, nullptr) << error;
  EXPECT_EQ(reinterpret_cast<decltype(&std::strlen)>(address)("tolmark"), 7u);
  EXPECT_TRUE(error.empty());
}

// What the user is told names what is missing: the library, or the function and its library.
TEST(SharedLibraryTest, TellsWhatIsMissing) {
  const auto nothing = [](const SharedLibrary&, std::string&) {};
  const auto missing_function = [](const SharedLibrary& library, std::string& error) {
    if (library.function("tolmark_no_such_function", &error) != nullptr) error = "found";
  };
  struct Case {
    const char* soname;
    bool with_missing_function;
    std::string expected_start;
    std::string expected_part;
  };
  const Case cases[] = {
      {"libtolmark-absent.so.7", false, "libtolmark-absent.so.7", "No such file"},
      {"libc.so.6", true, "libc.so.6: ", "tolmark_no_such_function"},
      {"libc.so.6", false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.soname);
    const std::string error = c.with_missing_function
                                  ? load_shared_functions(c.soname, missing_function)
                                  : load_shared_functions(c.soname, nothing);
    if (c.expected_start.empty()) {
      EXPECT_EQ(error, "");
      continue;
    }
    EXPECT_EQ(error.rfind(c.expected_start, 0), 0u) << error;
    EXPECT_NE(error.find(c.expected_part), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace tolmark::base
