#include "console/fatal.h"

#include <cstdlib>
#include <string>

#include "console/platform/console.h"

namespace tolmark::console {

void fatal_fault(std::string_view message) {
  std::string text(message);
  text.push_back('\n');
  (void)platform::write_all(2, text);  // nothing more can be reported
  std::_Exit(kFatalFaultStatus);
}

}  // namespace tolmark::console
