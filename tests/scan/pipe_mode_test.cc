// The pipe mode: exactly one answer line per input line, in order, whatever the line holds;
// the exact answers for good and malformed records; lines cut across reads; overlong lines
// skipped without being held; --show-rejected and --min-confidence choose the findings listed.
#include "scan/pipe_mode.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "engines/rule_sets.h"
#include "tests/engines/identifier_examples.h"

namespace tolmark::scan {
namespace {

const engines::LineScanner& pii_and_secrets() {
  static const engines::LineScanner scanner(
      std::vector<engines::RuleSet>{engines::pii_rule_set(), engines::secrets_rule_set()});
  return scanner;
}

constexpr char kPanFinding[] =
    R"({"line":1,"column":5,"offset":4,"rule_set":"pii","rule":"Indian Income Tax PAN Card",)"
    R"("sample":"ABCDE1****","confidence":"pattern"})";

struct AnswerCase {
  const char* name;
  PipeMode input;
  std::string record;
  std::string answer;
};

std::string findings(const std::string& id, const std::string& list) {
  return "{\"id\":" + id + ",\"findings\":[" + list + "]}\n";
}

std::string replaced(const std::string& id, const std::string& list, int count) {
  return "{\"id\":" + id + ",\"findings\":[" + list + "],\"replaced\":" + std::to_string(count) +
         "}\n";
}

// The PAN after one replaced character and a space (columns count bytes).
constexpr char kPanAfterReplacement[] =
    R"({"line":1,"column":9,"offset":8,"rule_set":"pii","rule":"Indian Income Tax PAN Card",)"
    R"("sample":"ABCDE1****","confidence":"pattern"})";

std::string error(const std::string& id, const std::string& message) {
  return "{\"id\":" + id + ",\"error\":\"" + message + "\"}\n";
}

const AnswerCase kAnswerCases[] = {
    {"string id", PipeMode::kJsonRecords, R"({"id":"r1","text":"PAN ABCDE1234F"})",
     findings(R"("r1")", kPanFinding)},
    {"number id, other members ignored", PipeMode::kJsonRecords,
     R"({"text":"PAN ABCDE1234F","source":"crm","id":17})", findings("17", kPanFinding)},
    {"null id, nothing found", PipeMode::kJsonRecords, R"({"id":null,"text":"hello"})",
     findings("null", "")},
    {"id echoed compactly, escapes kept", PipeMode::kJsonRecords,
     R"({ "id" : "a\"b\u00e9" , "text" : "" })", findings(R"("a\"bé")", "")},
    {"text with line feeds counts its own lines", PipeMode::kJsonRecords,
     R"({"id":1,"text":"x\nPAN ABCDE1234F"})",
     findings("1", R"({"line":2,"column":5,"offset":6,"rule_set":"pii",)"
                   R"("rule":"Indian Income Tax PAN Card","sample":"ABCDE1****",)"
                   R"("confidence":"pattern"})")},
    {"number ids echoed as written, so distinct ids stay distinct", PipeMode::kJsonRecords,
     R"({"id":1e2,"text":""})", findings("1e2", "")},
    {"a trailing zero kept", PipeMode::kJsonRecords, R"({"id":1.10,"text":""})",
     findings("1.10", "")},
    {"an integer past 64 bits kept whole", PipeMode::kJsonRecords,
     R"({"id":123456789012345678901234567890,"text":""})",
     findings("123456789012345678901234567890", "")},
    {"the top-level id, not a nested one", PipeMode::kJsonRecords,
     R"({"x":{"id":1.5},"id":2.50,"text":""})", findings("2.50", "")},
    {"carriage return before the line feed dropped", PipeMode::kJsonRecords,
     "{\"id\":1,\"text\":\"PAN ABCDE1234F\"}\r", findings("1", kPanFinding)},
    {"not JSON", PipeMode::kJsonRecords, "PAN ABCDE1234F",
     error("null", "malformed JSON at byte 1")},
    {"empty line", PipeMode::kJsonRecords, "", error("null", "malformed JSON at byte 1")},
    {"trailing garbage", PipeMode::kJsonRecords, R"({"id":1,"text":""} x)",
     error("null", "malformed JSON at byte 20")},
    // What cannot be read is replaced by U+FFFD (3 bytes: offsets count in the repaired text)
    // and counted; the rest is scanned.
    {"invalid UTF-8 in the text replaced", PipeMode::kJsonRecords,
     "{\"id\":1,\"text\":\"\xff PAN ABCDE1234F\"}", replaced("1", kPanAfterReplacement, 1)},
    {"a lone surrogate escape in the text replaced", PipeMode::kJsonRecords,
     R"({"id":1,"text":"\ud800 PAN ABCDE1234F"})", replaced("1", kPanAfterReplacement, 1)},
    {"a lone low surrogate and a cut sequence, each replaced", PipeMode::kJsonRecords,
     "{\"id\":1,\"text\":\"\\udc00\xe0\xa4 x\"}", replaced("1", "", 2)},
    {"a surrogate pair is a character", PipeMode::kJsonRecords,
     R"({"id":1,"text":"\ud83d\ude00 PAN ABCDE1234F"})",
     findings("1", R"({"line":1,"column":10,"offset":9,"rule_set":"pii",)"
                   R"("rule":"Indian Income Tax PAN Card","sample":"ABCDE1****",)"
                   R"("confidence":"pattern"})")},
    {"an id with a lone surrogate comes back as written", PipeMode::kJsonRecords,
     R"({"id":"a\ud800\u00e9","text":""})", findings(R"("a\ud800\u00e9")", "")},
    {"an id's ill-formed bytes come back as \\udcNN", PipeMode::kJsonRecords,
     "{\"id\":\"a\xff\xc3\",\"text\":\"\"}", findings(R"("a\udcff\udcc3")", "")},
    {"ill-formed bytes elsewhere do not count", PipeMode::kJsonRecords,
     "{\"id\":1,\"x\":\"\xff\",\"text\":\"\"}", findings("1", "")},
    {"invalid UTF-8 outside strings, its byte as written", PipeMode::kJsonRecords,
     "{\"id\":\"\xff\xff\",\"text\":\"x\"} \xfe", error("null", "malformed JSON at byte 24")},
    {"512 arrays and objects deep is read", PipeMode::kJsonRecords,
     R"({"id":1,"text":"","x":)" + std::string(511, '[') + std::string(511, ']') + "}",
     findings("1", "")},
    {"deeper is refused, its id kept", PipeMode::kJsonRecords,
     R"({"id":1,"text":"","x":)" + std::string(512, '[') + std::string(512, ']') + "}",
     error("1", "the record nests more than 512 arrays and objects deep")},
    {"deep without an id", PipeMode::kJsonRecords, std::string(100000, '['),
     error("null", "the record nests more than 512 arrays and objects deep")},
    {"an array", PipeMode::kJsonRecords, "[1,2]", error("null", "a record must be a JSON object")},
    {"no id", PipeMode::kJsonRecords, R"({"text":"x"})",
     error("null", R"(the record has no \"id\")")},
    {"id not a scalar", PipeMode::kJsonRecords, R"({"id":[1],"text":"x"})",
     error("null", R"(\"id\" must be a string, a number, true, false or null)")},
    {"no text", PipeMode::kJsonRecords, R"({"id":"k"})",
     error(R"("k")", R"(the record has no \"text\")")},
    {"text not a string", PipeMode::kJsonRecords, R"({"id":"k","text":5})",
     error(R"("k")", R"(\"text\" must be a string)")},
    {"plain line, its number the id", PipeMode::kPlainLines, "PAN ABCDE1234F",
     findings("7", kPanFinding)},
    {"plain line with invalid UTF-8 scanned as bytes", PipeMode::kPlainLines,
     "\xff"
     "AKIAIOSFODNN7QZ1K8B9\xc3",
     findings("7", R"({"line":1,"column":2,"offset":1,"rule_set":"secrets",)"
                   R"("rule":"AWS Access Key ID","sample":"AKIA****","confidence":"pattern"})")},
    {"plain line that looks like JSON", PipeMode::kPlainLines, R"({"id":1})", findings("7", "")},
};

class PipeAnswerTest : public testing::TestWithParam<AnswerCase> {};

TEST_P(PipeAnswerTest, AnswersExactly) {
  std::string out;
  append_pipe_answer(out, GetParam().record, 7, GetParam().input, pii_and_secrets());
  EXPECT_EQ(out, GetParam().answer);
}

INSTANTIATE_TEST_SUITE_P(Records, PipeAnswerTest, testing::ValuesIn(kAnswerCases),
                         [](const testing::TestParamInfo<AnswerCase>& info) {
                           std::string name;
                           for (const char* c = info.param.name; *c; ++c) {
                             name.push_back(std::isalnum(static_cast<unsigned char>(*c)) ? *c
                                                                                         : '_');
                           }
                           return name;
                         });

// Runs the pipe mode over `input`, written into a pipe in pieces of `piece` bytes.
std::string run_over_pipe(const std::string& input, std::size_t piece, std::size_t max_record,
                          PipeMode mode = PipeMode::kPlainLines) {
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  std::thread writer([&] {
    for (std::size_t at = 0; at < input.size(); at += piece) {
      const std::string_view part = std::string_view(input).substr(at, piece);
      EXPECT_EQ(::write(fds[1], part.data(), part.size()), static_cast<ssize_t>(part.size()));
    }
    ::close(fds[1]);
  });
  std::string out;
  const PipeResult result = run_pipe(fds[0], mode, max_record, pii_and_secrets(), nullptr,
                                     [&](std::string_view text) { out.append(text); });
  writer.join();
  ::close(fds[0]);
  EXPECT_EQ(result.read_errno, 0);
  return out;
}

// Suppressions apply per record: an inline allow in a record's text drops its finding, and a
// fingerprint key adds the fingerprint, the same one a scan of that text in a file gets.
TEST(PipeAnswerTest, InlineAllowsAndFingerprints) {
  Suppressor::Settings settings;
  settings.fingerprinter.emplace(base::Key(std::string(32, 'k')));
  const std::string fingerprint =
      settings.fingerprinter->fingerprint("pii", "Indian Income Tax PAN Card", "ABCDE1234F");
  Suppressor suppressor(std::move(settings));
  std::string out;
  append_pipe_answer(out, R"({"id":1,"text":"PAN ABCDE1234F"})", 1, PipeMode::kJsonRecords,
                     pii_and_secrets(), &suppressor);
  append_pipe_answer(out, R"({"id":2,"text":"PAN ABCDE1234F # tolmark:allow"})", 2,
                     PipeMode::kJsonRecords, pii_and_secrets(), &suppressor);
  std::string with_fingerprint(kPanFinding);
  with_fingerprint.insert(with_fingerprint.size() - 1, ",\"fingerprint\":\"" + fingerprint + "\"");
  EXPECT_EQ(out, findings("1", with_fingerprint) + findings("2", ""));
  EXPECT_EQ(fingerprint.size(), kFingerprintHexDigits);
  EXPECT_EQ(suppressor.counts().inline_allowed, 1u);
}

// The findings of a record are those a scan of a file reports with the same options.
TEST(PipeAnswerTest, ConfidenceOptionsChooseTheFindings) {
  static const engines::LineScanner scanner(
      std::vector<engines::RuleSet>{engines::identifiers_rule_set()});
  const std::string uid = engines::examples::grouped(engines::examples::aadhaar(3), ' ');
  std::string bad_uid = uid;
  bad_uid.back() = bad_uid.back() == '9' ? '0' : static_cast<char>(bad_uid.back() + 1);
  const std::string text = "UID " + uid + " and " + bad_uid + ", PAN ABCPK4821Q, mail r.k@ex.in";
  const auto member = [&](const std::string& value, const std::string& rule,
                          const std::string& sample, const std::string& confidence) {
    const std::size_t offset = text.find(value);
    return "{\"line\":1,\"column\":" + std::to_string(offset + 1) +
           ",\"offset\":" + std::to_string(offset) + ",\"rule_set\":\"identifiers\",\"rule\":\"" +
           rule + "\",\"sample\":\"" + sample + "\",\"confidence\":\"" + confidence + "\"}";
  };
  const std::string valid =
      member(uid, "Aadhaar Number", "XXXX XXXX " + uid.substr(10), "validated");
  std::string rejected =
      member(bad_uid, "Aadhaar Number", "XXXX XXXX " + bad_uid.substr(10), "rejected");
  rejected.insert(rejected.size() - 1, ",\"rejection\":\"check failed\"");
  const std::string pan = member("ABCPK", "PAN", "XXXXXX821Q", "validated");
  const std::string mail = member("r.k@", "Email Address", "X.X@Xx.in", "pattern");
  struct Case {
    const char* name;
    bool show_rejected;
    bool validated_only;
    std::string listed;
  };
  const Case cases[] = {
      {"rejected left out by default", false, false, valid + "," + pan + "," + mail},
      {"show rejected", true, false, valid + "," + rejected + "," + pan + "," + mail},
      {"validated only", false, true, valid + "," + pan},
      {"validated and rejected", true, true, valid + "," + rejected + "," + pan},
  };
  for (const Case& c : cases) {
    ScanOptions options;
    options.show_rejected = c.show_rejected;
    options.validated_only = c.validated_only;
    std::string out;
    append_pipe_answer(out, R"({"id":"r","text":")" + text + "\"}", 1, PipeMode::kJsonRecords,
                       scanner, nullptr, options);
    append_pipe_answer(out, text, 2, PipeMode::kPlainLines, scanner, nullptr, options);
    EXPECT_EQ(out, findings(R"("r")", c.listed) + findings("2", c.listed)) << c.name;
  }
}

TEST(PipeRunTest, OneAnswerPerLineWhereverTheReadsEnd) {
  const std::string input = "a\nPAN ABCDE1234F\r\n\n\nlast without line feed";
  const std::string expected = findings("1", "") + findings("2", kPanFinding) + findings("3", "") +
                               findings("4", "") + findings("5", "");
  for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, input.size()}) {
    EXPECT_EQ(run_over_pipe(input, piece, 1024), expected) << piece;
  }
}

TEST(PipeRunTest, EmptyInputHasNoAnswer) { EXPECT_EQ(run_over_pipe("", 1, 1024), ""); }

TEST(PipeRunTest, OverlongLinesAreSkippedAndTheStreamGoesOn) {
  const std::string limit_line(16, 'x');  // exactly the limit: answered
  const std::string input =
      std::string(100000, 'y') + "\nPAN ABCDE1234F\n" + limit_line + "\r\n" + std::string(17, 'z');
  const std::string expected = error("1", "the line is longer than 16 bytes") +
                               findings("2", kPanFinding) + findings("3", "") +
                               error("4", "the line is longer than 16 bytes");
  for (const std::size_t piece : {std::size_t{5}, std::size_t{70000}}) {
    EXPECT_EQ(run_over_pipe(input, piece, 16), expected) << piece;
  }
  EXPECT_EQ(run_over_pipe(std::string(40, '{') + "\n", 7, 16, PipeMode::kJsonRecords),
            error("null", "the line is longer than 16 bytes"));
}

}  // namespace
}  // namespace tolmark::scan
