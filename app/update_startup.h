// Start-up of the self-update: creates the update context once, before the command line is
// looked at, and, when the build names an update feed, starts the background task that fetches
// an update record from it. Never waits for update work. Tested by
// tests/app/update_startup_test.cc.
#ifndef TOLMARK_APP_UPDATE_STARTUP_H_
#define TOLMARK_APP_UPDATE_STARTUP_H_

#include <memory>

#include "base/error.h"
#include "updater/task_runner.h"

namespace tolmark::updater {
class UpdateContext;
}

namespace tolmark::app {

enum class UpdateStartupErrorCode {
  kHttpClient,  // no HTTPS client could be built, not even with default settings
};

// The returned context lives as long as its longest holder (the main routine and any task). An
// error's message is what the program ends on as a fatal fault.
// Also makes a fatal fault (app/fatal.h) wait for a swap in flight before the process ends.
base::Result<std::shared_ptr<updater::UpdateContext>, UpdateStartupErrorCode>
start_update_component(updater::TaskRunner& runner);

// Waits (bounded) for a swap in flight to finish or roll back, and lets no new one start; for
// every way the main routine ends the process at once.
void settle_update_work();

}  // namespace tolmark::app

#endif  // TOLMARK_APP_UPDATE_STARTUP_H_
