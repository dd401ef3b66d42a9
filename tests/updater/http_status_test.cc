// Status-line texts come from our own table of standard reason phrases.
#include "updater/http_status.h"

#include <gtest/gtest.h>

namespace tolmark::updater {
namespace {

TEST(StatusTextTest, StandardPhrasesFromOurTable) {
  EXPECT_EQ(status_text(404), "404 Not Found");
  EXPECT_EQ(status_text(503), "503 Service Unavailable");
  EXPECT_EQ(status_text(418), "418 I'm a teapot");
  EXPECT_EQ(status_text(599), "599 <unknown status code>");
  EXPECT_EQ(status_text(306), "306 <unknown status code>");
}

}  // namespace
}  // namespace tolmark::updater
