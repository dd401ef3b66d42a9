/*
 * Fetches one URL into memory within a byte bound and turns each failure into an error worded with
 * the caller's texts. A BoundedBody is passed to client.get as the response handler. Its own
 * refusals come back as got's error and pass through unchanged. Network and read failures are
 * reworded, keeping the client's message as the cause.
 */
#include "updater/bounded_fetch.h"

#include "updater/http_status.h"

namespace tolmark::updater {
namespace {

class BoundedBody final : public ResponseHandler {
 public:
  BoundedBody(std::uint64_t limit, const FetchTexts& texts) : limit_(limit), texts_(texts) {}

  Status on_response(int status, std::optional<std::uint64_t> declared_length) override {
    if (status < 200 || status > 299) {
      return make_error(ErrorCode::kHttpStatus, texts_.http_error + status_text(status));
    }
    // Checked before reserving, so an oversized declared length never allocates. Without a
    // declared length both checks are skipped and the buffer grows chunk by chunk.
    if (declared_length && *declared_length > limit_) {
      return make_error(ErrorCode::kTooLarge, texts_.declared_too_large);
    }
    if (declared_length && !bytes_.reserve(static_cast<std::size_t>(*declared_length))) {
      return out_of_memory();
    }
    return {};
  }

  Status on_chunk(std::span<const std::uint8_t> chunk) override {
    // Written as a subtraction so nothing overflows. bytes_.size() never exceeds limit_ because
    // every kept chunk passed this test. With limit 10 and 8 bytes held, a 3-byte chunk is refused
    // (3 > 2).
    if (chunk.size() > limit_ - bytes_.size()) {
      return make_error(ErrorCode::kTooLarge, texts_.body_too_large);
    }
    if (!bytes_.append(chunk, static_cast<std::size_t>(limit_))) return out_of_memory();
    return {};
  }

  ByteBuffer& bytes() { return bytes_; }

 private:
  static Error out_of_memory() {
    return make_error(ErrorCode::kInternal, "Not enough memory to hold the response body");
  }

  const std::uint64_t limit_;
  const FetchTexts& texts_;
  ByteBuffer bytes_;
};

}  // namespace

Result<ByteBuffer> fetch_bounded(const HttpClient& client, const std::string& url,
                                 std::uint64_t limit, const FetchTexts& texts,
                                 std::stop_token stop) {
  BoundedBody body(limit, texts);
  Status got = client.get(url, body, std::move(stop));
  if (got.ok()) return std::move(body.bytes());
  switch (got.code()) {
    case ErrorCode::kNetwork:
    case ErrorCode::kUnavailable:
      return make_error(ErrorCode::kNetwork, texts.no_response, got.error().message);
    case ErrorCode::kReadFailed:
      return make_error(ErrorCode::kReadFailed, texts.read_failed, got.error().message);
    default:  // the body handler's own refusal, or cancellation
      return got.error();
  }
}

}  // namespace tolmark::updater
