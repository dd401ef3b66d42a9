// One digest comparison rule for the download's check and the swap's re-check.
#include "updater/digest_text.h"

#include <gtest/gtest.h>

namespace tolmark::updater {
namespace {

TEST(DigestTextMatchesTest, Table) {
  const std::string digest = "4f1c" + std::string(60, 'a');
  std::string upper = digest;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  struct Row {
    const char* name;
    std::string expected;
    bool matches;
  };
  const Row rows[] = {
      {"same", digest, true},
      {"upper case", upper, true},
      {"white space around it", " \t" + digest + "\n\xE3\x80\x80", true},
      {"blank inside", digest.substr(0, 8) + " " + digest.substr(8), false},
      {"one digit short", digest.substr(1), false},
      {"one digit more", digest + "a", false},
      {"another digest", "5f1c" + std::string(60, 'a'), false},
      {"non-ASCII case folding does not apply", "4f1c" + std::string(59, 'a') + "\xC3\x81", false},
      {"empty", "", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(digest_text_matches(row.expected, digest), row.matches);
  }
}

}  // namespace
}  // namespace tolmark::updater
