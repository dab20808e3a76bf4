#pragma once
// The one way a fallible function answers at a layer's boundary: a value
// or the typed cause of its failure, never both, and never ignored
// ([[nodiscard]]).  `Status<Cause>` is the same without a value.  Causes
// are small scoped enums of each layer; the text a user reads is made
// from the cause where it is shown.
#include <cassert>
#include <optional>
#include <utility>
#include <variant>

namespace refloq {

// Marks the failing side when a Status or Result is built from a cause.
template <typename Cause>
struct Failure {
  Cause cause;
};

template <typename Cause>
Failure<Cause> Fail(Cause cause) {
  return {cause};
}

template <typename Cause>
class [[nodiscard]] Status {
 public:
  // Success.
  Status() = default;
  Status(Failure<Cause> failure) : cause_(failure.cause) {}  // NOLINT

  static Status Ok() { return Status(); }

  bool ok() const { return !cause_.has_value(); }
  explicit operator bool() const { return ok(); }
  // The cause of a failure; only when !ok().
  Cause cause() const {
    assert(cause_.has_value());
    return *cause_;
  }
  // The cause, or nothing when it succeeded.
  const std::optional<Cause>& failure() const { return cause_; }
  // For a caller that has nothing to do with a failure (a best-effort
  // close): says so where it is called.
  void Ignore() const {}

  bool operator==(const Status&) const = default;

 private:
  std::optional<Cause> cause_;
};

template <typename T, typename Cause>
class [[nodiscard]] Result {
 public:
  Result(T value)
      : state_(std::in_place_index<0>, std::move(value)) {}  // NOLINT
  Result(Failure<Cause> failure)                             // NOLINT
      : state_(std::in_place_index<1>, failure.cause) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & {
    assert(ok());
    return std::get<0>(state_);
  }
  const T& value() const& {
    assert(ok());
    return std::get<0>(state_);
  }
  T&& value() && {
    assert(ok());
    return std::get<0>(std::move(state_));
  }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  Cause cause() const {
    assert(!ok());
    return std::get<1>(state_);
  }
  // The value as an optional: for callers that need only whether it came.
  std::optional<T> ToOptional() const& {
    if (!ok()) return std::nullopt;
    return value();
  }
  // The outcome without the value.
  Status<Cause> status() const {
    if (ok()) return {};
    return Fail(cause());
  }

 private:
  std::variant<T, Cause> state_;
};

}  // namespace refloq
