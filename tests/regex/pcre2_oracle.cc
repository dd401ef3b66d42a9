// PCRE2 reference matcher and the rewrite of our syntax into PCRE2's. See pcre2_oracle.h.
#include "tests/regex/pcre2_oracle.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <utility>

namespace tolmark::regex::testing {
namespace {

std::string word_boundary(bool negated) {
  const std::string w(kPcre2WordClass);
  // \b: a word character on exactly one side. \B: on both sides or on neither.
  if (!negated) return "(?:(?<=" + w + ")(?!" + w + ")|(?<!" + w + ")(?=" + w + "))";
  return "(?:(?<=" + w + ")(?=" + w + ")|(?<!" + w + ")(?!" + w + "))";
}

bool is_ascii_alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Class members of our \w without the surrounding brackets, for use inside a bracket class.
std::string word_members() {
  std::string_view w = kPcre2WordClass;
  return std::string(w.substr(1, w.size() - 2));
}

struct CodeDeleter {
  void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct MatchDataDeleter {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
struct MatchContextDeleter {
  void operator()(pcre2_match_context* context) const { pcre2_match_context_free(context); }
};
struct CompileContextDeleter {
  void operator()(pcre2_compile_context* context) const { pcre2_compile_context_free(context); }
};
struct JitStackDeleter {
  void operator()(pcre2_jit_stack* stack) const { pcre2_jit_stack_free(stack); }
};

// The offset of the character after the one at `offset` (valid UTF-8 assumed).
std::size_t next_boundary(std::string_view text, std::size_t offset) {
  std::size_t next = offset + 1;
  while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) ++next;
  return next;
}

}  // namespace

std::optional<std::string> to_pcre2_exact(std::string_view pattern) {
  std::string out;
  bool in_class = false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '\\') {
      if (i + 1 >= pattern.size()) return std::nullopt;
      const char e = pattern[++i];
      switch (e) {
        case 'd':
          out += "\\p{Nd}";
          continue;
        case 'D':
          out += "\\P{Nd}";
          continue;
        case 's':
          out += "\\p{White_Space}";
          continue;
        case 'S':
          out += "\\P{White_Space}";
          continue;
        case 'w':
          out += in_class ? word_members() : std::string(kPcre2WordClass);
          continue;
        case 'W':
          if (in_class) return std::nullopt;  // a negated union inside a class has no spelling
          out += "[^" + word_members() + "]";
          continue;
        case 'b':
        case 'B':
          if (in_class) return std::nullopt;
          out += word_boundary(e == 'B');
          continue;
        case 'n':
        case 'r':
        case 't':
        case 'f':  // the same control characters in both syntaxes
          out += '\\';
          out += e;
          continue;
        default:
          // Escaped punctuation means the character itself in both syntaxes; any other escaped
          // letter or digit means something else in PCRE2 (or nothing in ours): not guessed.
          if (is_ascii_alnum(e) || static_cast<unsigned char>(e) >= 0x80) return std::nullopt;
          out += '\\';
          out += e;
          continue;
      }
    }
    if (in_class) {
      if (c == ']') in_class = false;
      out += c;
      continue;
    }
    if (c == '[') {
      in_class = true;
      out += c;
      if (i + 1 < pattern.size() && pattern[i + 1] == '^') out += pattern[++i];
      // A ']' first in a class is a literal member in both syntaxes.
      if (i + 1 < pattern.size() && pattern[i + 1] == ']') out += pattern[++i];
      continue;
    }
    out += c;
  }
  if (in_class) return std::nullopt;
  return out;
}

struct Pcre2Regex::State {
  std::unique_ptr<pcre2_code, CodeDeleter> code;
  std::unique_ptr<pcre2_match_data, MatchDataDeleter> data;
  std::unique_ptr<pcre2_match_context, MatchContextDeleter> context;
  std::unique_ptr<pcre2_jit_stack, JitStackDeleter> jit_stack;
  bool jit = false;
};

Pcre2Regex::Pcre2Regex(std::shared_ptr<State> state) : state_(std::move(state)) {}

std::optional<Pcre2Regex> Pcre2Regex::compile(std::string_view pattern, const Pcre2Options& options,
                                              std::string* error) {
  std::unique_ptr<pcre2_compile_context, CompileContextDeleter> compile_context(
      pcre2_compile_context_create(nullptr));
  pcre2_set_newline(compile_context.get(), PCRE2_NEWLINE_LF);
  int code_error = 0;
  PCRE2_SIZE error_offset = 0;
  auto state = std::make_shared<State>();
  state->code.reset(pcre2_compile(
      reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
      PCRE2_UTF | PCRE2_UCP |
          (options.reference ? PCRE2_NO_START_OPTIMIZE | PCRE2_NO_DOTSTAR_ANCHOR : 0u) |
          (options.invalid_utf ? PCRE2_MATCH_INVALID_UTF : 0u),
      &code_error, &error_offset, compile_context.get()));
  if (state->code == nullptr) {
    if (error != nullptr) {
      PCRE2_UCHAR buffer[256];
      pcre2_get_error_message(code_error, buffer, sizeof buffer);
      *error = std::string(reinterpret_cast<const char*>(buffer)) + " at offset " +
               std::to_string(error_offset);
    }
    return std::nullopt;
  }
  state->context.reset(pcre2_match_context_create(nullptr));
  if (options.match_limit != 0) pcre2_set_match_limit(state->context.get(), options.match_limit);
  if (options.depth_limit != 0) pcre2_set_depth_limit(state->context.get(), options.depth_limit);
  if (options.jit) {
    if (pcre2_jit_compile(state->code.get(), PCRE2_JIT_COMPLETE) != 0) {
      if (error != nullptr) *error = "JIT compilation failed";
      return std::nullopt;
    }
    // The default 32 KiB JIT stack overflows on `.*` over long lines.
    state->jit_stack.reset(pcre2_jit_stack_create(32 * 1024, 64 * 1024 * 1024, nullptr));
    pcre2_jit_stack_assign(state->context.get(), nullptr, state->jit_stack.get());
    state->jit = true;
  }
  state->data.reset(pcre2_match_data_create_from_pattern(state->code.get(), nullptr));
  return Pcre2Regex(std::move(state));
}

bool Pcre2Regex::jitted() const { return state_->jit; }

Pcre2Result Pcre2Regex::find(std::string_view text, std::size_t start, bool text_is_valid_utf8,
                             bool not_empty_at_start, bool anchored) const {
  std::uint32_t flags = 0;
  if (text_is_valid_utf8) flags |= PCRE2_NO_UTF_CHECK;
  if (not_empty_at_start) flags |= PCRE2_NOTEMPTY_ATSTART;
  if (anchored) flags |= PCRE2_ANCHORED;
  // The JIT fast path serves only plain searches; option bits it does not support make
  // pcre2_match fall back to the interpreter, which is still correct.
  const int rc = pcre2_match(state_->code.get(), reinterpret_cast<PCRE2_SPTR>(text.data()),
                             text.size(), start, flags, state_->data.get(), state_->context.get());
  Pcre2Result result;
  if (rc == PCRE2_ERROR_NOMATCH) return result;
  if (rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT || rc == PCRE2_ERROR_HEAPLIMIT ||
      rc == PCRE2_ERROR_JIT_STACKLIMIT) {
    result.status = Pcre2Status::kLimit;
    return result;
  }
  if (rc < 0) {
    result.status = Pcre2Status::kError;
    return result;
  }
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(state_->data.get());
  result.status = Pcre2Status::kMatch;
  result.match = Match{ovector[0], ovector[1]};
  return result;
}

std::optional<std::vector<Match>> pcre2_find_all(const Pcre2Regex& regex, std::string_view text,
                                                 EmptyMatchStep step) {
  const bool valid = check_utf8(text);
  std::vector<Match> matches;
  std::size_t start = 0;
  bool after_empty = false;
  while (start <= text.size()) {
    if (after_empty && step == EmptyMatchStep::kNextCharacter) {
      if (start == text.size()) break;
      start = next_boundary(text, start);
      after_empty = false;
    }
    Pcre2Result r = regex.find(text, start, valid, after_empty, after_empty);
    if (r.status == Pcre2Status::kNoMatch && after_empty) {
      // No non-empty match right here: step over one character and search on normally.
      if (start == text.size()) break;
      start = next_boundary(text, start);
      after_empty = false;
      continue;
    }
    if (r.status == Pcre2Status::kNoMatch) break;
    if (r.status != Pcre2Status::kMatch) return std::nullopt;
    matches.push_back(r.match);
    start = r.match.end;
    after_empty = r.match.begin == r.match.end;
  }
  return matches;
}

bool check_utf8(std::string_view text) {
  static const auto probe = Pcre2Regex::compile("", Pcre2Options{});
  // An empty pattern always matches, so any failure is PCRE2's verdict on the subject.
  return probe->find(text, 0).status == Pcre2Status::kMatch;
}

}  // namespace tolmark::regex::testing
