#include "scan/escape.h"

#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/utf8.h"

namespace tolmark::scan {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// Length of the well-formed UTF-8 sequence at the start of `text`, or 0 when its first byte
// does not start one.
std::size_t valid_sequence_length(std::string_view text) {
  const base::Utf8Char c = base::decode_utf8_char(text);
  return c.well_formed() ? c.length : 0;
}

void append_hex_byte(std::string& out, std::string_view prefix, unsigned char byte) {
  out.append(prefix);
  out.push_back(kHex[byte >> 4]);
  out.push_back(kHex[byte & 0x0F]);
}

// A byte that stands for itself inside a JSON string: printable ASCII but the quote and the
// backslash.
bool is_plain_json_byte(unsigned char byte) {
  return byte >= 0x20 && byte < 0x80 && byte != '"' && byte != '\\';
}

// The end of the run of plain JSON bytes that starts at text[from]. Paths, rule names and
// samples are mostly plain: sixteen bytes are checked at a time where the processor allows.
std::size_t plain_json_run_end(std::string_view text, std::size_t from) {
  const char* const data = text.data();
  const std::size_t size = text.size();
  std::size_t at = from;
#if defined(__SSE2__)
  // As signed bytes, everything below 0x20 and everything from 0x80 up is less than 0x20.
  const __m128i space = _mm_set1_epi8(0x20);
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  while (size - at >= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
    const __m128i special =
        _mm_or_si128(_mm_cmplt_epi8(bytes, space),
                     _mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)));
    const int mask = _mm_movemask_epi8(special);
    if (mask != 0) return at + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    at += 16;
  }
#endif
  while (at < size && is_plain_json_byte(static_cast<unsigned char>(data[at]))) ++at;
  return at;
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  out.push_back('"');
  std::size_t i = 0;
  while (i < text.size()) {
    // Most of a path or sample needs no escape: copy such a run at once.
    const std::size_t run = plain_json_run_end(text, i);
    out.append(text.data() + i, run - i);
    i = run;
    if (i == text.size()) break;
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x80) {
      const std::size_t length = valid_sequence_length(text.substr(i));
      if (length == 0) {
        out.append("\\ufffd");
        ++i;
      } else {
        out.append(text.substr(i, length));
        i += length;
      }
      continue;
    }
    switch (byte) {
      case '"':
        out.append("\\\"");
        break;
      case '\\':
        out.append("\\\\");
        break;
      case '\n':
        out.append("\\n");
        break;
      case '\r':
        out.append("\\r");
        break;
      case '\t':
        out.append("\\t");
        break;
      case '\b':
        out.append("\\b");
        break;
      case '\f':
        out.append("\\f");
        break;
      default:
        if (byte < 0x20) {
          append_hex_byte(out, "\\u00", byte);
        } else {
          out.push_back(static_cast<char>(byte));
        }
    }
    ++i;
  }
  out.push_back('"');
}

void append_terminal_text(std::string& out, std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7F) {
      append_hex_byte(out, "\\x", byte);
      ++i;
      continue;
    }
    if (byte < 0x80) {
      out.push_back(static_cast<char>(byte));
      ++i;
      continue;
    }
    const std::size_t length = valid_sequence_length(text.substr(i));
    // U+0080..U+009F (C1 controls) are encoded as C2 80..C2 9F.
    const bool c1_control =
        length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0;
    if (length == 0 || c1_control) {
      const std::size_t shown = length == 0 ? 1 : length;
      for (std::size_t k = 0; k < shown; ++k) {
        append_hex_byte(out, "\\x", static_cast<unsigned char>(text[i + k]));
      }
      i += shown;
      continue;
    }
    out.append(text.substr(i, length));
    i += length;
  }
}

void append_csv_field(std::string& out, std::string_view text) {
  // The starts that OWASP lists for CSV injection: a spreadsheet reads a cell beginning with
  // any of them as a formula ("-2+3+cmd|..." included).
  const bool formula = !text.empty() && (text[0] == '=' || text[0] == '+' || text[0] == '-' ||
                                         text[0] == '@' || text[0] == '\t' || text[0] == '\r');
  const bool quote = formula || text.find_first_of(",\"\r\n") != std::string_view::npos;
  if (quote) out.push_back('"');
  if (formula) out.push_back('\'');
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '"') {
      out.append("\"\"");
      ++i;
    } else if (byte == '\t' || byte == '\r' || byte == '\n' || (byte >= 0x20 && byte < 0x7F)) {
      out.push_back(static_cast<char>(byte));
      ++i;
    } else {
      // Other control characters and invalid bytes as on a terminal: a review screen that shows
      // the inventory must not be steered by a file name.
      std::size_t end = i + 1;
      while (end < text.size()) {
        const auto next = static_cast<unsigned char>(text[end]);
        if (next == '"' || next == '\t' || next == '\r' || next == '\n' ||
            (next >= 0x20 && next < 0x7F)) {
          break;
        }
        ++end;
      }
      append_terminal_text(out, text.substr(i, end - i));
      i = end;
    }
  }
  if (quote) out.push_back('"');
}

void append_uri_path(std::string& out, std::string_view path) {
  for (char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    const bool unreserved = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                            (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' ||
                            byte == '_' || byte == '~' || byte == '/';
    if (unreserved) {
      out.push_back(c);
    } else {
      append_hex_byte(out, "%", byte);
    }
  }
}

}  // namespace tolmark::scan
