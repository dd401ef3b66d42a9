// Black-box tests of tolmark-scan with the identifier catalogue: the default rule sets, the
// confidence in each format, --show-rejected and --min-confidence (in the pipe mode too), and
// --redact in each style with its key errors. Each row compares the whole standard output, the
// whole standard error and the exit status. The identifiers in the fixture are generated with their
// check algorithms.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/crypto/hmac_sha256.h"
#include "base/hex.h"
#include "tests/engines/identifier_examples.h"
#include "tests/support/cli_fixture.h"
#include "tests/support/run_program.h"

namespace tolmark::testing {
namespace {

namespace fs = std::filesystem;
namespace examples = engines::examples;

const std::string kProgram = TOLMARK_SCAN_BINARY;
const std::string kUsageTail =
    "Usage: tolmark-scan [OPTIONS] [PATH]...\n\nFor more information, try '--help'.\n";
const std::string kKey = "a test key of more than thirty-two bytes";

const std::string kUid = examples::grouped(examples::aadhaar(11), ' ');
const std::string kBadUid = kUid.substr(0, 13) + (kUid.back() == '9' ? '0' : char(kUid.back() + 1));
const std::string kCard = examples::card("4", 16, 41);
const std::string kLine1 = "UID " + kUid + " and " + kBadUid + "\r\n";
const std::string kLine2 = "PAN ABCPK4821Q, mail ravi.k@example.in\n";
const std::string kText = kLine1 + kLine2 + "\xff tail";

std::string last4_uid(const std::string& uid) { return "XXXX XXXX " + uid.substr(10); }
std::string column(const std::string& line, const std::string& value) {
  return std::to_string(line.find(value) + 1);
}
std::string token(const std::string& label, const std::string& canonical) {
  const auto mac = base::hmac_sha256(kKey, canonical);
  return "[" + label + ":" + base::hex_encode(std::span(mac).first(8)) + "]";
}
std::string digits(std::string value) {
  std::erase(value, ' ');
  return value;
}

class IdentifiersCliTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = std::make_unique<WorkFolder>("tolmark-ids-cli");
    root_ = folder_->path();
    fs::create_directories(root_ / "dir");
    write_file(root_ / "ids.txt", kText);
    write_file(root_ / "key", kKey + "\n");
    write_file(root_ / "short-key", "short\n");
    // Key files as they should be kept: readable by their owner only.
    for (const char* key : {"key", "short-key"}) {
      fs::permissions(root_ / key, fs::perms::owner_read | fs::perms::owner_write);
    }
  }
  static void TearDownTestSuite() { folder_.reset(); }
  static inline std::unique_ptr<WorkFolder> folder_;
  static inline fs::path root_;
};

struct CliCase {
  std::string name;
  std::vector<std::string> args;
  std::string stdin_text;
  std::string out;
  std::string err;
  int status;
};

// Runs every case of a table and checks its whole output and status.
void run_cases(const std::vector<CliCase>& cases) {
  for (const CliCase& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramRun run;
    run.argv = {kProgram};
    run.argv.insert(run.argv.end(), c.args.begin(), c.args.end());
    run.stdin_text = c.stdin_text;
    expect_whole_output(run_program(run), c);
  }
}

TEST_F(IdentifiersCliTest, WholeOutputStatusAndErrors) {
  const std::string uid_line = "ids.txt:1:" + column(kLine1, kUid) +
                               ": Aadhaar Number (validated): " + last4_uid(kUid) + "\n";
  const std::string rejected_line = "ids.txt:1:" + column(kLine1, kBadUid) +
                                    ": Aadhaar Number (rejected): " + last4_uid(kBadUid) + "\n";
  const std::string pan_line =
      "ids.txt:2:" + column(kLine2, "ABCPK") + ": PAN (validated): XXXXXX821Q\n";
  const std::string mail_line =
      "ids.txt:2:" + column(kLine2, "ravi") + ": Email Address (pattern): XXXX.X@XXXXXle.in\n";
  const auto pipe_member = [](const std::string& line, const std::string& value,
                              const std::string& rule, const std::string& sample,
                              const std::string& confidence) {
    const std::size_t offset = line.find(value);
    return "{\"line\":1,\"column\":" + std::to_string(offset + 1) +
           ",\"offset\":" + std::to_string(offset) + ",\"rule_set\":\"identifiers\",\"rule\":\"" +
           rule + "\",\"sample\":\"" + sample + "\",\"confidence\":\"" + confidence + "\"}";
  };
  const std::string uid_member =
      pipe_member(kLine1, kUid, "Aadhaar Number", last4_uid(kUid), "validated");
  std::string rejected_member =
      pipe_member(kLine1, kBadUid, "Aadhaar Number", last4_uid(kBadUid), "rejected");
  rejected_member.insert(rejected_member.size() - 1, ",\"rejection\":\"check failed\"");
  const std::string pan_member = pipe_member(kLine2, "ABCPK", "PAN", "XXXXXX821Q", "validated");
  const std::vector<CliCase> cases = {
      {"identifiers by default, rejected ones left out",
       {"--quiet", "ids.txt"},
       "",
       uid_line + pan_line + mail_line,
       "",
       1},
      {"show rejected",
       {"-q", "--show-rejected", "ids.txt"},
       "",
       uid_line + rejected_line + pan_line + mail_line,
       "",
       1},
      {"validated only",
       {"-q", "--min-confidence", "validated", "ids.txt"},
       "",
       uid_line + pan_line,
       "",
       1},
      {"csv counts per confidence",
       {"--format=csv", "--show-rejected", "ids.txt"},
       "",
       "path,rule_set,rule,confidence,count\r\n"
       "ids.txt,identifiers,Aadhaar Number,validated,1\r\n"
       "ids.txt,identifiers,Aadhaar Number,rejected,1\r\n"
       "ids.txt,identifiers,PAN,validated,1\r\n"
       "ids.txt,identifiers,Email Address,pattern,1\r\n",
       "",
       1},
      {"json carries the confidence",
       {"--format=json", "--min-confidence=validated", "--rules=identifiers", "-"},
       "PAN ABCPK4821Q\n",
       "{\"path\":\"-\",\"line\":1,\"column\":5,\"offset\":4,\"rule_set\":\"identifiers\","
       "\"rule\":\"PAN\",\"sample\":\"XXXXXX821Q\",\"confidence\":\"validated\"}\n",
       "",
       1},
      {"pipe: rejected ones left out",
       {"--pipe-plain"},
       kLine1,
       "{\"id\":1,\"findings\":[" + uid_member + "]}\n",
       "",
       0},
      {"pipe: show rejected",
       {"--pipe-plain", "--show-rejected"},
       kLine1,
       "{\"id\":1,\"findings\":[" + uid_member + "," + rejected_member + "]}\n",
       "",
       0},
      {"pipe: validated only",
       {"--pipe", "--min-confidence", "validated"},
       "{\"id\":\"a\",\"text\":\"" + kLine2.substr(0, kLine2.size() - 1) + "\"}\n",
       "{\"id\":\"a\",\"findings\":[" + pan_member + "]}\n",
       "",
       0},
      {"redact last4: every other byte kept",
       {"--redact", "ids.txt"},
       "",
       "UID " + last4_uid(kUid) + " and " + kBadUid +
           "\r\nPAN XXXXXX821Q, mail XXXX.X@XXXXXle.in\n\xff tail",
       "",
       0},
      {"redact label, rejected ones too when shown",
       {"--redact", "--redact-style", "label", "--show-rejected", "ids.txt"},
       "",
       "UID [AADHAAR] and [AADHAAR]\r\nPAN [PAN], mail [EMAIL]\n\xff tail",
       "",
       0},
      {"redact token, key file with a line feed",
       {"--redact", "--redact-style=token", "--token-key-file", "key", "-"},
       kLine1 + kLine2,
       "UID " + token("AADHAAR", digits(kUid)) + " and " + kBadUid + "\r\nPAN " +
           token("PAN", "ABCPK4821Q") + ", mail " + token("EMAIL", "ravi.k@example.in") + "\n",
       "",
       0},
      {"redact secrets by their rule name",
       {"--redact", "--redact-style=label"},
       "key AKIAABCDEFGHIJKLMNOP here\n",
       "key [AWS_ACCESS_KEY_ID] here\n",
       "",
       0},
      {"redact every secret and SQL signature of a line, not just those a scan reports",
       {"--redact", "--redact-style=label", "--rules=secrets,sql"},
       "k AKIAABCDEFGHIJKLMNOP AKIAABCDEFGHIJKLMNOQ AKIAABCDEFGHIJKLMNOR AKIAABCDEFGHIJKLMNOS "
       "AKIAABCDEFGHIJKLMNOT\nDROP TABLE a; DROP TABLE b; DROP TABLE c; DROP TABLE d; DROP "
       "TABLE e\n",
       "k [AWS_ACCESS_KEY_ID] [AWS_ACCESS_KEY_ID] [AWS_ACCESS_KEY_ID] [AWS_ACCESS_KEY_ID] "
       "[AWS_ACCESS_KEY_ID]\n[DESTRUCTIVE_DDL_INJECTION] a; [DESTRUCTIVE_DDL_INJECTION] b; "
       "[DESTRUCTIVE_DDL_INJECTION] c; [DESTRUCTIVE_DDL_INJECTION] d; "
       "[DESTRUCTIVE_DDL_INJECTION] e\n",
       "",
       0},
      {"redact: a valid number is masked whatever its context says",
       {"--redact", "--rules=identifiers", "-"},
       "ref: 4808266999274908\nUTR 435289907090 at 201710290245\nrow 9 5 2 " + kUid + "\n",
       "ref: XXXXXXXXXXXX4908\nUTR XXXXXXXX7090 at XXXXXXXX0245\nrow 9 5 2 " + last4_uid(kUid) +
           "\n",
       "",
       0},
      {"redact: --min-confidence decides what is reported, not what is redacted",
       {"--redact", "--min-confidence=validated", "--rules=identifiers", "-"},
       "call 9876543210, git@main, ravi@okaxis\n",
       "call XXXXXX3210, git@main, XXXX@XXaxis\n",
       "",
       0},
      {"json and sarif say why a finding is rejected",
       {"--format=json", "--show-rejected", "--rules=identifiers", "-"},
       "ref: 435289907090 root@localhost\n",
       "{\"path\":\"-\",\"line\":1,\"column\":6,\"offset\":5,\"rule_set\":\"identifiers\","
       "\"rule\":\"Aadhaar Number\",\"sample\":\"XXXXXXXX7090\",\"confidence\":\"rejected\","
       "\"rejection\":\"transaction reference\"}\n"
       "{\"path\":\"-\",\"line\":1,\"column\":19,\"offset\":18,\"rule_set\":\"identifiers\","
       "\"rule\":\"UPI Address\",\"sample\":\"XXXX@XXXXXhost\",\"confidence\":\"rejected\","
       "\"rejection\":\"unknown handle\"}\n",
       "",
       1},
      {"a row of four-digit numbers: a three-group split that passes is no Aadhaar number",
       {"-q", "--rules=identifiers", "-"},
       "2079 2098 2118 2138 2158 2178 2198\n",
       "",
       "",
       0},
      {"the same row, with the reasons",
       {"--format=json", "--show-rejected", "--rules=identifiers", "-"},
       "2079 2098 2118 2138 2158 2178 2198\n",
       "{\"path\":\"-\",\"line\":1,\"column\":1,\"offset\":0,\"rule_set\":\"identifiers\","
       "\"rule\":\"Aadhaar Number\",\"sample\":\"XXXX XXXX 2118\",\"confidence\":\"rejected\","
       "\"rejection\":\"inside a longer number\"}\n"
       "{\"path\":\"-\",\"line\":1,\"column\":16,\"offset\":15,\"rule_set\":\"identifiers\","
       "\"rule\":\"Payment Card Number\",\"sample\":\"XXXX XXXX XXXX 2198\","
       "\"confidence\":\"rejected\",\"rejection\":\"check failed\"}\n",
       "",
       1},
      {"a card in devanagari digits: found by the digits' values, masked and redacted",
       {"--rules=identifiers", "-q", "-"},
       "card " + examples::in_script(kCard) + "\n",
       "-:1:6: Payment Card Number (validated): XXXXXXXXXXXX" +
           examples::in_script(kCard.substr(12)) + "\n",
       "",
       1},
      {"redact: the same card",
       {"--redact", "--rules=identifiers", "-"},
       "card " + examples::in_script(examples::grouped(kCard, '-')) + "\n",
       "card XXXX-XXXX-XXXX-" + examples::in_script(kCard.substr(12)) + "\n",
       "",
       0},
      {"lower-case identifiers, shown upper-cased",
       {"-q", "--rules=identifiers", "-"},
       "pan acupa7085r gstin 27aapfu0939f1zv\n",
       "-:1:5: PAN (validated): XXXXXX085R\n-:1:22: GSTIN (validated): XXXXXXXXXXXF1ZV\n",
       "",
       1},
      {"token without a key",
       {"--redact", "--redact-style", "token", "ids.txt"},
       "",
       "",
       "error: --redact-style token needs a key: pass --token-key-file <FILE>\n\n" + kUsageTail,
       2},
      {"missing key file",
       {"--redact", "--redact-style", "token", "--token-key-file", "no-key", "ids.txt"},
       "",
       "",
       "error: token key file no-key: no such file\n",
       2},
      {"key file that cannot be read as a file",
       {"--redact", "--redact-style", "token", "--token-key-file", "dir", "ids.txt"},
       "",
       "",
       "error: token key file dir: not a regular file\n",
       2},
      {"key too short",
       {"--redact", "--redact-style", "token", "--token-key-file", "short-key", "ids.txt"},
       "",
       "",
       "error: token key file short-key: holds 5 bytes; a key needs at least 32 (make one "
       "with: openssl rand -hex 32 > FILE)\n",
       2},
      {"redact two paths",
       {"--redact", "ids.txt", "key"},
       "",
       "",
       "error: --redact takes a single PATH ('-' for standard input)\n\n  tip: redact one file "
       "at a time\n\n" +
           kUsageTail,
       2},
      {"style without redact",
       {"--redact-style", "label", "ids.txt"},
       "",
       "",
       "error: --redact-style and --token-key-file only apply with --redact\n\n" + kUsageTail,
       2},
      {"unknown style",
       {"--redact", "--redact-style", "mask"},
       "",
       "",
       "error: invalid value 'mask' for '--redact-style <STYLE>': expected one of last4, label, "
       "token\n\n" +
           kUsageTail,
       2},
      {"unknown confidence",
       {"--min-confidence", "high", "ids.txt"},
       "",
       "",
       "error: invalid value 'high' for '--min-confidence <LEVEL>': expected low, pattern or "
       "validated\n\n" +
           kUsageTail,
       2},
      {"redact an input that does not exist",
       {"--redact", "missing.txt"},
       "",
       "",
       "error: cannot redact missing.txt: No such file or directory\n",
       3},
  };
  run_cases(cases);
}

// Twelve-digit numbers of one file: one in ten passes Verhoeff, as ids of another kind would,
// the rest are one digit off a passing number (so fail it).
std::vector<std::string> chance_numbers() {
  std::vector<std::string> numbers;
  for (unsigned i = 0; i < 100; ++i) {
    std::string number =
        examples::with_verhoeff(std::to_string(2 + i % 8) + examples::digits(10, 700 + i));
    if (i % 10 != 3) number.back() = static_cast<char>('0' + (number.back() - '0' + 1) % 10);
    numbers.push_back(number);
  }
  return numbers;
}

// A file whose twelve-digit numbers pass Verhoeff at chance rate: its passing ones are rejected
// for it, in every format; the file's other findings keep their place; real numbers, and the
// same numbers read as a stream, are not judged so.
TEST_F(IdentifiersCliTest, ChanceRatePerFile) {
  const std::vector<std::string> numbers = chance_numbers();
  const std::string mail = "mail ravi.k@example.in\n";
  std::string chance_text;
  std::string chance_json;
  std::string stream_out;
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    const bool passes = i % 10 == 3;
    const std::string line = std::to_string(i + (i < 50 ? 1 : 2));  // the mail is line 51
    chance_json += "{\"path\":\"chance.txt\",\"line\":" + line +
                   ",\"column\":4,\"offset\":" + std::to_string(chance_text.size() + 3) +
                   ",\"rule_set\":\"identifiers\",\"rule\":\"Aadhaar Number\",\"sample\":"
                   "\"XXXXXXXX" +
                   numbers[i].substr(8) + "\",\"confidence\":\"rejected\",\"rejection\":\"" +
                   (passes ? "chance rate" : "check failed") + "\"}\n";
    if (passes) {
      stream_out += "-:" + std::to_string(i + 1) + ":4: Aadhaar Number (validated): XXXXXXXX" +
                    numbers[i].substr(8) + "\n";
    }
    chance_text += "id " + numbers[i] + "\n";
    if (i == 49) {
      chance_json += "{\"path\":\"chance.txt\",\"line\":51,\"column\":6,\"offset\":" +
                     std::to_string(chance_text.size() + 5) +
                     ",\"rule_set\":\"identifiers\",\"rule\":\"Email Address\",\"sample\":"
                     "\"XXXX.X@XXXXXle.in\",\"confidence\":\"pattern\"}\n";
      chance_text += mail;
    }
  }
  write_file(root_ / "chance.txt", chance_text);
  std::string real_text;
  std::string real_out;
  for (unsigned i = 0; i < 20; ++i) {
    const std::string uid = examples::aadhaar(300 + i);
    real_text += "id " + uid + "\n";
    real_out += "real.txt:" + std::to_string(i + 1) + ":4: Aadhaar Number (validated): XXXXXXXX" +
                uid.substr(8) + "\n";
  }
  write_file(root_ / "real.txt", real_text);
  const std::string mail_line = "chance.txt:51:6: Email Address (pattern): XXXX.X@XXXXXle.in\n";

  const std::vector<CliCase> cases = {
      {"passing at chance rate: not reported", {"-q", "chance.txt"}, "", mail_line, "", 1},
      {"the reason in json, every finding in its place",
       {"--format=json", "--show-rejected", "chance.txt"},
       "",
       chance_json,
       "",
       1},
      {"csv counts the rejected ones",
       {"--format=csv", "--show-rejected", "--rules=identifiers", "chance.txt"},
       "",
       "path,rule_set,rule,confidence,count\r\n"
       "chance.txt,identifiers,Aadhaar Number,rejected,100\r\n"
       "chance.txt,identifiers,Email Address,pattern,1\r\n",
       "",
       1},
      {"real numbers pass", {"-q", "real.txt"}, "", real_out, "", 1},
      {"a stream is not held back, so not judged",
       {"-q", "--rules=identifiers", "-"},
       [&] {
         std::string text;
         for (const std::string& n : numbers) text += "id " + n + "\n";
         return text;
       }(),
       stream_out,
       "",
       1},
  };
  run_cases(cases);
}

}  // namespace
}  // namespace tolmark::testing
