/*
 * Decides whether an offered record starts an update, then runs it in the background: offer_update
 * passes only newer, not yet attempted versions, prints the notice and hands copies of the context
 * and record to a detached task. run_update downloads and verifies, then swaps, reporting any
 * failure but cancellation on standard error.
 */
#include "updater/update_task.h"

#include "updater/download.h"
#include "updater/swap.h"
#include "updater/version.h"

namespace tolmark::updater {

void offer_update(const std::shared_ptr<UpdateContext>& context, const UpdateMetadata& record,
                  TaskRunner& runner) {
  if (!is_newer_version(context->current_version(), record.version_available)) return;
  // False means this process already took up this version.
  if (!context->mark_attempted(record.version_available)) return;
  context->output().out_line(update_notice(record, context->current_version()));
  // The lambda holds its own shared_ptr and record copy, so both outlive the caller.
  runner.spawn_detached([context, record](std::stop_token stop) mutable {
    run_update(std::move(context), std::move(record), std::move(stop));
  });
}

void run_update(std::shared_ptr<UpdateContext> context, UpdateMetadata record,
                std::stop_token stop) {
  context->mark_attempted(record.version_available);
  Result<ByteBuffer> bytes = download_and_verify(*context, record, stop);
  if (!bytes.ok()) {
    if (bytes.code() == ErrorCode::kCancelled) return;  // the runtime is shutting down
    context->output().err_line("[OTA UPDATER] Background download failed: " +
                               bytes.error().message);
    return;
  }
  Status swapped = swap_executable(context->swap_platform(), context->output(),
                                   bytes.value().bytes(), record.sha256);
  // A cancelled swap ends silently, like a cancelled download.
  if (!swapped.ok() && swapped.code() != ErrorCode::kCancelled) {
    context->output().err_line("[OTA UPDATER] Failed to apply binary swap: " +
                               swapped.error().message);
  }
}

}  // namespace tolmark::updater
