// One record of the academy's queue of progress not yet confirmed by the server, and its stored
// JSON form.
#pragma once

#include "core/json.h"
#include "entities/academy/academy_progress_bo.h"

#include <QList>
#include <QString>

#include <cstdint>

#include <optional>

namespace qv {

struct AcademyPendingProgress {
  QString uuid;     // the lesson
  QString version;  // the lesson's file version when the progress changed
  AcademyProgressBo progress{};

  // {"uuid", "version", "position", "page", "completed", "revision"}, in that order.
  Json toStored() const;
  // None unless the value is an object with "uuid" and "version" texts, whole-number "position",
  // "page" and "revision", and a boolean "completed".
  static std::optional<AcademyPendingProgress> fromStored(const Json& value);

  bool operator==(const AcademyPendingProgress&) const = default;
};

// A stretch of an audio lesson that was heard, in milliseconds of its position.
struct ListenedInterval {
  std::int64_t startMs = 0;
  std::int64_t endMs = 0;

  bool operator==(const ListenedInterval&) const = default;
};

// What the owner has heard of one lesson's file version, kept beside the queued progress until
// the lesson is completed, so listening adds up across openings of the lesson and restarts.
struct AcademyListeningRecord {
  static constexpr qsizetype kMaxIntervals = 1000;

  QString uuid;
  QString version;
  QList<ListenedInterval> intervals;

  // {"uuid", "version", "heard": [[start, end], ...]}.
  Json toStored() const;
  // None unless the value is an object with "uuid" and "version" texts and a "heard" list; pairs
  // of whole numbers with 0 <= start < end are read, at most kMaxIntervals, the rest skipped.
  static std::optional<AcademyListeningRecord> fromStored(const Json& value);

  bool operator==(const AcademyListeningRecord&) const = default;
};

}  // namespace qv
