// An Ed25519 key pair made at test time (no private key is ever stored in the repository), with
// signing, for records the tests offer to the updater.
#ifndef TOLMARK_TESTS_UPDATER_TEST_SIGNER_H_
#define TOLMARK_TESTS_UPDATER_TEST_SIGNER_H_

#include <memory>
#include <string>
#include <string_view>

namespace tolmark::testing {

class TestSigner {
 public:
  TestSigner();  // a fresh key pair
  ~TestSigner();
  TestSigner(const TestSigner&) = delete;
  TestSigner& operator=(const TestSigner&) = delete;

  // 64 lower-case hex digits.
  std::string public_key_hex() const;
  // 128 lower-case hex digits: the Ed25519 signature of `message`.
  std::string sign_hex(std::string_view message) const;

 private:
  struct Key;
  std::unique_ptr<Key> key_;
};

}  // namespace tolmark::testing

#endif  // TOLMARK_TESTS_UPDATER_TEST_SIGNER_H_
