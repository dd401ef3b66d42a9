/*
 * Fetches one update record from a feed address under the transport rule and a size cap. A blank
 * body means no update is offered. The task body either reports the failure on standard error or
 * passes the record to offer_update.
 */
#include "updater/update_feed.h"

#include "updater/bounded_fetch.h"
#include "updater/printable.h"
#include "updater/transport.h"
#include "updater/update_task.h"
#include "updater/version.h"

namespace tolmark::updater {
namespace {

const FetchTexts& feed_texts() {
  // Built once, on first use. One message covers both a declared length and an actual body that
  // exceed kMaxFeedBytes.
  static const FetchTexts texts = [] {
    const std::string too_large =
        "Update feed response exceeds " + std::to_string(kMaxFeedBytes) + " bytes";
    return FetchTexts{
        .http_error = "Update feed returned HTTP error: ",
        .declared_too_large = too_large,
        .body_too_large = too_large,
        .no_response = "Failed to send update feed request",
        .read_failed = "Error reading update feed response",
    };
  }();
  return texts;
}

}  // namespace

Result<std::optional<UpdateMetadata>> fetch_update_record(const UpdateContext& context,
                                                          const std::string& feed_url,
                                                          std::stop_token stop) {
  // Checked before any request, so a refused address causes no network contact.
  if (!is_allowed_download_url(feed_url)) {
    return make_error(ErrorCode::kInsecureUrl,
                      "Insecure update feed URL rejected: " + printable(feed_url));
  }
  Result<ByteBuffer> body =
      fetch_bounded(context.http_client(), feed_url, kMaxFeedBytes, feed_texts(), std::move(stop));
  if (!body.ok()) return body.error();
  std::string_view text(reinterpret_cast<const char*>(body.value().data()), body.value().size());
  // A body of white space alone is treated as no offer before it reaches the JSON reader, which
  // would reject empty text as invalid JSON.
  if (trim_white_space(text).empty()) return std::optional<UpdateMetadata>();
  return read_optional_update_metadata(text);
}

void check_update_feed(std::shared_ptr<UpdateContext> context, std::string feed_url,
                       TaskRunner& runner, std::stop_token stop) {
  Result<std::optional<UpdateMetadata>> record = fetch_update_record(*context, feed_url, stop);
  if (!record.ok()) {
    // A stop from the runtime's shutdown is not a failure, so nothing is printed.
    if (record.code() == ErrorCode::kCancelled) return;
    context->output().err_line("[OTA UPDATER] Update feed check failed: " + record.error().message);
    return;
  }
  if (record.value()) offer_update(context, *record.value(), runner);
}

}  // namespace tolmark::updater
