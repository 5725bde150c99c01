// The backend's error body {"error": {...}}, the one wire object whose keys are camelCase. Read
// strictly: a missing required key or a wrongly typed value makes the whole body unreadable.
#pragma once

#include "core/json.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace qv {

struct AppErrorDetailDto {
  QString code{};
  QString message{};
  std::optional<QString> field{};
  std::optional<std::int64_t> item{};  // truncated from any number

  static AppErrorDetailDto fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const AppErrorDetailDto&) const = default;
};

struct AppErrorDto {
  QString code{};
  QString message{};
  bool retryable = false;
  std::optional<std::int64_t> retryAfter{};  // whole seconds, truncated from any number
  std::optional<QString> correlationId{};
  std::optional<std::int64_t> reportId{};
  std::optional<QString> supportCode{};
  std::optional<std::int64_t> diagnosticSchemaVersion{};
  QList<AppErrorDetailDto> details{};

  static AppErrorDto fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const AppErrorDto&) const = default;
};

struct AppErrorResponseDto {
  AppErrorDto error{};

  static AppErrorResponseDto fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const AppErrorResponseDto&) const = default;
};

}  // namespace qv
