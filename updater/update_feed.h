// The update feed: how update records reach a build that names a feed address. One background
// task fetches the record from that address with the context's HTTPS client (same transport
// rule, at most kMaxFeedBytes) and hands it to the offer step. JSON null or an empty body means
// that no update is offered. Tested by tests/updater/update_feed_test.cc.
#ifndef TOLMARK_UPDATER_UPDATE_FEED_H_
#define TOLMARK_UPDATER_UPDATE_FEED_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "updater/error.h"
#include "updater/task_runner.h"
#include "updater/update_context.h"
#include "updater/update_metadata.h"

namespace tolmark::updater {

inline constexpr std::uint64_t kMaxFeedBytes = 64 * 1024;

// Fetches and reads the record at `feed_url`; an empty optional when none is offered.
Result<std::optional<UpdateMetadata>> fetch_update_record(const UpdateContext& context,
                                                          const std::string& feed_url,
                                                          std::stop_token stop);

// The feed task's body: fetch, then offer_update on `runner`. A failed fetch prints
// "[OTA UPDATER] Update feed check failed: {message}" on standard error. `runner` must outlive
// the task (it is the program's runtime).
void check_update_feed(std::shared_ptr<UpdateContext> context, std::string feed_url,
                       TaskRunner& runner, std::stop_token stop);

}  // namespace tolmark::updater

#endif  // TOLMARK_UPDATER_UPDATE_FEED_H_
