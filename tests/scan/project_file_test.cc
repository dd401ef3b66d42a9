// The project file: a full valid file, then each refusal with its whole "FILE:LINE: " message.
#include "scan/project_file.h"

#include <gtest/gtest.h>

#include <string>

namespace tolmark::scan {
namespace {

ProjectContext context() {
  return ProjectContext{{"pii", "secrets", "sql"},
                        {"Email Address", "Stripe Secret Key", "AWS Access Key ID"}};
}

TEST(ProjectFileTest, ReadsEverySetting) {
  const std::string text = R"(# settings of this project
exclude = ["vendor", "*.min.js"]
rules = ["secrets", "acme"]
disabled_rules = ["Stripe Secret Key", "Acme Token"]

[[custom_rules]]
name = "Acme API Key"
rule_set = "acme"
pattern = "acme_[0-9a-f]{8}"

[[custom_rules]]  # é in a comment
name = "Acme Token"
rule_set = "acme"
pattern = 'tok-\d+'

[[custom_rules]]
name = "Acme API Key"
rule_set = "acme-legacy"
pattern = "ak[0-9]{4}"
)";
  auto file = parse_project_file(text, ".tolmark.toml", context());
  ASSERT_TRUE(file.ok()) << file.error().message;
  const ProjectFile& project = file.value();
  EXPECT_EQ(project.exclude, (std::vector<std::string>{"vendor", "*.min.js"}));
  EXPECT_EQ(project.rules, (std::vector<std::string>{"secrets", "acme"}));
  EXPECT_EQ(project.disabled_rules, (std::vector<std::string>{"Stripe Secret Key", "Acme Token"}));
  ASSERT_EQ(project.custom_rules.size(), 3u);
  EXPECT_EQ(project.custom_rules[1].name, "Acme Token");
  EXPECT_EQ(project.custom_rules[1].rule_set, "acme");
  const auto match = project.custom_rules[1].pattern.find("x tok-123 y");
  ASSERT_TRUE(match.has_value());
  EXPECT_EQ(*match, (regex::Match{2, 9}));
  EXPECT_EQ(project.custom_rule_sets(), (std::vector<std::string>{"acme", "acme-legacy"}));

  auto empty = parse_project_file("", ".tolmark.toml", context());
  ASSERT_TRUE(empty.ok());
  EXPECT_FALSE(empty.value().rules.has_value());
}

TEST(ProjectFileTest, ErrorsNameFileAndLine) {
  const std::string rule_head = "[[custom_rules]]\nname = \"K\"\nrule_set = \"acme\"\n";
  struct Case {
    std::string text;
    std::string message;
  } cases[] = {
      {"exclude = [\"a\"\n", "p.toml:1: not valid TOML: "},  // description follows, see below
      // A letter of U+00A1..U+0499 in a bare key made toml++ 3.3 reach undefined behaviour.
      {"disable\xc9\xa0rules = 1\n", "p.toml:1: not valid TOML: "},
      {"\nexlude = []\n", "p.toml:2: unknown key \"exlude\"; did you mean \"exclude\"?"},
      {"zzz = 1\n", "p.toml:1: unknown key \"zzz\""},
      {"exclude = \"vendor\"\n", "p.toml:1: \"exclude\" must be an array of strings"},
      {"exclude = [\n  \"a\",\n  3,\n]\n", "p.toml:3: \"exclude\" must be an array of strings"},
      {"rules = [\"pii\",\n \"secret\"]\n",
       "p.toml:2: unknown rule set \"secret\"; did you mean \"secrets\"?"},
      {"disabled_rules = [\"Email Adress\"]\n",
       "p.toml:1: unknown rule \"Email Adress\"; did you mean \"Email Address\"?"},
      {"custom_rules = 1\n", "p.toml:1: \"custom_rules\" must be an array of tables"},
      {"custom_rules = [1]\n", "p.toml:1: a custom rule must be a table"},
      {"\n[[custom_rules]]\nname = \"K\"\nrule_set = \"acme\"\n",
       "p.toml:2: custom rule without \"pattern\""},
      {rule_head + "patern = \"x\"\n",
       "p.toml:4: unknown key \"patern\"; did you mean \"pattern\"?"},
      {rule_head + "pattern = 5\n", "p.toml:4: \"pattern\" must be a string"},
      {rule_head + "pattern = \"\"\n", "p.toml:4: \"pattern\" is empty"},
      {rule_head + "pattern = \"ab(c\"\n",
       "p.toml:4: custom rule \"K\": pattern does not compile: missing closing ) at byte 2"},
      {rule_head + "pattern = \"a{1001}\"\n",
       "p.toml:4: custom rule \"K\": pattern does not compile: repeat count too large at byte 2"},
      {rule_head + "pattern = \"" + std::string(4097, 'a') + "\"\n",
       "p.toml:4: custom rule \"K\": pattern does not compile: pattern too long at byte 4096"},
      {rule_head + "pattern = \"x*\"\n",
       "p.toml:4: custom rule \"K\": pattern matches the empty text"},
      {rule_head + "pattern = \"x|\\\\b\"\n",
       "p.toml:4: custom rule \"K\": pattern matches the empty text"},
      {"[[custom_rules]]\nname = \"K\"\nrule_set = \"secrets\"\npattern = \"x\"\n",
       "p.toml:3: custom rule \"K\": rule set \"secrets\" is built in; custom rules need a rule "
       "set of their own"},
      {"[[custom_rules]]\nname = \"K\"\nrule_set = \"Acme,x\"\npattern = \"x\"\n",
       "p.toml:3: custom rule \"K\": rule set \"Acme,x\" may hold only a-z, 0-9, \"_\" and \"-\""},
      {rule_head + "pattern = \"x\"\n" + rule_head + "pattern = \"y\"\n",
       "p.toml:6: custom rule \"K\": defined twice in rule set \"acme\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 80));
    auto file = parse_project_file(c.text, "p.toml", context());
    ASSERT_FALSE(file.ok());
    EXPECT_EQ(file.code(), ProjectFileError::kInvalid);
    if (c.message.ends_with("not valid TOML: ")) {
      EXPECT_TRUE(file.error().message.starts_with(c.message)) << file.error().message;
    } else {
      EXPECT_EQ(file.error().message, c.message);
    }
  }
}

}  // namespace
}  // namespace tolmark::scan
