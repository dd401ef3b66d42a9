// The redaction filter as tolmark-scan --redact drives it, over every built-in rule set: texts
// where one rule's replacement stands next to another rule's keyword or value. Each comes out
// as written below, and redacting the output again changes nothing.
#include "scan/redact_run.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "engines/rule_sets.h"

namespace tolmark::scan {
namespace {

using engines::RedactionStyle;

constexpr std::string_view kKey = "a redaction test key of more than thirty-two bytes";

const engines::LineScanner& every_rule_set() {
  static const engines::LineScanner scanner = [] {
    const engines::RuleSetRegistry registry = engines::builtin_rule_sets();
    std::vector<engines::RuleSet> sets;
    for (const std::string& name : registry.names()) sets.push_back(*registry.make(name));
    return engines::LineScanner(redaction_rule_sets(std::move(sets)));
  }();
  return scanner;
}

std::string redact(std::string_view text, RedactionStyle style) {
  const ScanOptions options;
  std::string out;
  engines::StreamRedactor redactor(scanner_finder(every_rule_set(), options),
                                   engines::RedactionOptions{style, kKey, 1024},
                                   [&out](std::string_view bytes) {
                                     out.append(bytes);
                                     return true;
                                   });
  redactor.write(text);
  EXPECT_TRUE(redactor.finish());
  return out;
}

// The token of `label` for `canonical` under kKey, as the filter writes it.
std::string token(const std::string& label, std::string_view canonical) {
  engines::RedactionTarget target{0, 0, label, std::string(canonical)};
  return engines::redacted_value("", target, RedactionStyle::kToken, kKey);
}

struct Case {
  const char* name;
  std::string text;
  RedactionStyle style;
  std::string redacted;
};

const Case kCases[] = {
    // The generic "access_key ... : value" row must not read "[AWS_ACCESS_KEY_ID:<hex>]*2345"
    // as the key KEY_ID and the value "<hex>]*2345" (found by redaction_fuzzer).
    {"a token followed by more value bytes", "AKIAABCDEFGHIJKLMNOP*2345 6789\n",
     RedactionStyle::kToken, token("AWS_ACCESS_KEY_ID", "AKIAABCDEFGHIJKLMNOP") + "*2345 6789\n"},
    {"a token ending the value", "key AKIAABCDEFGHIJKLMNOP\n", RedactionStyle::kToken,
     "key " + token("AWS_ACCESS_KEY_ID", "AKIAABCDEFGHIJKLMNOP") + "\n"},
    {"a token-shaped text in the input is left as it is", "api_key: [X:0123456789abcdef]tail\n",
     RedactionStyle::kToken, "api_key: [X:0123456789abcdef]tail\n"},
    // A match that stops inside a longer run of address bytes ("inravi" read as the TLD) takes
    // the rest of the run with it: the second address is never left beside the shown letters.
    {"an address written twice is covered whole", "mail ravi@example.inravi@example.in.\n",
     RedactionStyle::kLast4, "mail XXXX@XXXXXXX.XXXXXX@XXXXXle.in.\n"},
    {"the second copy matched on its own", "x ravi.k@example.comravi.k@example.com y\n",
     RedactionStyle::kLast4, "x XXXX.X@XXXXXXX.XXXXXXX.X@XXXXXXe.com y\n"},
    {"a short address written twice", "to a@b.coa@b.co\n", RedactionStyle::kLast4,
     "to X@X.XXX@b.co\n"},
    {"an address written twice, as a label", "to a@b.coa@b.co, x\n", RedactionStyle::kLabel,
     "to [EMAIL], x\n"},
    {"last4 of the same text", "AKIAABCDEFGHIJKLMNOP*2345 6789\n", RedactionStyle::kLast4,
     "XXXXXXXXXXXXXXXXMNOP*2345 6789\n"},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class RedactRunTest : public testing::TestWithParam<Case> {};

TEST_P(RedactRunTest, RedactsOnceAndForAll) {
  const Case& c = GetParam();
  const std::string out = redact(c.text, c.style);
  EXPECT_EQ(out, c.redacted);
  EXPECT_EQ(redact(out, c.style), out);
}

INSTANTIATE_TEST_SUITE_P(Texts, RedactRunTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                           std::string name;
                           for (char c : std::string(info.param.name)) {
                             name.push_back(std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
                           }
                           return name;
                         });

}  // namespace
}  // namespace tolmark::scan
