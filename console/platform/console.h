// The process's standard streams and command line, behind one interface for POSIX
// (console_posix.cc) and Windows (console_win32.cc), so that every text the program prints is
// the same bytes on both.
//
// Windows differences this layer hides: standard streams are switched to binary mode (no
// "\r\n" for "\n"); text for a console is written as UTF-16 with WriteConsoleW, so UTF-8 shows
// right whatever the console's code page; styles need the console's virtual-terminal mode,
// which is turned on where the console supports it; the command line is read as UTF-16 and
// converted to UTF-8; the program's name is shown without its ".exe".
//
// Thread-safety: prepare_standard_streams() runs once at start, before any thread; the others
// may be called from any thread.
#ifndef TOLMARK_CONSOLE_PLATFORM_CONSOLE_H_
#define TOLMARK_CONSOLE_PLATFORM_CONSOLE_H_

#include <string>
#include <string_view>
#include <vector>

#include "console/text_style.h"

namespace tolmark::console::platform {

// POSIX: SIGPIPE is ignored, so a closed pipe is a write error (EPIPE), not a silent death.
// Windows: binary mode on descriptors 0-2, virtual-terminal processing on each console.
void prepare_standard_streams();

// Whether descriptor `fd` (1 or 2) is a terminal that can show styles.
bool is_styling_terminal(int fd);

// The colour-control variables. On Windows a console that accepted virtual-terminal mode
// counts as a terminal that names its type, as TERM does on POSIX.
StyleEnvironment style_environment();

// Writes all of `text` to descriptor `fd`. Returns 0, or the errno value of the failure (on
// Windows the system's error mapped to the errno value of the same meaning, so the message
// printed for it is the same text as on POSIX).
int write_all(int fd, std::string_view text);

// The command line as UTF-8 words, the program's own first. On Windows a word that is not valid
// UTF-16 (a lone surrogate) keeps that piece as bytes that are not valid UTF-8, so the command
// line reports it as invalid UTF-8, as POSIX does for invalid bytes.
std::vector<std::string> command_line(int argc, char** argv);

// The name help and usage lines show: the last component of the program's first word, on
// Windows without a final ".exe" (any case).
std::string program_name(std::string_view first_word);

}  // namespace tolmark::console::platform

#endif  // TOLMARK_CONSOLE_PLATFORM_CONSOLE_H_
