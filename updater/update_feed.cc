#include "updater/update_feed.h"

#include "updater/http_status.h"
#include "updater/transport.h"
#include "updater/update_task.h"
#include "updater/version.h"

namespace tolmark::updater {
namespace {

class FeedBody final : public ResponseHandler {
 public:
  bool on_response(int status, std::optional<std::uint64_t> declared_length) override {
    if (status < 200 || status > 299) {
      refusal_ = "Update feed returned HTTP error: " + status_text(status);
      return false;
    }
    if (declared_length && *declared_length > kMaxFeedBytes) return too_large();
    return true;
  }
  bool on_chunk(std::span<const std::uint8_t> chunk) override {
    if (text_.size() + chunk.size() > kMaxFeedBytes) return too_large();
    text_.append(reinterpret_cast<const char*>(chunk.data()), chunk.size());
    return true;
  }
  const std::string& refusal() const { return refusal_; }
  const std::string& text() const { return text_; }

 private:
  bool too_large() {
    refusal_ = "Update feed response exceeds " + std::to_string(kMaxFeedBytes) + " bytes";
    return false;
  }
  std::string refusal_;
  std::string text_;
};

}  // namespace

Result<std::optional<UpdateMetadata>> fetch_update_record(const UpdateContext& context,
                                                          const std::string& feed_url,
                                                          std::stop_token stop) {
  if (!is_allowed_download_url(feed_url)) {
    return UpdateError{"Insecure update feed URL rejected: " + feed_url, ""};
  }
  FeedBody body;
  GetResult got = context.http_client().get(feed_url, body, std::move(stop));
  switch (got.outcome) {
    case GetOutcome::kComplete:
      break;
    case GetOutcome::kStoppedByHandler:
      return UpdateError{body.refusal(), ""};
    case GetOutcome::kCancelled:
      return UpdateError{"Update feed check cancelled", "", /*cancelled=*/true};
    case GetOutcome::kNoResponse:
      return UpdateError{"Failed to send update feed request", got.error};
    case GetOutcome::kReadFailed:
      return UpdateError{"Error reading update feed response", got.error};
  }
  if (trim_white_space(body.text()).empty()) return std::optional<UpdateMetadata>();
  return read_optional_update_metadata(body.text());
}

void check_update_feed(std::shared_ptr<UpdateContext> context, std::string feed_url,
                       TaskRunner& runner, std::stop_token stop) {
  Result<std::optional<UpdateMetadata>> record = fetch_update_record(*context, feed_url, stop);
  if (!record.ok()) {
    if (record.error().cancelled) return;
    context->output().err_line("[OTA UPDATER] Update feed check failed: " + record.error().message);
    return;
  }
  if (record.value()) offer_update(context, *record.value(), runner);
}

}  // namespace tolmark::updater
