// libFuzzer harness for the decoding of text marked as UTF-16 or UTF-32 (text_encoding.h).
//
// Input layout: byte 0 picks how many bytes the raw source gives at a time (1 to 16), byte 1
// how many the reader asks for (1 to 16); the rest is the input. Whatever the bytes:
//   - every raw byte is read, and unmarked input comes out unchanged;
//   - marked input comes out as valid UTF-8, and encoding it back and decoding that again gives
//     the same text (but for UTF-16LE text starting with U+0000, which reads as UTF-32LE);
//   - how the reads fall never changes the output.
// A broken invariant aborts. Built only with TOLMARK_FUZZ=ON under clang; run by scripts/fuzz.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/utf8.h"
#include "scan/text_encoding.h"

namespace {

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

std::string decode(std::string_view raw, std::size_t chunk, std::size_t ask,
                   tolmark::scan::TextEncoding& encoding) {
  std::size_t at = 0;
  tolmark::scan::DecodingSource source([&](char* into, std::size_t size) -> long long {
    const std::size_t count = std::min({size, chunk, raw.size() - at});
    std::copy_n(raw.data() + at, count, into);
    at += count;
    return static_cast<long long>(count);
  });
  std::string out;
  std::string buffer(ask, '\0');
  while (true) {
    const long long got = source(buffer.data(), buffer.size());
    check(got >= 0, "a read failed");
    if (got == 0) break;
    out.append(buffer.data(), static_cast<std::size_t>(got));
  }
  check(source.raw_bytes() == raw.size(), "raw bytes left unread");
  encoding = source.encoding();
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t chunk = 1 + data[0] % 16;
  const std::size_t ask = 1 + data[1] % 16;
  const std::string_view raw(reinterpret_cast<const char*>(data) + 2, size - 2);
  using tolmark::scan::TextEncoding;
  TextEncoding encoding = TextEncoding::kBytes;
  const std::string text = decode(raw, chunk, ask, encoding);
  TextEncoding again = TextEncoding::kBytes;
  check(decode(raw, 4096, 4096, again) == text, "the reads changed the output");
  if (encoding == TextEncoding::kBytes) {
    check(text == raw, "unmarked input changed");
    return 0;
  }
  check(tolmark::base::is_valid_utf8(text), "decoded text is not UTF-8");
  // UTF-16LE text that starts with U+0000 begins FF FE 00 00, the mark of UTF-32LE: the one
  // text the marks cannot tell apart.
  if (encoding == TextEncoding::kUtf16Le && !text.empty() && text[0] == '\0') return 0;
  tolmark::scan::Utf8Encoder encoder(encoding);
  std::string encoded;
  encoder.write(text, encoded);
  encoder.finish(encoded);
  check(decode(encoded, 4096, 4096, again) == text && again == encoding,
        "encoding back does not round-trip");
  return 0;
}
