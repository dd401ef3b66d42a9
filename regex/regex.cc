// Placeholder until the engine lands: compiles nothing.
#include "regex/regex.h"

namespace tolmark::regex {

class Program {
 public:
  std::string pattern;
};

std::optional<Regex> Regex::compile(std::string_view pattern, CompileError* error) {
  (void)pattern;
  if (error != nullptr) *error = CompileError{ErrorCode::kSyntax, 0, "not implemented"};
  return std::nullopt;
}

Regex::Regex(std::shared_ptr<const Program> program) : program_(std::move(program)) {}

std::optional<Match> Regex::find(std::string_view, std::size_t) const { return std::nullopt; }

Regex::MatchRange Regex::find_all(std::string_view text) const { return MatchRange(this, text); }

const std::string& Regex::pattern() const { return program_->pattern; }

Regex::MatchIterator::MatchIterator(const Regex* regex, std::string_view text)
    : regex_(regex), text_(text), current_(regex->find(text, 0)) {}

Regex::MatchIterator& Regex::MatchIterator::operator++() {
  current_ = regex_->find(text_, current_->end);
  return *this;
}

}  // namespace tolmark::regex
