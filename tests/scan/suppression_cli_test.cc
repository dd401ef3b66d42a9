// Black-box tests of tolmark-scan's suppressions on a fixture tree that the test builds and
// edits row by row: fingerprints in each format, a baseline written and then used after the
// findings moved to other lines and files, a changed value reported again, the refusals of
// baselines, keys and project files with their whole messages, inline allows and the project
// file's settings. Every row compares the whole standard output, standard error and status.
// At the end, nothing that was printed or written may hold a planted value, the key, or a
// plain SHA-256 of a value.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/crypto/sha256.h"
#include "scan/fingerprint.h"
#include "tests/support/cli_fixture.h"
#include "tests/support/run_program.h"

namespace tolmark::testing {
namespace {

namespace fs = std::filesystem;

const std::string kProgram = TOLMARK_SCAN_BINARY;

const std::string kKey = "4f1c8a0e2b7d93c65a1e0f4b8c2d7e9a3b6c1d0e5f4a9b8c7d2e1f0a3b4c5d6e";
const std::string kOtherKey = "0000000000000000000000000000000000000000000000000000000000000001";
const std::string kSecretA = "sk_live_PLANTEDa1b2c3d4e5f6g7h8i9j0";
const std::string kSecretB = "sk_live_PLANTEDzyxwvutsrqponmlkjihg";
const std::string kSecretC = "sk_live_PLANTEDchanged7q2w9e4r1t6y3";
const std::string kEmail = "asha.planted@example.com";
const std::string kAcme = "acme_0123abcd";

const std::string kQuietNeedsKey =
    " needs a fingerprint key: name its file with --fingerprint-key-file or "
    "TOLMARK_FINGERPRINT_KEY_FILE\n";

// Readable by the owner only, as key files should be kept (others would get a warning).
void write_owner_only(const fs::path& path, const std::string& bytes) {
  write_file(path, bytes);
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
}

std::string fingerprint(const std::string& rule_set, const std::string& rule,
                        const std::string& value) {
  return scan::Fingerprinter(base::Key(kKey)).fingerprint(rule_set, rule, value);
}

class SuppressionCliTest : public ::testing::Test {
 protected:
  WorkFolder folder_{"tolmark-suppress"};
  const fs::path root_ = folder_.path();
};

struct Row {
  std::string name;
  std::vector<std::pair<std::string, std::string>> writes;  // files written before the run
  std::vector<std::string> args;
  std::string env;  // one extra NAME=VALUE, or empty
  std::string out;
  std::string err;
  int status;
};

TEST_F(SuppressionCliTest, FingerprintsBaselinesAllowsAndProjectFiles) {
  const std::string app = "stripe = \"" + kSecretA + "\"\n" +                       // 1: reported
                          "mail = \"" + kEmail + "\"  # tolmark:allow\n" +          // 2: allowed
                          "# tolmark:allow-next-line rule=\"Stripe Secret Key\"\n"  // 3
                          "backup = \"" +
                          kSecretB + "\"\n";            // 4: allowed for Stripe only
  const std::string app_moved = "import os\n\n" + app;  // every line two further down
  const std::string copy = "\n\n\n\n\n\n   token: " + kSecretA + "\n";  // another file, line 7
  const std::string changed = "\n\n\n\n\n\n   token: " + kSecretC + "\n";
  const std::string fp_a = fingerprint("secrets", "Stripe Secret Key", kSecretA);
  const std::string fp_b = fingerprint("secrets", "Stripe Secret Key", kSecretB);
  const std::string fp_email = fingerprint("pii", "Customer Personal Email", kEmail);
  const std::string project =
      "# the project's settings\n"
      "exclude = [\"vendor/*\"]\n"
      "disabled_rules = [\"Customer Personal Email\", \"Email Address\"]\n"
      "\n"
      "[[custom_rules]]\n"
      "name = \"Acme Key\"\n"
      "rule_set = \"acme\"\n"
      "pattern = \"acme_[0-9a-f]{8}\"\n";
  const std::string key_flag = "--fingerprint-key-file";

  const std::vector<Row> rows = {
      {"inline allows without a key: no fingerprints",
       {{"repo/app.py", app}, {"key", kKey + "\n"}, {"other_key", kOtherKey}},
       {"repo"},
       "",
       "repo/app.py:1:11: Stripe Secret Key (pattern): sk_l****\n",
       "1 finding in 1 file; 1 file scanned (" + std::to_string(app.size()) +
           " bytes); suppressed 2 by inline allows\n",
       1},
      {"inline allows across runs of a line or two: a marker's line and the next in other runs",
       {},
       {"--testing-only-read-size", "16", "-q", "repo"},
       "",
       "repo/app.py:1:11: Stripe Secret Key (pattern): sk_l****\n",
       "",
       1},
      {"--no-inline-allows reports what the markers allow",
       {},
       {"--no-inline-allows", "-q", "repo"},
       "",
       "repo/app.py:1:11: Stripe Secret Key (pattern): sk_l****\n"
       "repo/app.py:2:9: Customer Personal Email (pattern): asha.planted@example****\n"
       "repo/app.py:4:11: Stripe Secret Key (pattern): sk_l****\n",
       "",
       1},
      {"--show-fingerprints without a key",
       {},
       {"--show-fingerprints", "repo"},
       "",
       "",
       "error: --show-fingerprints" + kQuietNeedsKey,
       2},
      {"--baseline without a key",
       {},
       {"--baseline", "base.json", "repo"},
       "",
       "",
       "error: --baseline" + kQuietNeedsKey,
       2},
      {"--write-baseline without a key",
       {},
       {"--write-baseline", "base.json", "repo"},
       "",
       "",
       "error: --write-baseline" + kQuietNeedsKey,
       2},
      {"text shows fingerprints on request",
       {},
       {key_flag, "key", "--show-fingerprints", "-q", "repo"},
       "",
       "repo/app.py:1:11: Stripe Secret Key (pattern): sk_l**** [" + fp_a + "]\n",
       "",
       1},
      {"the key file named by the environment; JSON carries the fingerprint",
       {},
       {"--format", "json", "--no-inline-allows", "repo"},
       "TOLMARK_FINGERPRINT_KEY_FILE=key",
       "{\"path\":\"repo/app.py\",\"line\":1,\"column\":11,\"offset\":10,\"rule_set\":\"secrets\","
       "\"rule\":\"Stripe Secret Key\",\"sample\":\"sk_l****\",\"confidence\":\"pattern\","
       "\"fingerprint\":\"" +
           fp_a +
           "\"}\n"
           "{\"path\":\"repo/app.py\",\"line\":2,\"column\":9,\"offset\":55,\"rule_set\":\"pii\","
           "\"rule\":\"Customer Personal Email\",\"sample\":\"asha.planted@example****\","
           "\"confidence\":\"pattern\",\"fingerprint\":\"" +
           fp_email +
           "\"}\n"
           "{\"path\":\"repo/"
           "app.py\",\"line\":4,\"column\":11,\"offset\":159,\"rule_set\":\"secrets\","
           "\"rule\":\"Stripe Secret Key\",\"sample\":\"sk_l****\",\"confidence\":\"pattern\","
           "\"fingerprint\":\"" +
           fp_b + "\"}\n",
       "",
       1},
      {"write a baseline",
       {},
       {key_flag, "key", "--write-baseline", "base.json", "-q", "repo"},
       "",
       "repo/app.py:1:11: Stripe Secret Key (pattern): sk_l****\n",
       "",
       1},
      {"moved to other lines and another file: still suppressed",
       {{"repo/app.py", app_moved}, {"repo/lib/copy.txt", copy}},
       {key_flag, "key", "--baseline", "base.json", "repo"},
       "",
       "",
       "0 findings in 0 files; 2 files scanned (" + std::to_string(app_moved.size() + copy.size()) +
           " bytes); suppressed 2 by the baseline, 2 by inline allows\n",
       0},
      {"a changed value is reported",
       {{"repo/lib/copy.txt", changed}},
       {key_flag, "key", "--baseline", "base.json", "-q", "repo"},
       "",
       "repo/lib/copy.txt:7:11: Stripe Secret Key (pattern): sk_l****\n",
       "",
       1},
      // Every match of a secret rule in a line is its own finding, so a baselined value hides
      // no later value of the same rule on that line.
      {"a documentation key, shown and baselined with --show-placeholders",
       {{"aws/k.txt", "a = AKIAIOSFODNN7EXAMPLE\n"}},
       {key_flag, "key", "--show-placeholders", "--write-baseline", "aws.json", "-q", "aws"},
       "",
       "aws/k.txt:1:5: AWS Access Key ID (placeholder): AKIA****\n",
       "",
       1},
      {"the baselined key does not hide a later key of its rule on the line",
       {{"aws/k.txt", "a = AKIAIOSFODNN7EXAMPLE b = AKIAJ7Q3ZX5WV2RT4PLM\n"}},
       {key_flag, "key", "--show-placeholders", "--baseline", "aws.json", "-q", "aws"},
       "",
       "aws/k.txt:1:30: AWS Access Key ID (validated): AKIA****\n",
       "",
       1},
      {"a baseline under another key",
       {},
       {key_flag, "other_key", "--baseline", "base.json", "repo"},
       "",
       "",
       "error: baseline base.json: written under another fingerprint key (its key check value "
       "differs); use the key it was written with, or write the baseline again\n",
       2},
      {"a truncated baseline",
       {{"trunc.json", "{\n  \"format\": \"tolmark-scan baseline\",\n  \"version\": 1,\n"}},
       {key_flag, "key", "--baseline", "trunc.json", "repo"},
       "",
       "",
       "error: baseline trunc.json: malformed: not valid JSON: it ends early (truncated?)\n",
       2},
      {"a baseline of another version",
       {{"v2.json", "{\"format\": \"tolmark-scan baseline\", \"version\": 2, \"entries\": {}}\n"}},
       {key_flag, "key", "--baseline", "v2.json", "repo"},
       "",
       "",
       "error: baseline v2.json: format version 2; this tolmark-scan reads version 1\n",
       2},
      {"a missing baseline",
       {},
       {key_flag, "key", "--baseline", "none.json", "repo"},
       "",
       "",
       "error: baseline none.json: no such file\n",
       2},
      {"a key that is too short",
       {{"short_key", "abc\n"}},
       {key_flag, "short_key", "repo"},
       "",
       "",
       "error: fingerprint key file short_key: holds 3 bytes; a key needs at least 32 (make one "
       "with: openssl rand -hex 32 > FILE)\n",
       2},
      {"the environment names a missing key file",
       {},
       {"repo"},
       "TOLMARK_FINGERPRINT_KEY_FILE=absent_key",
       "",
       "error: fingerprint key file (TOLMARK_FINGERPRINT_KEY_FILE) absent_key: no such file\n",
       2},
      {"a baseline that cannot be written: findings shown, then the error",
       {},
       {key_flag, "key", "--write-baseline", "repo", "-q", "repo"},
       "",
       "repo/app.py:3:11: Stripe Secret Key (pattern): sk_l****\n"
       "repo/lib/copy.txt:7:11: Stripe Secret Key (pattern): sk_l****\n",
       "error: baseline repo: cannot be written: Is a directory\n",
       2},
      {"the project file at the scan root: custom rules, disabled rules, excludes",
       {{"repo/.tolmark.toml", project},
        {"repo/lib/acme.txt", "id " + kAcme + "\n"},
        {"repo/vendor/v.txt", kAcme + " " + kSecretC + "\n"}},
       {"--no-inline-allows", "-q", "repo"},
       "",
       "repo/app.py:3:11: Stripe Secret Key (pattern): sk_l****\n"
       "repo/app.py:6:11: Stripe Secret Key (pattern): sk_l****\n"
       "repo/lib/acme.txt:1:4: Acme Key (pattern): acme****\n"
       "repo/lib/copy.txt:7:11: Stripe Secret Key (pattern): sk_l****\n",
       "",
       1},
      {"--rules names a custom rule set",
       {},
       {"--rules", "acme", "-q", "repo"},
       "",
       "repo/lib/acme.txt:1:4: Acme Key (pattern): acme****\n",
       "",
       1},
      {"a project file's rules choose the sets; --config replaces .tolmark.toml",
       {{"p.toml", "rules = [\"acme\"]\n" + project.substr(project.find("[[custom"))}},
       {"--config", "p.toml", "-q", "repo"},
       "",
       "repo/lib/acme.txt:1:4: Acme Key (pattern): acme****\n"
       "repo/vendor/v.txt:1:1: Acme Key (pattern): acme****\n",
       "",
       1},
      {"an unknown key, with a suggestion",
       {{"bad1.toml", "# settings\nexlude = [\"x\"]\n"}},
       {"--config", "bad1.toml", "repo"},
       "",
       "",
       "error: bad1.toml:2: unknown key \"exlude\"; did you mean \"exclude\"?\n",
       2},
      {"a pattern that does not compile",
       {{"bad2.toml", "[[custom_rules]]\nname = \"K\"\nrule_set = \"k\"\npattern = \"ab(c\"\n"}},
       {"--config", "bad2.toml", "repo"},
       "",
       "",
       "error: bad2.toml:4: custom rule \"K\": pattern does not compile: missing closing ) at "
       "byte 2\n",
       2},
      {"a pattern over the length limit",
       {{"bad3.toml", "[[custom_rules]]\nname = \"K\"\nrule_set = \"k\"\npattern = \"" +
                          std::string(5000, 'a') + "\"\n"}},
       {"--config", "bad3.toml", "repo"},
       "",
       "",
       "error: bad3.toml:4: custom rule \"K\": pattern does not compile: pattern too long at "
       "byte 4096\n",
       2},
      {"not TOML",
       {{"bad4.toml", "a = 1\na = 2\n"}},
       {"--config", "bad4.toml", "repo"},
       "",
       "",
       "error: bad4.toml:2: not valid TOML: Error while parsing key-value pair: cannot redefine "
       "existing integer 'a'\n",
       2},
      {"an unknown rule set in the project file found at the scan root",
       {{"repo2/.tolmark.toml", "\nrules = [\"secret\"]\n"}},
       {"repo2"},
       "",
       "",
       "error: repo2/.tolmark.toml:2: unknown rule set \"secret\"; did you mean \"secrets\"?\n",
       2},
      {"a named project file that is missing",
       {},
       {"--config", "none.toml", "repo"},
       "",
       "",
       "error: project file none.toml: no such file\n",
       2},
  };

  std::string everything_printed;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    for (const auto& [path, bytes] : row.writes) write_owner_only(root_ / path, bytes);
    ProgramRun run;
    run.argv = {kProgram};
    // The rows were written for the personal-data sniffer's rules: a row that chooses no rule
    // sets itself (no --rules, no `rules` in a project file, no project file in repo/ whose
    // custom sets join the default ones) names them.
    const bool chooses_rules =
        fs::exists(root_ / "repo" / ".tolmark.toml") ||
        std::any_of(row.args.begin(), row.args.end(),
                    [](const std::string& arg) { return arg.rfind("--rules", 0) == 0; }) ||
        std::any_of(row.writes.begin(), row.writes.end(), [](const auto& write) {
          return write.second.rfind("rules = [", 0) == 0 ||
                 write.second.find("\nrules = [") != std::string::npos;
        });
    if (!chooses_rules) run.argv.push_back("--rules=pii,secrets");
    run.argv.insert(run.argv.end(), row.args.begin(), row.args.end());
    if (!row.env.empty()) run.env.push_back(row.env);
    const ProgramResult result = run_program(run);
    EXPECT_EQ(result.out, row.out);
    EXPECT_EQ(result.err, row.err);
    EXPECT_EQ(result.status, row.status);
    everything_printed += result.out + result.err;

    if (row.name == "write a baseline") {
      EXPECT_EQ(read_file(root_ / "base.json"),
                "{\n"
                "  \"format\": \"tolmark-scan baseline\",\n"
                "  \"version\": 1,\n"
                "  \"key_check\": \"" +
                    scan::Fingerprinter(base::Key(kKey)).key_check() +
                    "\",\n"
                    "  \"rule_sets\": [\n"
                    "    \"pii\",\n"
                    "    \"secrets\"\n"
                    "  ],\n"
                    "  \"findings\": [\n"
                    "    {\n"
                    "      \"fingerprint\": \"" +
                    fp_a +
                    "\",\n"
                    "      \"rule_set\": \"secrets\",\n"
                    "      \"rule\": \"Stripe Secret Key\",\n"
                    "      \"path\": \"repo/app.py\"\n"
                    "    }\n"
                    "  ]\n"
                    "}\n");
    }
  }

  // Nothing printed and nothing written holds a planted value, the key, or a plain SHA-256
  // of a value (whole, or cut to the fingerprint's 32 digits). The fixture's own inputs are
  // left out: they hold the values on purpose.
  std::string everything_written;
  for (const auto& entry : fs::recursive_directory_iterator(root_)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_regular_file() && name.ends_with(".json")) {
      everything_written += read_file(entry.path());
    }
  }
  EXPECT_NE(everything_written.find(fp_a), std::string::npos);  // the baseline was read
  for (const std::string& value : {kSecretA, kSecretB, kSecretC, kEmail, kAcme}) {
    const std::string digest = base::hex_digest(base::sha256(value));
    for (const std::string& forbidden : {value, digest, digest.substr(0, 32)}) {
      SCOPED_TRACE(forbidden);
      EXPECT_EQ(everything_printed.find(forbidden), std::string::npos);
      EXPECT_EQ(everything_written.find(forbidden), std::string::npos);
    }
  }
  EXPECT_EQ(everything_printed.find(kKey), std::string::npos);
  EXPECT_EQ(everything_written.find(kKey), std::string::npos);
}

// SARIF results carry the fingerprint in partialFingerprints.
TEST_F(SuppressionCliTest, SarifPartialFingerprints) {
  write_owner_only(root_ / "key", kKey);
  write_owner_only(root_ / "a.txt", "x " + kSecretA + "\n");
  ProgramRun run;
  run.argv = {kProgram, "--fingerprint-key-file", "key", "--format", "sarif", "a.txt"};
  const ProgramResult result = run_program(run);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "");
  const std::string expected = "\"partialFingerprints\":{\"tolmarkFingerprint/v1\":\"" +
                               fingerprint("secrets", "Stripe Secret Key", kSecretA) + "\"}";
  EXPECT_NE(result.out.find(expected), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find(kSecretA), std::string::npos);
}

}  // namespace
}  // namespace tolmark::testing
