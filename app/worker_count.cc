#include "app/worker_count.h"

#include <charconv>
#include <string>
#include <string_view>

namespace tolmark::app {
namespace {

// The value as shown in the message: printable ASCII kept, anything else shown as '?', so a
// hostile value cannot put control sequences on the terminal; long values are cut.
std::string shown(std::string_view value) {
  constexpr std::size_t kMaxShown = 40;
  std::string text;
  for (char c : value.substr(0, kMaxShown)) text.push_back(c >= 0x20 && c < 0x7F ? c : '?');
  if (value.size() > kMaxShown) text.append("...");
  return text;
}

}  // namespace

base::Result<std::size_t, WorkerCountErrorCode> choose_worker_count(const char* override_value,
                                                                    unsigned logical_processors) {
  if (override_value == nullptr)
    return std::size_t{logical_processors > 0 ? logical_processors : 1u};
  const std::string_view text(override_value);
  std::size_t count = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, count);
  const bool digits_only = !text.empty() && text.find_first_not_of("0123456789") == text.npos;
  if (!digits_only || error != std::errc() || stop != end || count == 0) {
    return base::make_error(WorkerCountErrorCode::kNotAPositiveWholeNumber,
                            std::string(kWorkerThreadsVariable) +
                                " must be a positive whole number, got '" + shown(text) + "'");
  }
  return count;
}

}  // namespace tolmark::app
