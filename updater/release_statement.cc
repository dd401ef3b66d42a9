/*
 * Builds the exact texts a release signature covers, one newline-terminated line per field, and
 * reports two build settings fixed at compile time. The build must define the release target; the
 * v1 switch counts as off when undefined. A v2 statement puts product and target before version
 * and digest, and an expiry line last when given.
 */
#include "updater/release_statement.h"

#ifndef TOLMARK_UPDATE_TARGET
#error "the build names the release target (updater/CMakeLists.txt)"
#endif
#ifndef TOLMARK_UPDATE_ACCEPT_V1_RELEASE_STATEMENTS
#define TOLMARK_UPDATE_ACCEPT_V1_RELEASE_STATEMENTS 0
#endif

namespace tolmark::updater {
namespace {

// Every field gets a trailing '\n', the last one too, so version "1.2" and digest "ab" end the v1
// text as "1.2\nab\n".
void append_line(std::string& text, std::string_view line) {
  text += line;
  text += '\n';
}

}  // namespace

std::string_view build_release_target() { return TOLMARK_UPDATE_TARGET; }

bool build_accepts_v1_release_statements() {
  return TOLMARK_UPDATE_ACCEPT_V1_RELEASE_STATEMENTS != 0;
}

std::string release_statement(std::string_view product, std::string_view target,
                              std::string_view version, std::string_view sha256,
                              std::optional<std::string_view> expires) {
  std::string statement;
  for (std::string_view line :
       {std::string_view("tolmark-release-v2"), product, target, version, sha256}) {
    append_line(statement, line);
  }
  // With no expiry, the text ends at the digest line.
  if (expires) append_line(statement, *expires);
  return statement;
}

std::string release_statement_v1(std::string_view version, std::string_view sha256) {
  std::string statement;
  for (std::string_view line : {std::string_view("tolmark-release-v1"), version, sha256}) {
    append_line(statement, line);
  }
  return statement;
}

}  // namespace tolmark::updater
