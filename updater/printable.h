// Texts from an update record (or any other outside source) as they are printed in the
// updater's messages: each control character (U+0000 to U+001F, U+007F to U+009F) is written as
// an escape, "\t", "\n" and "\r" by name and the others as "\u{1b}", so a record can never start a
// new output line, move the cursor or forge a message of ours; so is each bidirectional
// formatting character ("\u{202e}"), which would make a line read differently from its bytes.
// All other bytes pass unchanged. The
// texts themselves are kept as received (the exact bytes stay the key under which a version counts
// as attempted): only their printed form changes. Tested by tests/updater/printable_test.cc.
#ifndef TOLMARK_UPDATER_PRINTABLE_H_
#define TOLMARK_UPDATER_PRINTABLE_H_

#include <string>
#include <string_view>

namespace tolmark::updater {

std::string printable(std::string_view text);

}  // namespace tolmark::updater

#endif  // TOLMARK_UPDATER_PRINTABLE_H_
