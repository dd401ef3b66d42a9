// The start-up of the self-update, built twice: as the default build (no feed address: no task,
// nothing on the network) and with a feed address (one background task that fetches from it).
#include "app/update_startup.h"

#include <gtest/gtest.h>

#include "tests/updater/recording_runner.h"
#include "updater/update_context.h"

namespace tolmark::app {
namespace {

TEST(StartUpdateComponentTest, CreatesTheContext) {
  testing::RecordingRunner runner;
  auto started = start_update_component(runner);
  ASSERT_TRUE(started.ok()) << started.error().message;
  std::shared_ptr<updater::UpdateContext> context = started.value();
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(context->current_version(), "0.1.0");
  EXPECT_EQ(context->http_client().settings().total_timeout, std::chrono::seconds(120));
  // An unconfigured build has no verification key, so no signature can ever verify.
  EXPECT_EQ(context->verification_key_hex(), "");
#ifdef TOLMARK_EXPECT_FEED
  ASSERT_EQ(runner.task_count(), 1u);
  ::testing::internal::CaptureStderr();
  runner.run_all();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[OTA UPDATER] Update feed check failed: Failed to send update feed request\n");
#else
  EXPECT_EQ(runner.task_count(), 0u);
#endif
}

}  // namespace
}  // namespace tolmark::app
