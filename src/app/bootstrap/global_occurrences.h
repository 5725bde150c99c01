// The occurrence memo of the global error reporter: one thrown object reported several times
// keeps the incident id and time of its first report.
#pragma once

#include "core/clock.h"
#include "core/error_object_table.h"

#include <QString>

#include <cstddef>
#include <deque>
#include <exception>

namespace qv {

struct GlobalOccurrence {
  QString id;  // "fl-global-" and the microseconds since the epoch at capture
  Instant at;
  bool operator==(const GlobalOccurrence&) const = default;
};

class GlobalOccurrences {
 public:
  // Exception objects other than AppError have no weak handle in C++, so the most recent of
  // them are held until this many newer ones were seen.
  static constexpr std::size_t kRetainedExceptions = 32;

  static GlobalOccurrence fresh(Instant now);

  // The remembered occurrence of the exception object `error` holds, created at `now` on first
  // sight. A thrown plain value (a text, a number, a struct) gets a fresh one every time.
  GlobalOccurrence occurrenceOf(const std::exception_ptr& error, Instant now);

 private:
  struct ExceptionSlot {
    std::exception_ptr object;
    GlobalOccurrence occurrence;
  };

  // AppErrors by identity, without keeping them alive.
  ErrorObjectTable<GlobalOccurrence> m_appErrors;
  std::deque<ExceptionSlot> m_exceptions;
};

}  // namespace qv
