// Start-up of the self-update: creates the update context once, before the command line is
// looked at, and, when the build names an update feed, starts the background task that fetches
// an update record from it. Never waits for update work.
#ifndef TOLMARK_APP_UPDATE_STARTUP_H_
#define TOLMARK_APP_UPDATE_STARTUP_H_

#include <memory>

#include "updater/task_runner.h"

namespace tolmark::updater {
class UpdateContext;
}

namespace tolmark::app {

// The returned context lives as long as its longest holder (the main routine and any task).
std::shared_ptr<updater::UpdateContext> start_update_component(updater::TaskRunner& runner);

}  // namespace tolmark::app

#endif  // TOLMARK_APP_UPDATE_STARTUP_H_
