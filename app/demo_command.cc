#include "app/commands.h"

namespace tolmark::app {

void run_demo(LineSink&) {}

}  // namespace tolmark::app
