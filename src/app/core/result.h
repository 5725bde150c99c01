// The outcome of every service operation: Success with the value, or Failure with an AppError.
// Services never throw to their callers; callers branch on isSuccess()/isFailure().
//
//   Task<Result<Foo>> load() { … co_return Success{foo}; … co_return Failure{error}; }
//   Task<Result<void>> save() { … co_return Success{}; }
#pragma once

#include "core/app_error.h"

#include <concepts>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <variant>

namespace qv {

template <typename T = void>
struct Success {
  T value;
};
template <>
struct Success<void> {};
template <typename T>
Success(T) -> Success<T>;
Success() -> Success<void>;

struct Failure {
  AppError error;
};

template <typename T>
class Result {
 public:
  using value_type = T;

  Result(Success<T> success) : m_state(std::move(success)) {}
  // Success{"text"} for a Result<QString>, Success{3} for a Result<qint64>.
  template <typename U>
    requires(!std::is_void_v<T> && !std::same_as<U, T> && std::constructible_from<T, U &&>)
  Result(Success<U> success) : m_state(Success<T>{T(std::move(success.value))}) {}
  Result(Failure failure) : m_state(std::move(failure)) {}

  bool isSuccess() const { return m_state.index() == 0; }
  bool isFailure() const { return m_state.index() == 1; }

  // The value; on a failure its error is thrown (inside a guard this hands the failure on).
  decltype(auto) value() const& {
    if (isFailure()) throw error();
    if constexpr (!std::is_void_v<T>) return static_cast<const T&>(std::get<0>(m_state).value);
  }
  decltype(auto) value() && {
    if (isFailure()) throw error();
    if constexpr (!std::is_void_v<T>) return T(std::move(std::get<0>(m_state).value));
  }

  // The error of a failure; asking a success for it is a programming error.
  const AppError& error() const {
    if (!isFailure()) throw std::logic_error("Result::error() called on a success");
    return std::get<1>(m_state).error;
  }

 private:
  std::variant<Success<T>, Failure> m_state;
};

template <typename T>
struct IsResult : std::false_type {};
template <typename T>
struct IsResult<Result<T>> : std::true_type {};

}  // namespace qv
