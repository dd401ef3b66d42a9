/*
 * An inspect-sql handler that ignores its query and writes nothing.
 */
#include "app/commands.h"

namespace tolmark::app {

void run_inspect_sql(std::string_view, LineSink&) {}

}  // namespace tolmark::app
