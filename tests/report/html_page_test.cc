// The report page as a browser shows it: tolmark-scan --format html on a small tree with hostile
// file names, rendered by Debian's Chromium headless with the network cut off. Checks that every
// location and chart is in the rendered page, that the sorting script ran, that no hostile name
// became markup, that no whole value appears, that the page attempted no request (the canary
// host named in a file name never reaches the network log), and that a screenshot is not blank.
// Chromium is started twice in all (it is slow to start). A missing Chromium fails the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/cli_fixture.h"
#include "tests/support/run_program.h"

namespace tolmark::testing {
namespace {

namespace fs = std::filesystem;

class HtmlPageTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(fs::exists(kChromium)) << kChromium << " is missing: apt-get install chromium";
    folder_ = std::make_unique<WorkFolder>("tolmark-html");
    dir_ = folder_->path();
    write_file(dir_ / "d/app.env",
               "AWS_ACCESS_KEY_ID=AKIAZ7Q3LMN4PRST2UVW\nowner=asha.verma@example.com\n");
    write_file(dir_ / "d/<img src=x onerror=alert(1)>.txt", "mail ravi.k@example.com\n");
    write_file(dir_ / ("d/<link rel=stylesheet href=https:\\\\" + std::string(kCanary) + ">.txt"),
               "mail meera@example.com\n");
    write_file(dir_ / "d/=HYPERLINK(1).txt", "mail kiran@example.com\n");
    write_file(dir_ / "inv.csv",
               "location_kind,location,rule_set,rule,confidence,count,first_seen,last_seen,"
               "status,gone_since,purpose,lawful_basis,data_principals,retention,recipients,"
               "notes\r\nfile,d/app.env,identifiers,Email Address,pattern,1,2025-12-06,"
               "2025-12-06,present,,Vendor contact,<b>contract</b>,,,,\r\n");

    ProgramRun scan;
    scan.argv = {"/usr/bin/env", "-C",   dir_.string(), TOLMARK_SCAN_BINARY, "-q",
                 "--format",     "html", "--inventory", "inv.csv",           "d"};
    scan.env.push_back("SOURCE_DATE_EPOCH=1765000000");
    write_file(dir_ / "page.html", "");  // standard output is opened, not created
    scan.stdout_path = (dir_ / "page.html").string();
    const ProgramResult made = run_program(scan);
    ASSERT_EQ(made.err, "");
    ASSERT_EQ(made.status, 1);
    page_ = read_file(dir_ / "page.html");

    dom_ = chromium({"--log-net-log=" + (dir_ / "net.json").string(), "--dump-dom"}).out;
    net_log_ = read_file(dir_ / "net.json");
    (void)chromium({"--screenshot=" + (dir_ / "shot.png").string(), "--window-size=1000,800"});
  }
  static void TearDownTestSuite() { folder_.reset(); }

  // Chromium headless on the page, with no route to any network.
  static ProgramResult chromium(std::vector<std::string> args) {
    ProgramRun run;
    run.argv = {kChromium,
                "--headless=new",
                "--no-sandbox",
                "--disable-gpu",
                "--no-first-run",
                "--disable-background-networking",
                "--disable-component-update",
                "--disable-sync",
                "--host-resolver-rules=MAP * ~NOTFOUND",
                "--proxy-server=127.0.0.1:9",
                "--user-data-dir=" + (dir_ / "profile").string()};
    run.argv.insert(run.argv.end(), args.begin(), args.end());
    run.argv.push_back("file://" + (dir_ / "page.html").string());
    run.env.push_back("HOME=" + dir_.string());
    return run_program(run);
  }

  static constexpr const char* kChromium = "/usr/bin/chromium";
  static constexpr const char* kCanary = "tolmark-canary.invalid";
  static inline std::unique_ptr<WorkFolder> folder_;
  static inline fs::path dir_;
  static inline std::string page_, dom_, net_log_;
};

TEST_F(HtmlPageTest, TheBrowserShowsEveryLocationChartAndFlag) {
  ASSERT_NE(dom_.find("<table id=\"locations\">"), std::string::npos) << dom_;
  for (const char* shown : {
           "<td>d/app.env</td>",
           "<td>d/&lt;img src=x onerror=alert(1)&gt;.txt</td>",
           "<td>d/=HYPERLINK(1).txt</td>",
           "id=\"chart-kinds\"",
           "id=\"chart-locations\"",
           "Secrets next to personal data:",
           "<td>Vendor contact</td><td>&lt;b&gt;contract&lt;/b&gt;</td>",
           "<code>2025-12-06</code>",
       }) {
    EXPECT_NE(dom_.find(shown), std::string::npos) << shown;
  }
  // The script ran: it adds the filter box.
  EXPECT_NE(dom_.find("<input id=\"filter\""), std::string::npos);
}

TEST_F(HtmlPageTest, NoHostileNameBecomesMarkupAndNoWholeValueAppears) {
  for (const std::string& text : {page_, dom_}) {
    EXPECT_EQ(text.find("<img"), std::string::npos);
    EXPECT_EQ(text.find("<link"), std::string::npos);
    EXPECT_EQ(text.find("<b>contract"), std::string::npos);
    for (const char* whole : {"AKIAZ7Q3LMN4PRST2UVW", "asha.verma@example.com",
                              "ravi.k@example.com", "meera@example.com"}) {
      EXPECT_EQ(text.find(whole), std::string::npos) << whole;
    }
  }
  EXPECT_NE(page_.find("Content-Security-Policy\" content=\"default-src 'none'"),
            std::string::npos);
}

TEST_F(HtmlPageTest, ThePageMakesNoRequestAndIsNotBlank) {
  ASSERT_FALSE(net_log_.empty()) << "Chromium wrote no network log";
  EXPECT_EQ(net_log_.find(kCanary), std::string::npos);
  ProgramRun ink;
  ink.argv = {"/usr/bin/python3", TOLMARK_PNG_INK, (dir_ / "shot.png").string()};
  const ProgramResult measured = run_program(ink);
  ASSERT_EQ(measured.status, 0) << measured.err;
  EXPECT_GT(std::stod(measured.out), 0.01) << "the screenshot is blank";
}

}  // namespace
}  // namespace tolmark::testing
