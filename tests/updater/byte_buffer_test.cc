// The download buffer grows in bounded steps, never past the caller's bound.
#include "updater/byte_buffer.h"

#include <gtest/gtest.h>

#include <vector>

namespace tolmark::updater {
namespace {

TEST(ByteBufferTest, GrowsInBoundedStepsUpToTheLimit) {
  constexpr std::size_t kLimit = 3 * ByteBuffer::kGrowthStep + 12345;
  std::vector<std::uint8_t> chunk(16384 + 7);
  for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<std::uint8_t>(i * 31);
  ByteBuffer buffer;
  std::size_t total = 0;
  while (total + chunk.size() <= kLimit) {
    ASSERT_TRUE(buffer.append(chunk, kLimit));
    total += chunk.size();
    ASSERT_EQ(buffer.size(), total);
    // Never more than one step beyond what it holds, never beyond the limit.
    ASSERT_LT(buffer.capacity() - buffer.size(), ByteBuffer::kGrowthStep);
    ASSERT_LE(buffer.capacity(), kLimit);
  }
  for (std::size_t at : {std::size_t{0}, total / 2, total - 1}) {
    EXPECT_EQ(buffer.data()[at], chunk[at % chunk.size()]);
  }
}

TEST(ByteBufferTest, ReserveIsExactAndMoveTransfersTheBytes) {
  ByteBuffer buffer;
  ASSERT_TRUE(buffer.reserve(1000));
  EXPECT_EQ(buffer.capacity(), 1000u);
  const std::uint8_t bytes[] = {1, 2, 3};
  ASSERT_TRUE(buffer.append(bytes, 1000));
  EXPECT_EQ(buffer.capacity(), 1000u);
  ByteBuffer moved = std::move(buffer);
  EXPECT_EQ(moved.size(), 3u);
  EXPECT_EQ(moved.data()[2], 3);
  EXPECT_EQ(buffer.size(), 0u);  // NOLINT(bugprone-use-after-move): a moved-from buffer is empty
  EXPECT_TRUE(moved.append({}, 1000));
  EXPECT_EQ(moved.size(), 3u);
}

}  // namespace
}  // namespace tolmark::updater
