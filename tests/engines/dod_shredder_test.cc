#include "engines/dod_shredder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace tolmark::engines {
namespace {

TEST(DodShredderTest, WipesEveryByteAndReports) {
  struct Case {
    std::size_t size;
    std::uint8_t fill;  // what the buffer held before
  };
  const Case cases[] = {{0, 0x00},    {1, 0xFF},    {512, 0xA5},
                        {4096, 0x00}, {4096, 0x5A}, {4097, 0x11}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << " bytes of " << int{c.fill});
    std::vector<std::uint8_t> buffer(c.size, c.fill);
    const ShredReport report = DodShredder().shred(buffer);
    EXPECT_EQ(report, (ShredReport{c.size, 7, true}));
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](std::uint8_t b) { return b == 0; }));
  }
}

// Each pass covers every byte with its own pattern before the next pass begins, and pass 7 is
// the zero pass; the observer sees the caller's memory as each pass left it.
TEST(DodShredderTest, SevenPassesEachCoverTheWholeBuffer) {
  std::vector<std::uint8_t> buffer(4096, 0x3C);
  std::vector<std::uint64_t> passes_seen;
  const ShredReport report =
      DodShredder().shred(buffer, [&](std::uint64_t pass, std::span<const std::uint8_t> bytes) {
        passes_seen.push_back(pass);
        ASSERT_EQ(bytes.data(), buffer.data());
        ASSERT_EQ(bytes.size(), buffer.size());
        const std::uint8_t pattern = kShredPassPatterns.at(pass - 1);
        EXPECT_TRUE(
            std::all_of(bytes.begin(), bytes.end(), [&](std::uint8_t b) { return b == pattern; }))
            << "pass " << pass;
      });
  EXPECT_EQ(passes_seen, (std::vector<std::uint64_t>{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(kShredPassPatterns.back(), 0x00);
  for (std::size_t i = 1; i < kShredPassPatterns.size(); ++i) {
    EXPECT_NE(kShredPassPatterns[i], kShredPassPatterns[i - 1]) << "pass " << i + 1;
  }
  EXPECT_TRUE(report.verification_passed);
}

TEST(DodShredderTest, ShredsOnlyTheGivenRange) {
  std::vector<std::uint8_t> buffer(64, 0xEE);
  const ShredReport report = DodShredder().shred(std::span<std::uint8_t>(buffer).subspan(16, 32));
  EXPECT_EQ(report, (ShredReport{32, 7, true}));
  for (std::size_t i = 0; i < buffer.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(buffer[i], (i >= 16 && i < 48) ? 0x00 : 0xEE);
  }
}

}  // namespace
}  // namespace tolmark::engines
