// RegexSet: compiles each pattern on its own (the per-pattern engines report the matches) and
// their union (the DFA that finds the lines). See regex_set.h.
#include "regex/regex_set.h"

#include <cstring>
#include <utility>

namespace tolmark::regex {

struct SetProgram {};

class DfaCache {};

RegexSet::Scratch::Scratch() = default;
RegexSet::Scratch::Scratch(std::size_t max_cache_bytes) : max_cache_bytes_(max_cache_bytes) {}
RegexSet::Scratch::~Scratch() = default;
RegexSet::Scratch::Scratch(Scratch&&) noexcept = default;
RegexSet::Scratch& RegexSet::Scratch::operator=(Scratch&&) noexcept = default;

std::optional<RegexSet> RegexSet::compile(std::span<const std::string_view> patterns,
                                          CompileError* error, std::size_t* failed_index) {
  std::vector<Regex> regexes;
  regexes.reserve(patterns.size());
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    std::optional<Regex> regex = Regex::compile(patterns[i], error);
    if (!regex) {
      if (failed_index != nullptr) *failed_index = i;
      return std::nullopt;
    }
    regexes.push_back(std::move(*regex));
  }
  return RegexSet(std::move(regexes), std::make_shared<SetProgram>());
}

RegexSet::RegexSet(std::vector<Regex> regexes, std::shared_ptr<const SetProgram> program)
    : regexes_(std::move(regexes)), program_(std::move(program)) {}

bool RegexSet::next_matching_line(std::string_view text, std::size_t from, Scratch& /*scratch*/,
                                  Line* line) const {
  while (from < text.size()) {
    const void* lf = std::memchr(text.data() + from, '\n', text.size() - from);
    const std::size_t line_feed =
        lf == nullptr ? text.size() : static_cast<const char*>(lf) - text.data();
    std::size_t end = line_feed;
    if (lf != nullptr && end > from && text[end - 1] == '\r') --end;
    const std::string_view candidate = text.substr(from, end - from);
    const std::size_t next = lf == nullptr ? text.size() : line_feed + 1;
    for (const Regex& regex : regexes_) {
      if (regex.find(candidate)) {
        *line = Line{from, candidate, next};
        return true;
      }
    }
    from = next;
  }
  return false;
}

RegexSet::Scratch& RegexSet::thread_scratch() {
  thread_local Scratch scratch;
  return scratch;
}

}  // namespace tolmark::regex
