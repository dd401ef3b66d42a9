// The file's type is checked before it is opened, so that a FIFO or a device named by mistake
// is refused instead of blocking the program or reading an endless stream. Reading stops one
// byte past the size limit, whatever the file's size.
#include "base/crypto/key_file.h"

#include <openssl/crypto.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

namespace tolmark::base {

Key::Key(Key&& other) noexcept : bytes_(std::move(other.bytes_)) {
  OPENSSL_cleanse(other.bytes_.data(), other.bytes_.size());
  other.bytes_.clear();
}

Key& Key::operator=(Key&& other) noexcept {
  if (this != &other) {
    OPENSSL_cleanse(bytes_.data(), bytes_.size());
    bytes_ = std::move(other.bytes_);
    OPENSSL_cleanse(other.bytes_.data(), other.bytes_.size());
    other.bytes_.clear();
  }
  return *this;
}

Key::~Key() { OPENSSL_cleanse(bytes_.data(), bytes_.size()); }

Result<Key, KeyFileError> read_key_file(const std::string& path, std::string_view what) {
  const std::string named = std::string(what) + " " + path + ": ";
  std::error_code status_error;
  const std::filesystem::file_status status = std::filesystem::status(path, status_error);
  if (status.type() == std::filesystem::file_type::not_found) {
    return make_error(KeyFileError::kMissing, named + "no such file");
  }
  if (status_error) {
    return make_error(KeyFileError::kUnreadable,
                      named + "cannot be read: " + status_error.message());
  }
  if (status.type() != std::filesystem::file_type::regular) {
    return make_error(KeyFileError::kNotRegular, named + "not a regular file");
  }

  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    return make_error(KeyFileError::kUnreadable, named + "cannot be read: " + std::strerror(errno));
  }
  std::string bytes(kMaxKeyFileBytes + 1, '\0');
  const std::size_t read = std::fread(bytes.data(), 1, bytes.size(), file);
  const bool failed = std::ferror(file) != 0;
  const int read_errno = errno;
  std::fclose(file);
  // The buffer is wiped whatever happens next: it may hold the key.
  Key key(std::move(bytes));
  if (failed) {
    return make_error(KeyFileError::kUnreadable,
                      named + "cannot be read: " + std::strerror(read_errno));
  }
  if (read > kMaxKeyFileBytes) {
    return make_error(KeyFileError::kTooLarge,
                      named + "larger than " + std::to_string(kMaxKeyFileBytes) +
                          " bytes; a key file holds the key and nothing else");
  }
  std::size_t length = read;
  while (length > 0 && (key.bytes()[length - 1] == '\n' || key.bytes()[length - 1] == '\r')) {
    --length;
  }
  if (length < kMinKeyBytes) {
    const std::string size =
        length == 0 ? std::string("is empty") : "holds " + std::to_string(length) + " bytes";
    return make_error(KeyFileError::kTooShort, named + size + "; a key needs at least " +
                                                   std::to_string(kMinKeyBytes) +
                                                   " (make one with: openssl rand -hex 32 > FILE)");
  }
  return Key(std::string(key.bytes().substr(0, length)));
}

}  // namespace tolmark::base
