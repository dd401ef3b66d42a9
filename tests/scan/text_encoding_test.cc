// Text marked as UTF-16 or UTF-32: decoded to UTF-8 whatever size the reads have, broken code
// units shown as U+FFFD, unmarked bytes passed through, and UTF-8 encoded back piece by piece.
#include "scan/text_encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace tolmark::scan {
namespace {

using namespace std::string_view_literals;

// Everything `source` hands out, asked for `ask` bytes at a time, from `raw` given `chunk`
// bytes at a time.
std::string decode_all(std::string_view raw, std::size_t chunk, std::size_t ask,
                       TextEncoding* encoding = nullptr) {
  std::size_t at = 0;
  DecodingSource source([&](char* into, std::size_t size) -> long long {
    const std::size_t count = std::min({size, chunk, raw.size() - at});
    std::copy_n(raw.data() + at, count, into);
    at += count;
    return static_cast<long long>(count);
  });
  std::string out;
  std::string buffer(ask, '\0');
  while (true) {
    const long long got = source(buffer.data(), buffer.size());
    EXPECT_GE(got, 0);
    if (got <= 0) break;
    out.append(buffer.data(), static_cast<std::size_t>(got));
  }
  EXPECT_EQ(source.raw_bytes(), raw.size());
  if (encoding != nullptr) *encoding = source.encoding();
  return out;
}

TEST(TextEncodingTest, DecodesMarkedTextWhateverTheReads) {
  const struct {
    std::string_view name;
    std::string_view raw;
    std::string_view utf8;
    TextEncoding encoding;
  } cases[] = {
      {"UTF-16LE",
       "\xFF\xFE"
       "A\0\xB9\x20=\xD8\0\xDE"sv,
       "A\xE2\x82\xB9\xF0\x9F\x98\x80", TextEncoding::kUtf16Le},
      {"UTF-16BE", "\xFE\xFF\0A\x20\xB9\xD8=\xDE\0"sv, "A\xE2\x82\xB9\xF0\x9F\x98\x80",
       TextEncoding::kUtf16Be},
      {"UTF-32LE", "\xFF\xFE\0\0A\0\0\0\0\xF6\x01\0"sv, "A\xF0\x9F\x98\x80",
       TextEncoding::kUtf32Le},
      {"UTF-32BE", "\0\0\xFE\xFF\0\0\0A\0\x01\xF6\0"sv, "A\xF0\x9F\x98\x80",
       TextEncoding::kUtf32Be},
      {"a lone surrogate, then a cut unit",
       "\xFF\xFE\0\xD8"
       "A\0B"sv,
       "\xEF\xBF\xBD"
       "A\xEF\xBF\xBD",
       TextEncoding::kUtf16Le},
      {"a value past U+10FFFF", "\xFF\xFE\0\0\0\0\x11\0"sv, "\xEF\xBF\xBD", TextEncoding::kUtf32Le},
      {"a mark alone", "\xFE\xFF"sv, "", TextEncoding::kUtf16Be},
      {"unmarked bytes pass through", "PAN\0\xFF\xFE"sv, "PAN\0\xFF\xFE"sv, TextEncoding::kBytes},
      {"short unmarked input", "\xFF"sv, "\xFF"sv, TextEncoding::kBytes},
      {"empty", ""sv, ""sv, TextEncoding::kBytes},
  };
  for (const auto& c : cases) {
    for (std::size_t chunk : {1, 3, 4096}) {
      for (std::size_t ask : {1, 5, 4096}) {
        SCOPED_TRACE(std::string(c.name) + ", chunk " + std::to_string(chunk) + ", ask " +
                     std::to_string(ask));
        TextEncoding encoding = TextEncoding::kBytes;
        EXPECT_EQ(decode_all(c.raw, chunk, ask, &encoding), c.utf8);
        EXPECT_EQ(encoding, c.encoding);
      }
    }
  }
}

TEST(TextEncodingTest, EncodesUtf8BackWithItsMarkPieceByPiece) {
  const std::string utf8 = "A\xE2\x82\xB9\xF0\x9F\x98\x80";
  for (const TextEncoding encoding : {TextEncoding::kUtf16Le, TextEncoding::kUtf16Be,
                                      TextEncoding::kUtf32Le, TextEncoding::kUtf32Be}) {
    std::string whole;
    Utf8Encoder at_once(encoding);
    at_once.write(utf8, whole);
    at_once.finish(whole);
    std::string bytewise;
    Utf8Encoder split(encoding);
    for (char c : utf8) split.write(std::string_view(&c, 1), bytewise);
    split.finish(bytewise);
    EXPECT_EQ(bytewise, whole);
    EXPECT_EQ(decode_all(whole, 4096, 4096), utf8);  // the mark tells the encoding again
  }
  std::string cut;
  Utf8Encoder encoder(TextEncoding::kUtf16Le);
  encoder.write("A\xE2\x82", cut);  // a sequence never finished
  encoder.finish(cut);
  EXPECT_EQ(cut,
            "\xFF\xFE"
            "A\0\xFD\xFF"sv);
}

}  // namespace
}  // namespace tolmark::scan
