// See set_reference.h.
#include "tests/regex/set_reference.h"

#include <cstdint>
#include <utility>

namespace tolmark::regex::testing {

namespace {

std::string escape(std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

using Found = std::vector<std::pair<std::size_t, Match>>;

}  // namespace

std::vector<SetLine> split_lines(std::string_view text) {
  std::vector<SetLine> lines;
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t lf = text.find('\n', begin);
    if (lf == std::string_view::npos) {
      lines.push_back({begin, text.substr(begin)});
      break;
    }
    std::size_t end = lf;
    if (end > begin && text[end - 1] == '\r') --end;
    lines.push_back({begin, text.substr(begin, end - begin)});
    begin = lf + 1;
  }
  return lines;
}

std::vector<SetLine> reference_matching_lines(const RegexSet& set, std::string_view text) {
  std::vector<SetLine> out;
  for (const SetLine& line : split_lines(text)) {
    for (std::size_t i = 0; i < set.size(); ++i) {
      if (set.regex(i).find(line.text)) {
        out.push_back(line);
        break;
      }
    }
  }
  return out;
}

std::string check_set_agrees(const RegexSet& set, std::string_view text,
                             RegexSet::Scratch* scratch) {
  const std::vector<SetLine> expected = reference_matching_lines(set, text);
  std::vector<SetLine> actual;
  auto collect = [&](std::size_t begin, std::string_view line) { actual.push_back({begin, line}); };
  if (scratch != nullptr) {
    set.for_each_matching_line(text, *scratch, collect);
  } else {
    set.for_each_matching_line(text, collect);
  }
  std::string patterns;
  for (std::size_t i = 0; i < set.size(); ++i) patterns += " /" + set.regex(i).pattern() + "/";
  const std::string context = "patterns" + patterns + " text \"" + escape(text) + "\": ";
  for (std::size_t k = 0; k < std::max(expected.size(), actual.size()); ++k) {
    if (k >= actual.size() || k >= expected.size() || !(expected[k] == actual[k])) {
      auto show = [&](const std::vector<SetLine>& lines) {
        if (k >= lines.size()) return std::string("no line");
        return "line at " + std::to_string(lines[k].begin) + " \"" + escape(lines[k].text) + "\"";
      };
      return context + "matching line " + std::to_string(k) + ": expected " + show(expected) +
             ", got " + show(actual);
    }
    Found want;
    for (std::size_t i = 0; i < set.size(); ++i) {
      for (const Match& m : set.regex(i).find_all(expected[k].text)) want.push_back({i, m});
    }
    Found got;
    set.for_each_match(actual[k].text, [&](std::size_t i, const Match& m) {
      got.push_back({i, m});
    });
    if (want != got) return context + "matches differ in line \"" + escape(expected[k].text) + "\"";
  }
  // Which patterns match: in every line, and in the whole text taken as one line.
  std::vector<std::string_view> texts = {text};
  for (const SetLine& line : split_lines(text)) texts.push_back(line.text);
  for (std::string_view line : texts) {
    std::uint64_t want = 0;
    for (std::size_t i = 0; i < set.size() && i < RegexSet::kMaxMaskPatterns; ++i) {
      if (set.regex(i).find(line)) want |= std::uint64_t{1} << i;
    }
    const std::uint64_t got =
        scratch != nullptr ? set.matching_patterns(line, *scratch) : set.matching_patterns(line);
    if (set.size() <= RegexSet::kMaxMaskPatterns && want != got) {
      return context + "matching patterns of \"" + escape(line) + "\": expected " +
             std::to_string(want) + ", got " + std::to_string(got);
    }
    std::vector<std::uint64_t> want_words((set.size() + 63) / 64, 0);
    for (std::size_t i = 0; i < set.size(); ++i) {
      if (set.regex(i).find(line)) want_words[i / 64] |= std::uint64_t{1} << (i % 64);
    }
    std::vector<std::uint64_t> got_words;
    if (scratch != nullptr) {
      set.matching_patterns(line, *scratch, &got_words);
    } else {
      set.matching_patterns(line, &got_words);
    }
    for (std::size_t w = 0; w < want_words.size() || w < got_words.size(); ++w) {
      const std::uint64_t expected_word = w < want_words.size() ? want_words[w] : 0;
      const std::uint64_t got_word = w < got_words.size() ? got_words[w] : ~std::uint64_t{0};
      if (expected_word != got_word) {
        return context + "matching patterns " + std::to_string(64 * w) + ".. of \"" + escape(line) +
               "\": expected " + std::to_string(expected_word) + ", got " +
               std::to_string(got_word);
      }
    }
  }
  return {};
}

}  // namespace tolmark::regex::testing
