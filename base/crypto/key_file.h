// Secret keys read from files: the fingerprint key of tolmark-scan and the redaction token
// key. A key never has a built-in default and is never taken from the command line itself
// (where other users could read it in the process list).
//
// The rules for a key file:
// - it names a regular file (a directory, FIFO or device is refused, never opened for reading);
// - it holds at most kMaxKeyFileBytes bytes;
// - line endings at its end (any run of LF and CR) are not part of the key, so a key written
//   by `openssl rand -hex 32 > FILE` or an editor is the same key;
// - what remains is at least kMinKeyBytes bytes. 32 bytes is 128 bits of key even when they
//   are hexadecimal digits, and 256 bits when they are raw random bytes. Any bytes may be used.
//
// Thread-safety: read_key_file may be called from any thread. A Key is a plain value that wipes
// its bytes when destroyed; it may be read from several threads at once.
#ifndef TOLMARK_BASE_CRYPTO_KEY_FILE_H_
#define TOLMARK_BASE_CRYPTO_KEY_FILE_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "base/error.h"

namespace tolmark::base {

inline constexpr std::size_t kMinKeyBytes = 32;
inline constexpr std::size_t kMaxKeyFileBytes = 4096;

enum class KeyFileError {
  kMissing,     // no such file
  kNotRegular,  // a directory, FIFO, device or socket
  kUnreadable,  // exists but cannot be opened or read
  kTooShort,    // fewer than kMinKeyBytes bytes once line endings are removed (or empty)
  kTooLarge,    // more than kMaxKeyFileBytes bytes
};

// Key bytes; move-only, wiped on destruction.
class Key {
 public:
  explicit Key(std::string bytes) : bytes_(std::move(bytes)) {}
  Key(Key&& other) noexcept;
  Key& operator=(Key&& other) noexcept;
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  ~Key();

  std::string_view bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// Reads the key in `path`. `what` names the file in error messages, e.g. "fingerprint key
// file"; a message reads "fingerprint key file /etc/k: no such file".
Result<Key, KeyFileError> read_key_file(const std::string& path, std::string_view what);

}  // namespace tolmark::base

#endif  // TOLMARK_BASE_CRYPTO_KEY_FILE_H_
