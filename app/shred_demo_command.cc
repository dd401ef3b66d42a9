#include "app/commands.h"

namespace tolmark::app {

void run_shred_demo(LineSink&) {}

}  // namespace tolmark::app
