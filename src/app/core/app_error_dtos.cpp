/*
 * Converts the backend's error body between JSON and plain structs. The three levels nest: the
 * response reads its error, the error reads its list of details, and writing goes the same way
 * back. Values are carried as sent, without interpreting them.
 */
#include "core/app_error_dtos.h"

namespace qv {
AppErrorDetailDto AppErrorDetailDto::fromJson(const Json& json) {
  JsonIn in(json);
  return {
      .code = in.required<QString>("code"),
      .message = in.required<QString>("message"),
      .field = in.optional<QString>("field"),
      .item = in.optional<std::int64_t>("item"),
  };
}

Json AppErrorDetailDto::toJson() const {
  return JsonOut().put("code", code).put("message", message).put("field", field).put("item", item).json();
}

AppErrorDto AppErrorDto::fromJson(const Json& json) {
  JsonIn in(json);
  // The code stays text here, so a name this client does not know is no reading error;
  // AppErrorMapper::codeFromWire turns such a name into unknown. `details` is required, so an
  // error without any must still send an empty list.
  return {
      .code = in.required<QString>("code"),
      .message = in.required<QString>("message"),
      .retryable = in.required<bool>("retryable"),
      .retryAfter = in.optional<std::int64_t>("retryAfter"),
      .correlationId = in.optional<QString>("correlationId"),
      .reportId = in.optional<std::int64_t>("reportId"),
      .supportCode = in.optional<QString>("supportCode"),
      .diagnosticSchemaVersion = in.optional<std::int64_t>("diagnosticSchemaVersion"),
      .details = in.required<QList<AppErrorDetailDto>>("details"),
  };
}

Json AppErrorDto::toJson() const {
  // The keys repeat those in fromJson; rename one in both places, or a written body can no longer
  // be read back.
  return JsonOut()
      .put("code", code)
      .put("message", message)
      .put("retryable", retryable)
      .put("retryAfter", retryAfter)
      .put("correlationId", correlationId)
      .put("reportId", reportId)
      .put("supportCode", supportCode)
      .put("diagnosticSchemaVersion", diagnosticSchemaVersion)
      .put("details", details)
      .json();
}

AppErrorResponseDto AppErrorResponseDto::fromJson(const Json& json) {
  JsonIn in(json);
  return {.error = in.required<AppErrorDto>("error")};
}

Json AppErrorResponseDto::toJson() const { return JsonOut().put("error", error).json(); }

}  // namespace qv
