// The error value of the self-update and the result type that carries it across the component's
// boundary. Every updater failure is one message text (what gets printed after the failing
// phase's prefix) plus, sometimes, an underlying cause that is kept for debugging and never
// printed. No exceptions cross the component's boundary.
#ifndef TOLMARK_UPDATER_RESULT_H_
#define TOLMARK_UPDATER_RESULT_H_

#include <string>
#include <utility>
#include <variant>

namespace tolmark::updater {

struct UpdateError {
  std::string message;  // printed
  std::string cause;    // never printed; empty when there is none
  // Set when the work stopped because the runtime shut down, not because something failed:
  // such an error is not reported at all.
  bool cancelled = false;
};

// Either a value or an UpdateError. Result<std::monostate> (Status) is success-or-error.
template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: implicit
  Result(UpdateError error) : state_(std::in_place_index<1>, std::move(error)) {}  // NOLINT

  bool ok() const { return state_.index() == 0; }
  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  const UpdateError& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, UpdateError> state_;
};

using Status = Result<std::monostate>;

inline Status success() { return std::monostate{}; }

}  // namespace tolmark::updater

#endif  // TOLMARK_UPDATER_RESULT_H_
