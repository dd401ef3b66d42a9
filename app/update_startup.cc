// Start-up of the self-update. The verification key and the feed address are build settings
// (TOLMARK_UPDATE_PUBLIC_KEY and TOLMARK_UPDATE_FEED_URL, see app/CMakeLists.txt), never
// constants chosen here. The HTTPS client is built with its 120-second limit, or with default
// settings when that fails; when neither can be built the start-up fails and main ends the run
// as a fatal fault.
// Building the context costs no network or libcurl set-up: that happens at the first request.
#include "app/update_startup.h"

#include <string>

#include "app/fatal.h"
#include "updater/swap_guard.h"
#include "updater/update_context.h"
#include "updater/update_feed.h"

#ifndef TOLMARK_UPDATE_PUBLIC_KEY
#define TOLMARK_UPDATE_PUBLIC_KEY ""
#endif
#ifndef TOLMARK_UPDATE_FEED_URL
#define TOLMARK_UPDATE_FEED_URL ""
#endif

namespace tolmark::app {

base::Result<std::shared_ptr<updater::UpdateContext>, UpdateStartupErrorCode>
start_update_component(updater::TaskRunner& runner) {
  updater::Result<updater::HttpClient> client =
      updater::HttpClient::build(updater::HttpClientSettings{});
  if (!client.ok()) {
    updater::HttpClientSettings defaults;
    defaults.total_timeout.reset();
    client = updater::HttpClient::build(defaults);
    if (!client.ok()) {
      return base::make_error(UpdateStartupErrorCode::kHttpClient,
                              "Failed to build the update HTTPS client: " + client.error().message);
    }
  }
  set_fatal_fault_hook(&settle_update_work);
  auto context = std::make_shared<updater::UpdateContext>(updater::UpdateContext::Options{
      .http_client = std::move(client).value(),
      .verification_key_hex = TOLMARK_UPDATE_PUBLIC_KEY,
  });

  std::string feed_url = TOLMARK_UPDATE_FEED_URL;
  if (!feed_url.empty()) {
    runner.spawn_detached([context, feed_url, &runner](std::stop_token stop) {
      updater::check_update_feed(context, feed_url, runner, std::move(stop));
    });
  }
  return context;
}

void settle_update_work() { (void)updater::settle_swaps(); }

}  // namespace tolmark::app
