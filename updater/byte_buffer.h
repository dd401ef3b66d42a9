// The growable byte buffer a download is collected in. A std::vector doubles its storage, so a
// body of unknown length ends with up to twice its size reserved and, while it grows, the old
// and the new storage both alive. This buffer grows to the next multiple of kGrowthStep instead,
// through realloc, which for blocks of this size moves pages (mremap) rather than copying them:
// what it holds never exceeds what it was given by more than one step, and a known length can
// be reserved exactly. Move-only; not shared between threads.
// Tested by tests/updater/byte_buffer_test.cc.
#ifndef TOLMARK_UPDATER_BYTE_BUFFER_H_
#define TOLMARK_UPDATER_BYTE_BUFFER_H_

#include <cstddef>
#include <cstdint>
#include <span>

namespace tolmark::updater {

class ByteBuffer {
 public:
  static constexpr std::size_t kGrowthStep = std::size_t{4} << 20;

  ByteBuffer() = default;
  ByteBuffer(ByteBuffer&& other) noexcept;
  ByteBuffer& operator=(ByteBuffer&& other) noexcept;
  ByteBuffer(const ByteBuffer&) = delete;
  ByteBuffer& operator=(const ByteBuffer&) = delete;
  ~ByteBuffer();

  // Makes room for `capacity` bytes in all; false when memory runs out (nothing changes then).
  bool reserve(std::size_t capacity);
  // Appends `bytes`, growing by whole steps but never beyond `limit` (the caller's bound, which
  // `bytes` must fit in); false when memory runs out (nothing changes then).
  bool append(std::span<const std::uint8_t> bytes, std::size_t limit);

  const std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }
  std::span<const std::uint8_t> bytes() const { return {data_, size_}; }

 private:
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace tolmark::updater

#endif  // TOLMARK_UPDATER_BYTE_BUFFER_H_
