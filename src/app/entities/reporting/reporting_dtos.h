// Wire objects of the reports endpoints: feedback, error reports and the later completion of a
// report. The queue also stores the error report body with these readers and writers.
#pragma once

#include "core/json.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace qv {

struct FeedbackCreateDto {
  QString message{};

  Json toJson() const;
  bool operator==(const FeedbackCreateDto&) const = default;
};

struct FeedbackResponseDto {
  std::int64_t feedbackId = 0;

  static FeedbackResponseDto fromJson(const Json& json);
  bool operator==(const FeedbackResponseDto&) const = default;
};

struct ErrorReportCreateDto {
  QString clientEventId{};
  QString category{};
  QString supportCode{};
  std::optional<QString> correlationId{};
  std::optional<QString> message{};
  std::optional<QString> additionalInformation{};

  // Always all six keys; absent values as null.
  Json toJson() const;
  // The first three must be texts; the last three texts or null.
  static ErrorReportCreateDto fromJson(const Json& json);
  bool operator==(const ErrorReportCreateDto&) const = default;
};

struct ErrorReportResponseDto {
  std::int64_t reportId = 0;
  std::optional<QString> supportCode{};

  static ErrorReportResponseDto fromJson(const Json& json);
  bool operator==(const ErrorReportResponseDto&) const = default;
};

struct ErrorReportUpdateDto {
  std::optional<QString> information{};
  std::optional<QString> additionalInformation{};

  // Only the keys whose values are present.
  Json toJson() const;
  bool operator==(const ErrorReportUpdateDto&) const = default;
};

}  // namespace qv
