// The transport rule: which addresses an update may be fetched from.
#include "updater/transport.h"

#include <gtest/gtest.h>

namespace tolmark::updater {
namespace {

TEST(TransportRuleTest, Table) {
  struct Row {
    const char* url;
    bool allowed;
  };
  const Row rows[] = {
      {"https://updates.example/app", true},
      {"https://", true},
      {"http://127.0.0.1", true},
      {"http://127.0.0.1:8080", true},
      {"http://127.0.0.1/app", true},
      {"http://localhost", true},
      {"http://localhost:1/x", true},
      {"http://localhost/", true},
      {"HTTPS://updates.example/app", false},
      {"Https://updates.example/app", false},
      {"ftp://127.0.0.1/app", false},
      {"http://localhost.example.com/", false},
      {"http://127.0.0.10/", false},
      {"http://127.0.0.1.example.com/", false},
      {"http://localhost@example.com/", false},
      {"http://127.0.0.1:80@example.com/", false},
      {"http://localhost:@example.com/", false},
      {"http://[::1]/", false},
      // The host must be followed by the end, a port or a path: a query or a fragment right
      // after it is another form of address, which the rule does not admit.
      {"http://127.0.0.1?x=1", false},
      {"http://localhost#top", false},
      {"http://127.0.0.1/?x=1", true},
      {"http://localhost/#top", true},
      {" https://updates.example/app", false},
      {"", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.url);
    EXPECT_EQ(is_allowed_download_url(row.url), row.allowed);
  }
}

}  // namespace
}  // namespace tolmark::updater
