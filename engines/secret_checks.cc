// Offline checks of secret formats. Sources of the formats:
//   - GitHub's token formats (GitHub blog, "Behind GitHub's new authentication token formats",
//     2021): prefix, 30 base62 characters, a 32-bit CRC of them in the last six characters;
//     npm's access tokens ("npm_") follow the same layout.
//   - AWS access key IDs: a four-letter type prefix and 16 characters of the RFC 4648 base32
//     alphabet.
//   - JWT (RFC 7519, RFC 7515): base64url header, payload and signature; the header is a JSON
//     object with an "alg" member.
//   - PEM (RFC 7468): "-----BEGIN LABEL-----", base64 body, "-----END LABEL-----".
//   - HTTP Basic (RFC 7617): base64 of user-id ":" password.
// Placeholders are the forms documentation uses in place of a value.
#include "engines/secret_checks.h"

#include <array>
#include <cmath>

namespace tolmark::engines {
namespace {

constexpr std::string_view kBase62 =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lower_copy(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = lower(c);
  return out;
}

int base64_digit(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+' || c == '-') return 62;
  if (c == '/' || c == '_') return 63;
  return -1;
}

bool is_base32_aws(char c) { return (c >= 'A' && c <= 'Z') || (c >= '2' && c <= '7'); }

CheckOutcome github_crc32(std::string_view value) {
  if (value.size() != 40) return CheckOutcome::kFailed;
  const std::string_view random = value.substr(4, 30);
  return value.substr(34) == base62(crc32(random), 6) ? CheckOutcome::kPassed
                                                      : CheckOutcome::kFailed;
}

CheckOutcome aws_key_id(std::string_view value) {
  if (value.size() != 20) return CheckOutcome::kFailed;
  for (const char c : value.substr(4)) {
    if (!is_base32_aws(c)) return CheckOutcome::kFailed;
  }
  return CheckOutcome::kPassed;
}

// A JSON object (braces at its ends once blanks are trimmed) with an "alg" member name.
bool is_jose_header(std::string_view json) {
  while (!json.empty() && (json.front() == ' ' || json.front() == '\n')) json.remove_prefix(1);
  while (!json.empty() && (json.back() == ' ' || json.back() == '\n')) json.remove_suffix(1);
  return json.size() >= 2 && json.front() == '{' && json.back() == '}' &&
         json.find("\"alg\"") != std::string_view::npos;
}

CheckOutcome jwt(std::string_view value) {
  const std::size_t dot = value.find('.');
  if (dot == std::string_view::npos) return CheckOutcome::kFailed;
  const auto header = decode_base64(value.substr(0, dot));
  return header && is_jose_header(*header) ? CheckOutcome::kPassed : CheckOutcome::kFailed;
}

// After a begin line at line[begin, end): an escaped line break ("\n", "\r\n" as two
// characters each), base64 lines separated by escaped breaks, then the end line of the same
// label. A body of fewer than 16 base64 characters, or one written as dots or x's, is a
// placeholder.
CheckOutcome private_key_block(std::string_view line, std::size_t begin, std::size_t end) {
  const std::string_view begin_line = line.substr(begin, end - begin);
  const std::size_t label_at = begin_line.find("BEGIN ");
  const std::size_t label_end = begin_line.rfind("-----");
  if (label_at == std::string_view::npos || label_end == std::string_view::npos ||
      label_end < label_at + 6)
    return CheckOutcome::kFailed;
  const std::string_view label = begin_line.substr(label_at + 6, label_end - label_at - 6);
  const std::string end_line = "-----END " + std::string(label) + "-----";
  std::string_view rest = line.substr(end);
  const std::size_t end_at = rest.find(end_line);
  if (end_at == std::string_view::npos) return CheckOutcome::kFailed;
  rest = rest.substr(0, end_at);
  std::size_t body = 0;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    const char c = rest[i];
    if (c == '\\' && i + 1 < rest.size() && (rest[i + 1] == 'n' || rest[i + 1] == 'r')) {
      ++i;
    } else if (base64_digit(c) >= 0 || c == '=') {
      ++body;
    } else if (c == '.') {
      continue;  // "..." in place of a body: the placeholder test below sees it
    } else if (c != ' ' && c != ':' && c != ',') {
      return CheckOutcome::kFailed;  // headers such as Proc-Type keep their words and commas
    }
  }
  if (body < 16 || looks_like_placeholder(rest, false)) return CheckOutcome::kPlaceholder;
  return CheckOutcome::kPassed;
}

CheckOutcome basic_auth(std::string_view value) {
  const auto decoded = decode_base64(value);
  if (!decoded || decoded->find(':') == std::string::npos) return CheckOutcome::kFailed;
  for (const char c : *decoded) {
    if (static_cast<unsigned char>(c) < 0x20) return CheckOutcome::kFailed;
  }
  return CheckOutcome::kPassed;
}

CheckOutcome base64_private_key(std::string_view value) {
  // Whole groups of four only: the match may stop inside the last one.
  const auto decoded = decode_base64(value.substr(0, value.size() / 4 * 4));
  if (!decoded || decoded->rfind("-----BEGIN ", 0) != 0) return CheckOutcome::kFailed;
  const std::size_t line_end = decoded->find("-----", 11);
  if (line_end == std::string::npos) return CheckOutcome::kFailed;
  return std::string_view(*decoded).substr(0, line_end).ends_with("PRIVATE KEY")
             ? CheckOutcome::kPassed
             : CheckOutcome::kFailed;
}

}  // namespace

std::uint32_t crc32(std::string_view bytes) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const char b : bytes) crc = table[(crc ^ static_cast<unsigned char>(b)) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

std::string base62(std::uint32_t value, std::size_t width) {
  std::string digits;
  while (value != 0) {
    digits.insert(digits.begin(), kBase62[value % 62]);
    value /= 62;
  }
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return digits;
}

std::optional<std::string> decode_base64(std::string_view text) {
  while (!text.empty() && text.back() == '=') text.remove_suffix(1);
  if (text.size() % 4 == 1) return std::nullopt;
  std::string out;
  out.reserve(text.size() * 3 / 4);
  std::uint32_t bits = 0;
  int count = 0;
  for (const char c : text) {
    const int digit = base64_digit(c);
    if (digit < 0) return std::nullopt;
    bits = (bits << 6) | static_cast<std::uint32_t>(digit);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out.push_back(static_cast<char>((bits >> count) & 0xFF));
    }
  }
  return out;
}

double shannon_entropy(std::string_view value) {
  if (value.empty()) return 0;
  std::array<std::size_t, 256> counts{};
  for (const char c : value) ++counts[static_cast<unsigned char>(c)];
  double bits = 0;
  const auto n = static_cast<double>(value.size());
  for (const std::size_t count : counts) {
    if (count == 0) continue;
    const double p = static_cast<double>(count) / n;
    bits -= p * std::log2(p);
  }
  return bits;
}

bool looks_like_placeholder(std::string_view value, bool assignment_words) {
  const std::string folded = lower_copy(value);
  if (folded.find("example") != std::string::npos) return true;
  if (folded.find("12345678") != std::string::npos) return true;
  std::size_t run = 0;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    const bool stand_in = c == 'x' || c == 'X' || c == '*' || c == '#' || c == '0' || c == '.';
    run = stand_in && i > 0 && value[i - 1] == c ? run + 1 : (stand_in ? 1 : 0);
    if (run >= 6) return true;
  }
  if (!assignment_words) return false;
  if (!value.empty() && (value.front() == '$' || value.front() == '%' || value.front() == '{' ||
                         value.front() == '<' || value.front() == '['))
    return true;
  static constexpr std::string_view kWords[] = {
      "changeme",   "change_me",   "change-me", "password", "passwd",    "secret",
      "your_",      "your-",       "yourapi",   "yourkey",  "yourtoken", "dummy",
      "sample",     "placeholder", "redacted",  "fake",     "todo",      "process.env",
      "os.environ", "getenv",      "env(",      "vault:",   "xxx",       "...",
      "<",          ">",           "${",        "%(",       "{{",        "null",
      "undefined",  "none",        "true",      "false",    "test",      "foobar",
  };
  for (const std::string_view word : kWords) {
    if (folded.find(word) != std::string::npos) return true;
  }
  return false;
}

CheckOutcome run_secret_check(SecretCheck check, std::string_view line, std::size_t begin,
                              std::size_t end) {
  const std::string_view value = line.substr(begin, end - begin);
  switch (check) {
    case SecretCheck::kNone:
      return CheckOutcome::kFailed;
    case SecretCheck::kGitHubCrc32:
      return github_crc32(value);
    case SecretCheck::kAwsKeyId:
      return aws_key_id(value);
    case SecretCheck::kJwt:
      return jwt(value);
    case SecretCheck::kPrivateKeyBlock:
      return private_key_block(line, begin, end);
    case SecretCheck::kOpenAiMarker:
      return value.find("T3BlbkFJ") != std::string_view::npos ? CheckOutcome::kPassed
                                                              : CheckOutcome::kFailed;
    case SecretCheck::kBasicAuth:
      return basic_auth(value);
    case SecretCheck::kBase64PrivateKey:
      return base64_private_key(value);
  }
  return CheckOutcome::kFailed;
}

}  // namespace tolmark::engines
