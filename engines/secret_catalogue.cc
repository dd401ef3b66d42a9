// The secrets catalogue. Each row's pattern is compiled once; a line is searched only for the
// rows whose bit the caller's one-pass automaton left set (rows past the 64th: always) and
// whose keywords occur in it (case-insensitively), then each row's matches are cut down to the
// secret, judged and settled against the rows before it.
#include "engines/secret_catalogue.h"

#include <algorithm>
#include <vector>

#include "engines/secret_rows.h"

namespace tolmark::engines {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_quote(char c) { return c == '"' || c == '\'' || c == '`'; }

// The secret inside a match [begin, end) of `line`, as the row's SecretValue says.
regex::Match secret_part(SecretValue kind, std::string_view line, regex::Match m) {
  const std::string_view text = line.substr(m.begin, m.size());
  std::size_t from = 0;
  std::size_t to = text.size();
  switch (kind) {
    case SecretValue::kWholeMatch:
      break;
    case SecretValue::kAssignedValue: {
      from = text.find_first_of("=:");
      if (from == std::string_view::npos) return m;
      ++from;
      while (from < to && (text[from] == '=' || text[from] == '>')) ++from;
      while (from < to && is_blank(text[from])) ++from;
      if (from < to && is_quote(text[from])) ++from;
      break;
    }
    case SecretValue::kUrlPassword: {
      const std::size_t scheme_end = text.find("://");
      const std::size_t colon =
          scheme_end == std::string_view::npos ? scheme_end : text.find(':', scheme_end + 3);
      const std::size_t at = text.rfind('@');
      if (colon == std::string_view::npos || at == std::string_view::npos || at <= colon) return m;
      from = colon + 1;
      to = at;
      break;
    }
    case SecretValue::kElementText: {
      const std::size_t open = text.find('>');
      const std::size_t close = text.rfind('<');
      if (open == std::string_view::npos || close == std::string_view::npos || close <= open)
        return m;
      from = open + 1;
      to = close;
      break;
    }
    case SecretValue::kLastWord: {
      const std::size_t blank = text.find_last_of(" \t");
      if (blank != std::string_view::npos) from = blank + 1;
      break;
    }
  }
  return regex::Match{m.begin + from, m.begin + to};
}

SecretMatch judge(const SecretRow& row, std::size_t index, std::string_view line,
                  regex::Match part) {
  SecretMatch found{index, part.begin, part.end, row.confidence};
  const std::string_view value = line.substr(part.begin, part.size());
  const bool generic = row.min_entropy > 0;
  if (looks_like_placeholder(value, generic)) {
    found.confidence = Confidence::kPlaceholder;
    return found;
  }
  if (generic && shannon_entropy(value) < row.min_entropy) {
    found.confidence = Confidence::kRejected;
    found.rejection = Rejection::kCheckFailed;
    return found;
  }
  if (row.check == SecretCheck::kNone) return found;
  switch (run_secret_check(row.check, line, part.begin, part.end)) {
    case CheckOutcome::kPassed:
      found.confidence = Confidence::kValidated;
      break;
    case CheckOutcome::kPlaceholder:
      found.confidence = Confidence::kPlaceholder;
      break;
    case CheckOutcome::kFailed:
      // Only base64 that decodes to something else is ruled out; for the other checks a failed
      // check leaves the row's own confidence (an older or undocumented variant of the format).
      if (row.check == SecretCheck::kBase64PrivateKey) {
        found.confidence = Confidence::kRejected;
        found.rejection = Rejection::kCheckFailed;
      }
      break;
  }
  return found;
}

bool overlaps(const SecretMatch& a, const SecretMatch& b) {
  return a.begin < b.end && b.begin < a.end;
}

}  // namespace

std::span<const SecretRow> secret_rows() {
  static const std::vector<SecretRow> rows = [] {
    std::vector<SecretRow> all;
    for (const SecretFamily& family : kSecretFamilies) {
      for (SecretRow row : family.rows()) {
        row.family = family.name;
        all.push_back(row);
      }
    }
    return all;
  }();
  return rows;
}

SecretCatalogue::SecretCatalogue() {
  const std::span<const SecretRow> rows = secret_rows();
  patterns_.reserve(rows.size());
  for (const SecretRow& row : rows) {
    // Every row compiles (the catalogue test checks them all); a row that did not would match
    // nothing rather than shift the others' indexes.
    auto compiled = regex::Regex::compile(row.pattern);
    patterns_.push_back(compiled ? std::move(*compiled) : *regex::Regex::compile(R"(\b\B)"));
    std::vector<std::string> words;
    std::string_view list = row.keywords;
    while (!list.empty()) {
      const std::size_t comma = list.find(',');
      words.emplace_back(list.substr(0, comma));
      list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
    keywords_.push_back(std::move(words));
  }
}

void SecretCatalogue::scan(std::string_view line, const RuleMask& may_match,
                           std::vector<SecretMatch>& out) const {
  std::string folded;  // the line in ASCII lower case, made on the first keyword test
  const std::size_t first = out.size();
  for (std::size_t i = 0; i < patterns_.size(); ++i) {
    if (!may_match.may_match(i)) continue;
    if (folded.empty()) {
      folded.assign(line);
      for (char& c : folded) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      }
    }
    const bool named = std::any_of(keywords_[i].begin(), keywords_[i].end(), [&](const auto& w) {
      return folded.find(w) != std::string::npos;
    });
    if (!named) continue;
    const SecretRow& row = secret_rows()[i];
    for (const regex::Match& m : patterns_[i].find_all(line)) {
      const regex::Match part = secret_part(row.value, line, m);
      if (part.size() == 0) continue;
      SecretMatch found = judge(row, i, line, part);
      const bool taken =
          std::any_of(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
                      [&](const SecretMatch& kept) { return overlaps(kept, found); });
      if (!taken) out.push_back(found);
    }
  }
}

}  // namespace tolmark::engines
