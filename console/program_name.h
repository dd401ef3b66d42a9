// The program's name as help and usage lines show it: the last path component of the first
// command-line word as typed. Shared by both programs' command lines and the console layer.
// Tested by tests/app/cli_parser_test.cc.
#ifndef TOLMARK_CONSOLE_PROGRAM_NAME_H_
#define TOLMARK_CONSOLE_PROGRAM_NAME_H_

#include <string>
#include <string_view>

namespace tolmark::console {

// On Windows both "/" and "\" separate path components.
std::string program_name_from(std::string_view first_word);

}  // namespace tolmark::console

#endif  // TOLMARK_CONSOLE_PROGRAM_NAME_H_
