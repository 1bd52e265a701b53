// A value or the reason there is none: the one result type of every layer. Shaped like C++23's
// std::expected (the names and the calls used here are its own), which neither GCC 12 nor the
// fuzz build's clang has in C++20; once both do, this header can become two aliases.
//
// The platform layer's reason is the system's error number (`SystemResult`); above it, the
// reason is a German text for the user in UTF-8 (`Result`): from the table layer a reason a
// caller puts into its own sentence, from the transfers the whole message.
#pragma once

#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace kanalkit {

template <class E>
class Unexpected {
 public:
  explicit Unexpected(E error) : error_(std::move(error)) {}
  const E& error() const& { return error_; }
  E&& error() && { return std::move(error_); }

 private:
  E error_;
};

template <class E>
Unexpected(E) -> Unexpected<E>;

template <class T, class E>
class [[nodiscard]] Expected {
 public:
  template <class U = T, std::enable_if_t<std::is_convertible_v<U&&, T>, int> = 0>
  Expected(U&& value) : state_(std::in_place_index<0>, std::forward<U>(value)) {}
  template <class G>
  Expected(Unexpected<G> error) : state_(std::in_place_index<1>, std::move(error).error()) {}

  bool has_value() const { return state_.index() == 0; }
  explicit operator bool() const { return has_value(); }
  // Only when has_value(); error() only when not.
  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  const E& error() const { return std::get<1>(state_); }
  template <class U>
  T value_or(U&& otherwise) const& {
    return has_value() ? value() : static_cast<T>(std::forward<U>(otherwise));
  }

 private:
  std::variant<T, E> state_;
};

template <class E>
class [[nodiscard]] Expected<void, E> {
 public:
  Expected() = default;
  template <class G>
  Expected(Unexpected<G> error) : error_(std::move(error).error()) {}

  bool has_value() const { return !error_.has_value(); }
  explicit operator bool() const { return has_value(); }
  const E& error() const { return *error_; }

 private:
  std::optional<E> error_;
};

// The platform layer's reason: the system's error number (never 0), or ErrorNotPlainFile.
struct SystemError {
  int number = 0;
};
using SystemResult = Expected<void, SystemError>;

// Above the platform: a German reason for the user.
template <class T = void>
using Result = Expected<T, std::string>;

// The failure of either result type, for a return statement.
inline Unexpected<SystemError> Failed(int errorNumber) {
  return Unexpected(SystemError{errorNumber});
}
inline Unexpected<std::string> Failed(std::string reason) { return Unexpected(std::move(reason)); }

}  // namespace kanalkit
