/*
 * Decodes UTF-16 and UTF-32 input to UTF-8 and encodes UTF-8 back. DecodingSource reads up to four
 * bytes to find a byte order mark, then either passes bytes through or reads raw chunks into
 * undecoded_, decodes whole code units into decoded_, and hands decoded_ out over as many calls as
 * the caller's buffer needs. An unfinished unit or surrogate pair waits in undecoded_ for the next
 * chunk. Utf8Encoder keeps a UTF-8 sequence split between write calls in pending_ until the next
 * write or finish.
 */
#include "scan/text_encoding.h"

#include <algorithm>
#include <cstring>

#include "base/utf8.h"

namespace tolmark::scan {
namespace {

constexpr std::size_t kRawChunk = 64 * 1024;
constexpr char32_t kReplacement = 0xFFFD;

std::size_t unit_size(TextEncoding encoding) {
  return encoding == TextEncoding::kUtf32Le || encoding == TextEncoding::kUtf32Be ? 4 : 2;
}

bool little_endian(TextEncoding encoding) {
  return encoding == TextEncoding::kUtf16Le || encoding == TextEncoding::kUtf32Le;
}

// Example: UTF-16LE bytes 41 00 are taken from index 1 then index 0, giving 0x0041; big-endian
// units are taken in order.
char32_t read_unit(const char* bytes, TextEncoding encoding) {
  const std::size_t size = unit_size(encoding);
  char32_t value = 0;
  for (std::size_t i = 0; i < size; ++i) {
    const std::size_t at = little_endian(encoding) ? size - 1 - i : i;
    value = (value << 8) | static_cast<unsigned char>(bytes[at]);
  }
  return value;
}

// The encoding a byte order mark at the front of `head` names, and the mark's length.
TextEncoding sniff(std::string_view head, std::size_t& mark) {
  const auto starts = [&](std::string_view prefix) {
    return head.substr(0, prefix.size()) == prefix;
  };
  using namespace std::string_view_literals;
  // UTF-32LE is tested before UTF-16LE because its mark begins with FF FE, so a UTF-16LE text
  // whose first character is U+0000 is read as UTF-32LE.
  if (starts("\xFF\xFE\x00\x00"sv)) {
    mark = 4;
    return TextEncoding::kUtf32Le;
  }
  if (starts("\x00\x00\xFE\xFF"sv)) {
    mark = 4;
    return TextEncoding::kUtf32Be;
  }
  if (starts("\xFF\xFE"sv)) {
    mark = 2;
    return TextEncoding::kUtf16Le;
  }
  if (starts("\xFE\xFF"sv)) {
    mark = 2;
    return TextEncoding::kUtf16Be;
  }
  mark = 0;
  return TextEncoding::kBytes;
}

}  // namespace

DecodingSource::DecodingSource(Source raw) : raw_(std::move(raw)) {}

long long DecodingSource::read_raw(char* into, std::size_t size) {
  const long long got = raw_(into, size);
  if (got > 0) raw_bytes_ += static_cast<std::uint64_t>(got);
  if (got == 0) raw_done_ = true;
  return got;
}

void DecodingSource::decode(bool at_end) {
  const std::size_t size = unit_size(encoding_);
  decoded_.erase(0, handed_);
  handed_ = 0;
  std::size_t at = 0;
  while (at + size <= undecoded_.size()) {
    char32_t unit = read_unit(undecoded_.data() + at, encoding_);
    at += size;
    if (size == 2 && unit >= 0xD800 && unit <= 0xDBFF) {
      if (at + 2 > undecoded_.size()) {
        if (!at_end) {
          // Steps back over the high surrogate so that it is read again together with the next
          // chunk.
          at -= 2;  // the low surrogate is still to come
          break;
        }
        unit = kReplacement;
      } else {
        const char32_t low = read_unit(undecoded_.data() + at, encoding_);
        if (low >= 0xDC00 && low <= 0xDFFF) {
          // Example: D83D then DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
          unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
          at += 2;
        } else {
          // The unit after the high surrogate is not consumed, so it is decoded on its own in the
          // next round.
          unit = kReplacement;
        }
      }
    } else if ((unit >= 0xD800 && unit <= 0xDFFF) || unit > 0x10FFFF) {
      unit = kReplacement;
    }
    base::append_utf8(unit, decoded_);
  }
  undecoded_.erase(0, at);
  // Bytes short of a whole unit at the end, such as three bytes of a UTF-32 unit, become one
  // U+FFFD.
  if (at_end && !undecoded_.empty()) {
    base::append_utf8(kReplacement, decoded_);
    undecoded_.clear();
  }
}

long long DecodingSource::operator()(char* into, std::size_t size) {
  if (!started_) {
    // The first four bytes, or the whole of a shorter input, tell the encoding.
    char head[4];
    std::size_t have = 0;
    // Bytes are awaited only while they could still be a mark, so that a stream whose first
    // line is short is not held up.
    const auto may_be_mark = [&] {
      using namespace std::string_view_literals;
      const std::string_view got(head, have);
      for (const std::string_view mark :
           {"\xFF\xFE\x00\x00"sv, "\x00\x00\xFE\xFF"sv, "\xFE\xFF"sv}) {
        if (mark.substr(0, have) == got) return true;
      }
      return false;
    };
    // Example: a first read of "ab" matches no mark prefix, so the loop stops at two bytes. A lone
    // FF could still begin FF FE 00 00, so another read follows. FF FE needs no entry of its own
    // because it is a prefix of the UTF-32LE mark.
    while (have < sizeof head && (have == 0 || may_be_mark())) {
      const long long got = read_raw(head + have, sizeof head - have);
      if (got < 0) return -1;
      if (got == 0) break;
      have += static_cast<std::size_t>(got);
    }
    started_ = true;
    std::size_t mark = 0;
    encoding_ = sniff(std::string_view(head, have), mark);
    if (encoding_ == TextEncoding::kBytes) {
      // Without a mark, the bytes read for sniffing are handed out first, and later reads go
      // straight into the caller's buffer.
      decoded_.assign(head, have);
    } else {
      undecoded_.assign(head + mark, have - mark);
    }
  }
  while (true) {
    if (handed_ < decoded_.size()) {
      const std::size_t count = std::min(size, decoded_.size() - handed_);
      std::memcpy(into, decoded_.data() + handed_, count);
      handed_ += count;
      return static_cast<long long>(count);
    }
    decoded_.clear();
    handed_ = 0;
    if (raw_done_) return 0;
    if (encoding_ == TextEncoding::kBytes) return read_raw(into, size);
    const std::size_t before = undecoded_.size();
    undecoded_.resize(before + kRawChunk);
    const long long got = read_raw(undecoded_.data() + before, kRawChunk);
    undecoded_.resize(before + (got > 0 ? static_cast<std::size_t>(got) : 0));
    if (got < 0) return -1;
    // A read of 0 decodes with at_end, turning leftover bytes into U+FFFD. If a chunk yields no
    // whole code point, the loop reads again.
    decode(got == 0);
  }
}

void Utf8Encoder::put(char32_t code_point, std::string& out) const {
  const auto unit = [&](char32_t value, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
      const std::size_t shift = 8 * (little_endian(encoding_) ? i : size - 1 - i);
      out.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
  };
  if (unit_size(encoding_) == 4) {
    unit(code_point, 4);
  } else if (code_point >= 0x10000) {
    const char32_t value = code_point - 0x10000;
    unit(0xD800 + (value >> 10), 2);
    unit(0xDC00 + (value & 0x3FF), 2);
  } else {
    unit(code_point, 2);
  }
}

void Utf8Encoder::write(std::string_view utf8, std::string& out) {
  if (encoding_ == TextEncoding::kBytes) {
    out.append(utf8);
    return;
  }
  if (!marked_) {
    put(0xFEFF, out);
    marked_ = true;
  }
  std::string joined;
  if (!pending_.empty()) {
    joined = pending_ + std::string(utf8);
    pending_.clear();
    utf8 = joined;
  }
  std::size_t at = 0;
  while (at < utf8.size()) {
    const std::string_view rest = utf8.substr(at);
    const auto lead = static_cast<unsigned char>(rest[0]);
    // The sequence length the lead byte announces; a continuation byte in lead position counts as
    // 1.
    const std::size_t wanted = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // A sequence is held back only if the piece ends inside it and its bytes so far are
    // continuations: writing E2 82 and then AC keeps E2 82 in pending_ and encodes U+20AC on the
    // second call.
    if (rest.size() < wanted) {
      bool continues = true;  // an unfinished but so far valid sequence waits for its end
      for (std::size_t i = 1; i < rest.size(); ++i)
        continues &= base::is_utf8_continuation(rest[i]);
      if (continues) {
        pending_.assign(rest);
        return;
      }
    }
    const base::Utf8Char c = base::decode_utf8_char(rest);
    put(c.well_formed() ? c.code_point : kReplacement, out);
    at += c.length;
  }
}

void Utf8Encoder::finish(std::string& out) {
  // A mark is written even when no text was, so an empty text still comes out marked.
  if (encoding_ != TextEncoding::kBytes && !marked_) {
    put(0xFEFF, out);
    marked_ = true;
  }
  if (!pending_.empty()) {
    put(kReplacement, out);
    pending_.clear();
  }
}

}  // namespace tolmark::scan
