// Status-line text for HTTP errors: the three-digit code, a blank and the standard reason phrase
// from our own table, never the server's text (a server must not choose what we print).
// Tested by tests/updater/http_status_test.cc.
#ifndef TOLMARK_UPDATER_HTTP_STATUS_H_
#define TOLMARK_UPDATER_HTTP_STATUS_H_

#include <string>
#include <string_view>

namespace tolmark::updater {

// The standard reason phrase of `code`, or an empty view when it has none.
std::string_view reason_phrase(int code);

// "404 Not Found"; a code without a standard phrase gets "<unknown status code>".
std::string status_text(int code);

}  // namespace tolmark::updater

#endif  // TOLMARK_UPDATER_HTTP_STATUS_H_
