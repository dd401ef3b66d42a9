#include "base/line_feeds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

namespace tolmark::base {
namespace {

// Lengths around the 16- and 32-byte blocks and the 255 blocks a byte lane can count before it
// would wrap, at every alignment of the start; text made only of line feeds fills every lane.
TEST(LineFeedsTest, CountsAsManyAsABytewiseCount) {
  std::mt19937 rng(20261216);
  const std::string pieces[] = {"\n", "a", "\r\n", "\xE0\xA5\xA6", "\x8a", "\t"};
  std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
  for (std::size_t length : {0u,  1u,  15u,   16u,   17u,   31u,   32u,   33u,   63u,   64u,
                             65u, 97u, 4079u, 4080u, 4081u, 8159u, 8160u, 8161u, 8200u, 16400u}) {
    for (bool only_feeds : {false, true}) {
      std::string text;
      while (text.size() < length + 32) text += only_feeds ? "\n" : pieces[pick(rng)];
      for (std::size_t start = 0; start < 32; ++start) {
        const std::string_view view = std::string_view(text).substr(start, length);
        EXPECT_EQ(count_line_feeds(view),
                  static_cast<std::uint64_t>(std::count(view.begin(), view.end(), '\n')))
            << "length " << length << ", start " << start << (only_feeds ? ", only feeds" : "");
      }
    }
  }
}

}  // namespace
}  // namespace tolmark::base
