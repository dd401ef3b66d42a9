#include "app/commands.h"

namespace tolmark::app {

void run_scan_secrets(std::string_view, LineSink&) {}

}  // namespace tolmark::app
