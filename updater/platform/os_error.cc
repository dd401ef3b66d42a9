/*
 * Turns an OsError into one line of text for display.
 */
#include "updater/platform/swap_platform.h"

namespace tolmark::updater::platform {

std::string describe(const OsError& error) {
  // Code 13 with text "Permission denied" gives "Permission denied (os error 13)".
  return error.text + " (os error " + std::to_string(error.code) + ")";
}

}  // namespace tolmark::updater::platform
