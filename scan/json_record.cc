// The --pipe record reader; see json_record.h. Two steps: a pass over the line's strings that
// replaces what no strict parser takes (nlohmann::json refuses ill-formed UTF-8 and lone
// surrogates, and so would the consumer of our answers), then nlohmann's event parser, which
// keeps one bit per open array or object and never builds the record's tree.
#include "scan/json_record.h"

#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

#include "base/utf8.h"

namespace tolmark::scan {
namespace {

constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";
constexpr std::string_view kReplacementEscape = "\\ufffd";

// A string of the line that held something replaced: its place in the line, quotes included.
struct RepairedString {
  std::size_t index = 0;  // the how-manieth string of the line (keys count), from 0
  std::size_t begin = 0;
  std::size_t end = 0;
  std::size_t replaced = 0;
};

struct Repair {
  std::string text;
  std::vector<RepairedString> strings;
  // (end in `text`, bytes the line had minus bytes `text` has up to there) after each ill-formed
  // piece, so that an error's byte can be given in the line as written.
  std::vector<std::pair<std::size_t, long long>> shifts;
};

std::optional<std::uint32_t> hex4(std::string_view text, std::size_t at) {
  if (at + 4 > text.size()) return std::nullopt;
  std::uint32_t value = 0;
  for (std::size_t i = at; i < at + 4; ++i) {
    const char c = text[i];
    std::uint32_t digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<std::uint32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<std::uint32_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<std::uint32_t>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    value = value * 16 + digit;
  }
  return value;
}

bool is_high_surrogate(std::uint32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool is_low_surrogate(std::uint32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// A "\uXXXX" escape at `at` and its value.
std::optional<std::uint32_t> unicode_escape(std::string_view text, std::size_t at) {
  if (at + 1 >= text.size() || text[at] != '\\' || text[at + 1] != 'u') return std::nullopt;
  return hex4(text, at + 2);
}

Repair repair(std::string_view line) {
  Repair out;
  out.text.reserve(line.size());
  long long shift = 0;
  std::size_t index = 0;
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] != '"') {  // outside strings: the parser judges every byte
      out.text.push_back(line[i++]);
      continue;
    }
    const std::size_t begin = i;
    std::size_t replaced = 0;
    out.text.push_back(line[i++]);
    while (i < line.size() && line[i] != '"') {
      const char c = line[i];
      if (c == '\\') {
        const std::optional<std::uint32_t> unit = unicode_escape(line, i);
        if (!unit) {  // another escape, or a broken one the parser will report
          out.text.append(line.substr(i, 2));
          i += 2;
          continue;
        }
        if (is_high_surrogate(*unit)) {
          const std::optional<std::uint32_t> next = unicode_escape(line, i + 6);
          if (next && is_low_surrogate(*next)) {
            out.text.append(line.substr(i, 12));
            i += 12;
            continue;
          }
        }
        if (is_high_surrogate(*unit) || is_low_surrogate(*unit)) {
          out.text.append(kReplacementEscape);
          ++replaced;
        } else {
          out.text.append(line.substr(i, 6));
        }
        i += 6;
        continue;
      }
      if (static_cast<unsigned char>(c) < 0x80) {
        out.text.push_back(c);
        ++i;
        continue;
      }
      const base::Utf8Char character =
          base::decode_utf8_char(line.substr(i), base::IllFormedUtf8::kMaximalSubpart);
      if (character.well_formed()) {
        out.text.append(line.substr(i, character.length));
      } else {
        out.text.append(kReplacementUtf8);
        ++replaced;
        shift += static_cast<long long>(character.length) -
                 static_cast<long long>(kReplacementUtf8.size());
        out.shifts.emplace_back(out.text.size(), shift);
      }
      i += character.length;
    }
    if (i < line.size()) out.text.push_back(line[i++]);  // the closing quote
    if (replaced > 0) out.strings.push_back(RepairedString{index, begin, i, replaced});
    ++index;
  }
  return out;
}

// The byte of the line as written that `byte` (1-based, in the repaired text) came from.
std::size_t byte_in_line(const Repair& repaired, std::size_t byte) {
  auto after = std::upper_bound(
      repaired.shifts.begin(), repaired.shifts.end(), byte,
      [](std::size_t at, const std::pair<std::size_t, long long>& s) { return at <= s.first; });
  if (after == repaired.shifts.begin()) return byte;
  return static_cast<std::size_t>(static_cast<long long>(byte) + std::prev(after)->second);
}

// A string as written in the line, each ill-formed byte as the escape \udcNN.
std::string string_as_written(std::string_view written) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  while (!written.empty()) {
    const base::Utf8Char character = base::decode_utf8_char(written);
    if (character.well_formed()) {
      out.append(written.substr(0, character.length));
    } else {
      const auto byte = static_cast<unsigned char>(written[0]);
      out.append("\\udc").push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 0xF]);
    }
    written.remove_prefix(character.length);
  }
  return out;
}

// The events of the record's parse: the top-level "id" and "text", nothing else kept.
class RecordEvents final : public nlohmann::json_sax<nlohmann::json> {
 public:
  explicit RecordEvents(const Repair& repaired, std::string_view line)
      : repaired_(repaired), line_(line) {}

  bool null() override { return scalar("null"); }
  bool boolean(bool value) override { return scalar(value ? "true" : "false"); }
  bool number_integer(number_integer_t value) override { return scalar(std::to_string(value)); }
  bool number_unsigned(number_unsigned_t value) override { return scalar(std::to_string(value)); }
  bool number_float(number_float_t, const string_t& raw) override { return scalar(raw); }
  bool binary(binary_t&) override { return scalar("null"); }
  bool string(string_t& value) override {
    const std::size_t index = strings_++;
    if (expect_ == Member::kText) {
      expect_ = Member::kNone;
      text_ = Text::kString;
      record_.text = std::move(value);
      record_.text_replaced = replaced(index) ? replaced(index)->replaced : 0;
      return true;
    }
    if (expect_ == Member::kId) {
      if (const RepairedString* written = replaced(index)) {
        return scalar(
            string_as_written(line_.substr(written->begin, written->end - written->begin)));
      }
      return scalar(
          nlohmann::json(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    }
    return scalar("");
  }
  bool start_object(std::size_t) override { return open(true); }
  bool start_array(std::size_t) override { return open(false); }
  bool key(string_t& name) override {
    ++strings_;
    expect_ = depth_ != 1      ? Member::kNone
              : name == "id"   ? Member::kId
              : name == "text" ? Member::kText
                               : Member::kNone;
    return true;
  }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t, const std::string&,
                   const nlohmann::detail::exception& error) override {
    const auto* syntax = dynamic_cast<const nlohmann::detail::parse_error*>(&error);
    error_ = syntax != nullptr
                 ? "malformed JSON at byte " + std::to_string(byte_in_line(repaired_, syntax->byte))
                 : "malformed JSON";  // e.g. a number out of range
    return false;
  }

  JsonRecord finish(bool parsed) && {
    if (too_deep_) {
      record_.error = "the record nests more than " + std::to_string(kMaxRecordDepth) +
                      " arrays and objects deep";
      record_.id = id_.value_or("null");
      return std::move(record_);
    }
    if (!parsed || error_) {
      record_.error = error_.value_or("malformed JSON");
      return std::move(record_);
    }
    if (!object_) {
      record_.error = "a record must be a JSON object";
    } else if (!id_seen_) {
      record_.error = "the record has no \"id\"";
    } else if (!id_) {
      record_.error = "\"id\" must be a string, a number, true, false or null";
    } else if (text_ == Text::kAbsent) {
      record_.error = "the record has no \"text\"";
      record_.id = *id_;
    } else if (text_ == Text::kOther) {
      record_.error = "\"text\" must be a string";
      record_.id = *id_;
    } else {
      record_.id = *id_;
    }
    return std::move(record_);
  }

 private:
  enum class Member { kNone, kId, kText };
  enum class Text { kAbsent, kString, kOther };

  const RepairedString* replaced(std::size_t index) const {
    auto found =
        std::lower_bound(repaired_.strings.begin(), repaired_.strings.end(), index,
                         [](const RepairedString& s, std::size_t i) { return s.index < i; });
    return found != repaired_.strings.end() && found->index == index ? &*found : nullptr;
  }

  void top_level(bool object) {
    if (started_) return;
    started_ = true;
    object_ = object;
  }

  // A value that is not an array or object: `json` is its compact JSON (used for an id).
  bool scalar(std::string json) {
    top_level(false);
    if (expect_ == Member::kId) {
      id_seen_ = true;
      id_ = std::move(json);  // a later "id" is the one the record keeps
    } else if (expect_ == Member::kText) {
      text_ = Text::kOther;
    }
    expect_ = Member::kNone;
    return true;
  }

  bool open(bool object) {
    top_level(object);
    if (expect_ == Member::kId) {
      id_seen_ = true;
      id_.reset();
    } else if (expect_ == Member::kText) {
      text_ = Text::kOther;
    }
    expect_ = Member::kNone;
    if (++depth_ > kMaxRecordDepth) {
      too_deep_ = true;
      return false;
    }
    return true;
  }

  bool close() {
    --depth_;
    expect_ = Member::kNone;
    return true;
  }

  const Repair& repaired_;
  std::string_view line_;
  JsonRecord record_;
  std::size_t depth_ = 0;
  std::size_t strings_ = 0;
  Member expect_ = Member::kNone;
  bool started_ = false;
  bool object_ = false;
  bool too_deep_ = false;
  bool id_seen_ = false;
  std::optional<std::string> id_;  // unset after an id that is not a scalar
  Text text_ = Text::kAbsent;
  std::optional<std::string> error_;
};

}  // namespace

JsonRecord read_json_record(std::string_view line) {
  const Repair repaired = repair(line);
  RecordEvents events(repaired, line);
  const bool parsed =
      nlohmann::json::sax_parse(repaired.text.begin(), repaired.text.end(), &events);
  return std::move(events).finish(parsed);
}

std::string repaired_json(std::string_view json) { return repair(json).text; }

}  // namespace tolmark::scan
