// The fixed set of error classes. The declaration order is part of the contract: it gives the two
// support digits of client support codes (offline 01 … unknown 11).
#pragma once

#include <QString>

namespace qv {

enum class AppErrorCode {
  offline,
  validation,
  duplicate,
  rateLimit,
  permission,
  authentication,
  notFound,
  conflict,
  serviceUnavailable,
  runtime,
  unknown,
};

// "rateLimit": the value's own name (incident ids, logs).
QString valueName(AppErrorCode code);
// "rate_limit": the backend's name, also the category of error reports.
QString wireName(AppErrorCode code);
// "04": position in the declaration plus one, two digits.
QString supportDigits(AppErrorCode code);
// The Spanish text used when the backend gives none.
QString defaultMessage(AppErrorCode code);

}  // namespace qv
