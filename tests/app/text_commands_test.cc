// The reports of scan-pii, scan-secrets and inspect-sql. One table drives two tests: the
// handler called in-process with a recording sink (which also shows that a matched text holding
// a line feed is still written as one report line), and the built program run end to end,
// comparing its whole standard output, standard error and exit status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/commands.h"
#include "tests/support/recording_sink.h"
#include "tests/support/run_program.h"

namespace tolmark::app {
namespace {

using tolmark::testing::RecordingSink;

struct Case {
  std::string name;
  std::string command;  // subcommand word
  std::string input;    // the value of its one option
  std::vector<std::string> lines;
};

const std::string kAwsKey = "AKIAIOSFODNN7EXAMPLE";
const std::string kStripeKey = "sk_live_" + std::string(12, 'c') + std::string(12, '9');

const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"pii: empty", "scan-pii", "", {"[DPDP] No Personal Data (PII) violations detected."}},
      {"pii: clean",
       "scan-pii",
       "Quarterly report, due 2024-03-31.",
       {"[DPDP] No Personal Data (PII) violations detected."}},
      {"pii: demonstration sample",
       "scan-pii",
       "User Aadhaar: 9876 5432 1098, PAN: ABCDE1234F",
       {"[DPDP] CRITICAL: 2 PII violation categories detected:",
        " - Indian Aadhaar UIDAI Number: 1 occurrences (Sample: 9876 5432 ****)",
        " - Indian Income Tax PAN Card: 1 occurrences (Sample: ABCDE1****)"}},
      {"pii: every category",
       "scan-pii",
       "Mail ravi@example.com, call 9876543210 or 8765432109, PAN ABCDE1234F, UID 2345 6789 "
       "0123",
       {"[DPDP] CRITICAL: 4 PII violation categories detected:",
        " - Indian Aadhaar UIDAI Number: 1 occurrences (Sample: 2345 6789 ****)",
        " - Indian Income Tax PAN Card: 1 occurrences (Sample: ABCDE1****)",
        " - Indian Phone / Mobile Number: 2 occurrences (Sample: 987654****)",
        " - Customer Personal Email: 1 occurrences (Sample: ravi@example****)"}},
      {"pii: value that looks like an option",
       "scan-pii",
       "-x",
       {"[DPDP] No Personal Data (PII) violations detected."}},
      {"secrets: empty",
       "scan-secrets",
       "",
       {"[SECRETS] Code is clean. Zero leaked tokens detected."}},
      {"secrets: clean",
       "scan-secrets",
       "int main() {\n  return 0;\n}\n",
       {"[SECRETS] Code is clean. Zero leaked tokens detected."}},
      {"secrets: demonstration sample",
       "scan-secrets",
       "export AWS_KEY=\"" + kAwsKey + "\";",
       {"[SECRETS] ALERT: 1 leaked secrets detected in code:",
        " - Line 1: AWS Access Key ID [AKIA****]"}},
      {"secrets: several lines and kinds",
       "scan-secrets",
       "aws = " + kAwsKey + "\r\n\r\n-----BEGIN OPENSSH PRIVATE KEY-----\nstripe=" + kStripeKey +
           " aws=" + kAwsKey + "\n",
       {"[SECRETS] ALERT: 4 leaked secrets detected in code:",
        " - Line 1: AWS Access Key ID [AKIA****]",
        " - Line 3: RSA / OpenSSH Private Key Header [----****]",
        " - Line 4: AWS Access Key ID [AKIA****]", " - Line 4: Stripe Secret Key [sk_l****]"}},
      {"sql: empty", "inspect-sql", "", {"[SQL] Query is SAFE & Permitted."}},
      {"sql: clean",
       "inspect-sql",
       "SELECT name FROM employees WHERE id = 42",
       {"[SQL] Query is SAFE & Permitted."}},
      {"sql: demonstration sample",
       "inspect-sql",
       "SELECT * FROM employees WHERE dept = 'Finance' OR 1=1;",
       {"[SQL] BLOCKED! Reason: Stacked Tautology Injection (Matched: OR 1=1)"}},
      {"sql: several signatures, rule order decides",
       "inspect-sql",
       "-- x\n1 OR 1=1; DROP TABLE x; SELECT sleep(5)",
       {"[SQL] BLOCKED! Reason: Stacked Tautology Injection (Matched: OR 1=1)"}},
      {"sql: value that looks like an option",
       "inspect-sql",
       "-1",
       {"[SQL] Query is SAFE & Permitted."}},
      {"sql: matched text with a line feed",
       "inspect-sql",
       "1 UNION\nSELECT password",
       {"[SQL] BLOCKED! Reason: Union Select Exfiltration (Matched: UNION\nSELECT)"}},
  };
  return all;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

TEST(TextCommandsTest, HandlersWriteTheReport) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    RecordingSink sink;
    const Command* command = find_subcommand(c.command);
    ASSERT_NE(command, nullptr);
    EXPECT_TRUE(run_command(Cli{command, c.input}, sink).ok());
    EXPECT_EQ(sink.lines, c.lines);
  }
}

TEST(TextCommandsTest, ProgramPrintsTheReport) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    const std::string option = c.command == "scan-pii"       ? "--text"
                               : c.command == "scan-secrets" ? "--code"
                                                             : "--query";
    testing::ProgramRun run;
    run.argv = {testing::tolmark_binary(), c.command};
    // A separate word that begins with a hyphen would be read as an option.
    if (!c.input.empty() && c.input[0] == '-') {
      run.argv.push_back(option + "=" + c.input);
    } else {
      run.argv.push_back(option);
      run.argv.push_back(c.input);
    }
    const testing::ProgramResult result = testing::run_program(run);
    EXPECT_EQ(result.out, joined(c.lines));
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
  }
}

}  // namespace
}  // namespace tolmark::app
