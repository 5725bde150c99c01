// One stored error report of the persistent queue: who produced it, what to send, and when it
// may be tried again.
#pragma once

#include "core/json.h"
#include "entities/reporting/reporting_dtos.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace qv {

struct DiagnosticQueueEntry {
  QString id{};                       // the report's client event id
  std::optional<QString> owner{};     // backend user id when it was queued
  std::optional<std::int64_t> report{};  // a report the backend holds already, to be completed
  ErrorReportCreateDto payload{};
  int attempts = 0;
  std::int64_t next = 0;  // epoch seconds before which it is not sent
  bool blocked = false;   // refused by the backend for good

  bool sameReport(const DiagnosticQueueEntry& other) const { return id == other.id && owner == other.owner; }

  // {"id", "owner", "report", "payload", "attempts", "next"} and "blocked": true only when set.
  Json toJson() const;
  static DiagnosticQueueEntry fromJson(const Json& json);
  bool operator==(const DiagnosticQueueEntry&) const = default;
};

}  // namespace qv
