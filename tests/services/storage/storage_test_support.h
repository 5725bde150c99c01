// Small helpers shared by the storage tests: catching the exception a task fails with.
#pragma once

#include "support/async_wait.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace qv::test {

// Awaits `task` and returns the exception of type E it failed with; records a failure (and returns
// nothing) when it succeeded or failed differently.
template <typename E, typename T>
std::optional<E> failureOf(Task<T> task) {
  try {
    test::await(std::move(task));
  } catch (const E& error) {
    return error;
  } catch (const std::exception& other) {
    ADD_FAILURE() << "failed with another error: " << other.what();
    return std::nullopt;
  }
  ADD_FAILURE() << "expected the task to fail";
  return std::nullopt;
}

}  // namespace qv::test
