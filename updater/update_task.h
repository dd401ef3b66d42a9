// Taking up an offered update: the offer step decides, once per version and process, whether a
// record starts a background task; the task downloads, verifies and swaps, reporting progress
// on standard output and one failure line on standard error. Tested by
// tests/updater/update_task_test.cc and tests/updater/self_update_test.cc.
#ifndef TOLMARK_UPDATER_UPDATE_TASK_H_
#define TOLMARK_UPDATER_UPDATE_TASK_H_

#include <memory>
#include <stop_token>

#include "updater/task_runner.h"
#include "updater/update_context.h"
#include "updater/update_metadata.h"

namespace tolmark::updater {

// When `record` offers a version newer than the running one that this process has not taken up
// yet: marks it attempted, prints the update notice and starts run_update on `runner` with its
// own copy of the record. Otherwise does nothing. Never waits; cannot fail.
void offer_update(const std::shared_ptr<UpdateContext>& context, const UpdateMetadata& record,
                  TaskRunner& runner);

// The background task: download_and_verify, then swap_executable. Prints a failure after
// "[OTA UPDATER] Background download failed: " or "[OTA UPDATER] Failed to apply binary swap: "
// on standard error. A download stopped by `stop` ends silently.
void run_update(std::shared_ptr<UpdateContext> context, UpdateMetadata record,
                std::stop_token stop);

}  // namespace tolmark::updater

#endif  // TOLMARK_UPDATER_UPDATE_TASK_H_
