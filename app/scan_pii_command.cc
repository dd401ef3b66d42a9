#include "app/commands.h"

namespace tolmark::app {

void run_scan_pii(std::string_view, LineSink&) {}

}  // namespace tolmark::app
