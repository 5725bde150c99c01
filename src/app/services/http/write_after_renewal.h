// A write the backend refused with 401 while the session was being renewed: the renewal
// succeeded, but the bearer step never repeats a write (the server might apply it twice). The
// holder that owns the write knows it may repeat it once, as a new call with a new idempotency
// key; the failure says so with a detail the bearer step adds.
#pragma once

#include "core/app_error.h"
#include "core/result.h"
#include "core/task.h"

#include <QString>

#include <utility>

namespace qv {

inline const QString kRefusedBeforeRenewalDetail = QStringLiteral("refused_before_session_renewal");

// `error` with the detail that marks it.
inline AppError refusedBeforeRenewal(const AppError& error) {
  AppErrorFields fields = error.fields();
  fields.details.append(AppErrorDetail{.code = kRefusedBeforeRenewalDetail, .message = {}});
  return AppError(std::move(fields));
}

inline bool wasRefusedBeforeRenewal(const AppError& error) { return error.hasDetail(kRefusedBeforeRenewalDetail); }

// Runs the write `call` (a callable returning Task<Result<T>>, capturing only values), and once
// more when its first answer was a refusal before a renewal; the second answer stands.
template <typename T, typename Call>
Task<Result<T>> repeatedOnceAfterRenewal(Call call) {
  Task<Result<T>> sending = call();
  Result<T> first = co_await std::move(sending);
  if (first.isSuccess() || !wasRefusedBeforeRenewal(first.error())) co_return first;
  Task<Result<T>> repeating = call();
  co_return co_await std::move(repeating);
}

}  // namespace qv
