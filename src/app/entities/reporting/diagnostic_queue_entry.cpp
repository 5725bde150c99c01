/*
 * Stores a queued error report as JSON and reads it back, with the report body nested under
 * "payload" through its own reader and writer.
 */
#include "entities/reporting/diagnostic_queue_entry.h"

namespace qv {

Json DiagnosticQueueEntry::toJson() const {
  JsonOut out;
  out.put("id", id).put("owner", owner).put("report", report).put("payload", payload).put("attempts", attempts).put("next", next);
  // Left out when false; fromJson reads the missing key as false, so both forms restore the same
  // entry.
  if (blocked) out.put("blocked", true);
  return std::move(out).json();
}

DiagnosticQueueEntry DiagnosticQueueEntry::fromJson(const Json& json) {
  JsonIn in(json);
  return {
      .id = in.required<QString>("id"),
      .owner = in.optional<QString>("owner"),
      .report = in.optional<std::int64_t>("report"),
      .payload = in.required<ErrorReportCreateDto>("payload"),
      .attempts = in.required<int>("attempts"),
      .next = in.required<std::int64_t>("next"),
      .blocked = in.optional<bool>("blocked").value_or(false),
  };
}

}  // namespace qv
