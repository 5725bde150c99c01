/*
 * Reads and writes the JSON of feedback and error reports. The create body of an error report goes
 * both ways, because the diagnostic queue stores it as its payload and reads it back before
 * sending.
 */
#include "entities/reporting/reporting_dtos.h"

namespace qv {

Json FeedbackCreateDto::toJson() const {
  return JsonOut().put("message", message).json();
}

FeedbackResponseDto FeedbackResponseDto::fromJson(const Json& json) {
  JsonIn in(json);
  return {in.required<std::int64_t>("feedback_id")};
}

Json ErrorReportCreateDto::toJson() const {
  return JsonOut()
      .put("client_event_id", clientEventId)
      .put("category", category)
      .put("support_code", supportCode)
      .put("correlation_id", correlationId)
      .put("message", message)
      .put("additional_information", additionalInformation)
      .json();
}

// Values are given by position, so their order must match the struct's members; swapping two
// strings here would still compile and mix up the fields.
ErrorReportCreateDto ErrorReportCreateDto::fromJson(const Json& json) {
  JsonIn in(json);
  return {
      in.required<QString>("client_event_id"),
      in.required<QString>("category"),
      in.required<QString>("support_code"),
      in.optional<QString>("correlation_id"),
      in.optional<QString>("message"),
      in.optional<QString>("additional_information"),
  };
}

ErrorReportResponseDto ErrorReportResponseDto::fromJson(const Json& json) {
  JsonIn in(json);
  return {in.required<std::int64_t>("report_id"), in.optional<QString>("support_code")};
}

// Absent values leave their key out instead of writing null, so with neither set the body has no
// keys.
Json ErrorReportUpdateDto::toJson() const {
  return JsonOut().putIfPresent("information", information).putIfPresent("additional_information", additionalInformation).json();
}

}  // namespace qv
