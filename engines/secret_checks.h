// The checks behind the secrets catalogue: what an issuer's documented token format lets us
// verify offline (an embedded checksum, a structure, an alphabet), the entropy measure of the
// generic rules, and the test for documentation examples. Pure functions of their input.
// Tested by tests/engines/secret_checks_test.cc; fuzzed by
// tests/engines/fuzz/secret_checks_fuzzer.cc.
#ifndef TOLMARK_ENGINES_SECRET_CHECKS_H_
#define TOLMARK_ENGINES_SECRET_CHECKS_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tolmark::engines {

// What a row's check can say about a value.
enum class SecretCheck {
  kNone,
  kGitHubCrc32,       // ghp_/gho_/ghu_/ghs_/ghr_/npm_: 30 base62 characters, then their CRC-32
                      // in 6 base62 digits (0-9A-Za-z, most significant first, '0'-padded)
  kAwsKeyId,          // AKIA/ASIA: the 16 characters after the prefix are base32 (A-Z, 2-7)
  kJwt,               // three base64url parts; the first decodes to a JSON object naming "alg"
  kPrivateKeyBlock,   // a PEM begin line: a body and the matching end line on the same line
                      // (a key written into JSON or a string with "\n" escapes)
  kOpenAiMarker,      // OpenAI keys embed "T3BlbkFJ", the base64 of "OpenAI"
  kBasicAuth,         // HTTP Basic credentials: base64 of "user:password"
  kBase64PrivateKey,  // base64 of a PEM block: must decode to a PRIVATE KEY begin line
};

enum class CheckOutcome {
  kPassed,       // the format's own evidence holds: the finding is validated
  kFailed,       // the evidence is missing or wrong
  kPlaceholder,  // the structure is there but empty, as in documentation
};

// Runs `check` on line[begin, end), the value; checks of structure may look past `end`.
CheckOutcome run_secret_check(SecretCheck check, std::string_view line, std::size_t begin,
                              std::size_t end);

// CRC-32 (ISO-HDLC, as zlib) of `bytes`.
std::uint32_t crc32(std::string_view bytes);
// `value` in base62 (0-9A-Za-z), most significant digit first, left-padded with '0' to `width`.
std::string base62(std::uint32_t value, std::size_t width);
// Standard or URL-safe base64 (padding optional); nullopt when `text` is not base64.
std::optional<std::string> decode_base64(std::string_view text);

// Shannon entropy of the bytes of `value`, in bits per byte (0 for empty text).
double shannon_entropy(std::string_view value);

// True when `value` reads like a documentation example rather than a credential: it holds
// "example", a run of six or more of one of x X * # 0 . or "12345678". With
// `assignment_words`, for the values of generic assignments, also when it is or holds a
// stand-in word (changeme, password, your_..., dummy, sample, placeholder, redacted, ...) or is
// a reference rather than a value (${VAR}, %(var)s, {{var}}, <token>, $VAR, process.env.X).
bool looks_like_placeholder(std::string_view value, bool assignment_words);

}  // namespace tolmark::engines

#endif  // TOLMARK_ENGINES_SECRET_CHECKS_H_
