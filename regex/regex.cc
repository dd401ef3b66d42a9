// The public face of the engine: compile = parse + compile + prefilter; find = the Pike VM
// (which consults the prefilter); the iterator of non-overlapping matches. This file is the
// one place that decides which stage runs when. Tested by tests/regex/semantics_test.cc.
#include "regex/regex.h"

#include <utility>

#include "regex/compile.h"
#include "regex/parse.h"
#include "regex/pattern_dfa.h"
#include "regex/pike_vm.h"
#include "regex/program.h"
#include "regex/unicode.h"
#include "regex/unicode_tables.h"
#include "regex/utf8.h"

namespace tolmark::regex {

std::string_view unicode_version() { return unicode::kUnicodeVersion; }

bool is_white_space(char32_t c) { return white_space_chars().contains(c); }

std::optional<Regex> Regex::compile(std::string_view pattern, CompileError* error) {
  CompileError local_error;
  CompileError* err = error != nullptr ? error : &local_error;
  std::unique_ptr<Node> root = parse_pattern(pattern, err);
  if (!root) return std::nullopt;
  auto program = std::make_shared<Program>();
  program->pattern = std::string(pattern);
  if (!compile_program(*root, program.get(), err)) return std::nullopt;
  program->dfa = std::make_shared<PatternDfa>();
  return Regex(std::move(program));
}

Regex::Regex(std::shared_ptr<const Program> program) : program_(std::move(program)) {}

std::optional<Match> Regex::find(std::string_view text, std::size_t start) const {
  return pike_vm_search(*program_, text, start);
}

Regex::MatchRange Regex::find_all(std::string_view text) const { return MatchRange(this, text); }

const std::string& Regex::pattern() const { return program_->pattern; }

Regex::MatchIterator::MatchIterator(const Regex* regex, std::string_view text)
    : regex_(regex), text_(text), current_(regex->find(text, 0)) {}

Regex::MatchIterator& Regex::MatchIterator::operator++() {
  std::size_t next = current_->end;
  if (current_->begin == current_->end) {
    // An empty match: step over one unit so the next search cannot find the same one.
    if (next >= text_.size()) {
      current_.reset();
      return *this;
    }
    next += decode_unit(text_, next).size;
  }
  current_ = regex_->find(text_, next);
  return *this;
}

}  // namespace tolmark::regex
