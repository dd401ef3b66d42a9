// Text files that start with a byte order mark of UTF-16 or UTF-32 (Windows "Unicode" text,
// PowerShell 5 output): read as UTF-8, so that the engines, which work on UTF-8, see their
// text; and, for --redact, written back in the encoding they came in.
//
// DecodingSource wraps a byte source. It looks at the first bytes: after FF FE 00 00 (UTF-32LE),
// 00 00 FE FF (UTF-32BE), FF FE (UTF-16LE) or FE FF (UTF-16BE) it hands out the rest decoded to
// UTF-8, the mark dropped, a lone surrogate or a value past U+10FFFF (and a last code unit cut
// short) as U+FFFD; any other input passes through unchanged. Positions of findings in decoded
// text are positions in the UTF-8 text, not in the file.
//
// Utf8Encoder turns UTF-8 written piece by piece (a sequence may be split between pieces) back
// into the encoding, mark first.
//
// Memory: a 64 KiB buffer per source. Thread-safety: one thread at a time.
// Tested by tests/scan/text_encoding_test.cc; fuzzed by tests/scan/fuzz/text_encoding_fuzzer.cc.
#ifndef TOLMARK_SCAN_TEXT_ENCODING_H_
#define TOLMARK_SCAN_TEXT_ENCODING_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tolmark::scan {

enum class TextEncoding { kBytes, kUtf16Le, kUtf16Be, kUtf32Le, kUtf32Be };

class DecodingSource {
 public:
  // Reads up to `size` bytes: the count, 0 at the end, or -1 with errno set.
  using Source = std::function<long long(char* into, std::size_t size)>;

  explicit DecodingSource(Source raw);

  // As Source: decoded bytes, 0 at the end, or -1 with errno set by the raw source.
  long long operator()(char* into, std::size_t size);

  TextEncoding encoding() const { return encoding_; }
  std::uint64_t raw_bytes() const { return raw_bytes_; }  // bytes read from the raw source

 private:
  long long read_raw(char* into, std::size_t size);
  void decode(bool at_end);

  Source raw_;
  TextEncoding encoding_ = TextEncoding::kBytes;
  bool started_ = false;
  bool raw_done_ = false;
  std::uint64_t raw_bytes_ = 0;
  std::string undecoded_;   // raw bytes not yet decoded (an unfinished code unit or mark)
  std::string decoded_;     // decoded bytes not yet handed out
  std::size_t handed_ = 0;  // of decoded_
};

class Utf8Encoder {
 public:
  explicit Utf8Encoder(TextEncoding encoding) : encoding_(encoding) {}
  // Appends `utf8` encoded to `out`; the first call writes the byte order mark first.
  void write(std::string_view utf8, std::string& out);
  // Appends what an unfinished sequence at the end left (as U+FFFD).
  void finish(std::string& out);

 private:
  void put(char32_t code_point, std::string& out) const;

  TextEncoding encoding_;
  bool marked_ = false;
  std::string pending_;  // the start of a sequence the next piece completes
};

}  // namespace tolmark::scan

#endif  // TOLMARK_SCAN_TEXT_ENCODING_H_
