// The one error value of the project and the result type that carries it across component
// boundaries. Each component that reports failures as values declares its own code enum
// (updater::ErrorCode, regex::ErrorCode, ...) and uses Error<ThatCode> / Result<T, ThatCode>.
//
// An error is a code that callers and tests branch on, the message text that a user may see
// (printed unchanged by whoever reports it) and an optional cause, kept for debugging and
// never printed. Nothing we write throws across a component boundary.
//
// Thread-safety: plain values; copies may be used from any thread.
#ifndef TOLMARK_BASE_ERROR_H_
#define TOLMARK_BASE_ERROR_H_

#include <string>
#include <utility>
#include <variant>

namespace tolmark::base {

template <typename Code>
struct Error {
  Code code{};
  std::string message;  // what a user may be shown
  std::string cause;    // never shown; empty when there is none
};

template <typename Code>
Error<Code> make_error(Code code, std::string message, std::string cause = {}) {
  return Error<Code>{code, std::move(message), std::move(cause)};
}

// Either a value or an Error<Code>. Result<void, Code> is success-or-error.
template <typename T, typename Code>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: implicit
  Result(Error<Code> error) : state_(std::in_place_index<1>, std::move(error)) {}  // NOLINT

  bool ok() const { return state_.index() == 0; }
  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  const Error<Code>& error() const { return std::get<1>(state_); }
  Code code() const { return std::get<1>(state_).code; }

 private:
  std::variant<T, Error<Code>> state_;
};

template <typename Code>
class [[nodiscard]] Result<void, Code> {
 public:
  Result() = default;
  Result(Error<Code> error) : error_(std::move(error)), failed_(true) {}  // NOLINT: implicit

  bool ok() const { return !failed_; }
  const Error<Code>& error() const { return error_; }
  Code code() const { return error_.code; }

 private:
  Error<Code> error_;
  bool failed_ = false;
};

}  // namespace tolmark::base

#endif  // TOLMARK_BASE_ERROR_H_
