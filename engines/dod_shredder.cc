#include "engines/dod_shredder.h"

namespace tolmark::engines {
namespace {

void overwrite(std::span<std::uint8_t> buffer, std::uint8_t pattern) {
  volatile std::uint8_t* bytes = buffer.data();
  for (std::size_t i = 0; i < buffer.size(); ++i) bytes[i] = pattern;
  // Tells the compiler the buffer's memory is read and changed here, so the stores above are
  // kept in full even where a later pass overwrites them.
  std::uint8_t* address = buffer.data();
  asm volatile("" : : "r"(address) : "memory");
}

}  // namespace

ShredReport DodShredder::shred(std::span<std::uint8_t> buffer) const {
  return shred(buffer, PassObserver());
}

ShredReport DodShredder::shred(std::span<std::uint8_t> buffer, const PassObserver& observer) const {
  for (std::uint64_t pass = 1; pass <= kShredPassCount; ++pass) {
    overwrite(buffer, kShredPassPatterns[pass - 1]);
    if (observer) observer(pass, buffer);
  }
  const volatile std::uint8_t* bytes = buffer.data();
  bool all_zero = true;
  for (std::size_t i = 0; i < buffer.size(); ++i) {
    if (bytes[i] != 0x00) {
      all_zero = false;
      break;
    }
  }
  return ShredReport{buffer.size(), kShredPassCount, all_zero};
}

}  // namespace tolmark::engines
