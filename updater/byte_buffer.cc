/*
 * Owns one realloc'd block whose first size_ of capacity_ bytes are filled. append grows it in
 * whole kGrowthStep units capped by the caller's limit. A move leaves the source empty, so only
 * one destructor frees the block.
 */
#include "updater/byte_buffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace tolmark::updater {

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept {
  if (this != &other) {
    std::free(data_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

ByteBuffer::~ByteBuffer() { std::free(data_); }

bool ByteBuffer::reserve(std::size_t capacity) {
  if (capacity <= capacity_) return true;
  void* grown = std::realloc(data_, capacity);
  if (grown == nullptr) return false;
  data_ = static_cast<std::uint8_t*>(grown);
  capacity_ = capacity;
  return true;
}

bool ByteBuffer::append(std::span<const std::uint8_t> bytes, std::size_t limit) {
  // Returning early keeps memcpy from running with a null data_ on a buffer that was never grown.
  if (bytes.empty()) return true;
  std::size_t needed = size_ + bytes.size();
  if (needed > capacity_) {
    // Rounds up to a whole step, then caps it at limit but never below needed. With 1 byte needed,
    // a 150 MiB limit reserves 4 MiB, while a 2 MiB limit reserves 2 MiB.
    std::size_t stepped = (needed + kGrowthStep - 1) / kGrowthStep * kGrowthStep;
    if (!reserve(std::max(needed, std::min(stepped, limit)))) return false;
  }
  std::memcpy(data_ + size_, bytes.data(), bytes.size());
  size_ = needed;
  return true;
}

}  // namespace tolmark::updater
