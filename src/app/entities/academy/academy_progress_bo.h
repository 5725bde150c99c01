// A user's progress in one academy lesson as the server keeps it: where the audio stood, which PDF
// page was open, whether the lesson is done, and the server's revision of that record.
#pragma once

#include <cstdint>
#include <optional>

namespace qv {

struct AcademyProgressBo {
  std::int64_t positionMs = 0;  // audio position
  std::int64_t page = 1;        // 1-based PDF page
  bool completed = false;
  std::int64_t revision = 0;  // for optimistic concurrency on saves

  struct Changes {
    std::optional<std::int64_t> positionMs{};
    std::optional<std::int64_t> page{};
    std::optional<bool> completed{};
    std::optional<std::int64_t> revision{};
  };
  // A copy with the given fields replaced.
  AcademyProgressBo copyWith(const Changes& changes) const {
    return {changes.positionMs.value_or(positionMs), changes.page.value_or(page),
            changes.completed.value_or(completed), changes.revision.value_or(revision)};
  }

  bool operator==(const AcademyProgressBo&) const = default;
  // The same position, page and completion, whatever the revision.
  bool sameValues(const AcademyProgressBo& other) const {
    return positionMs == other.positionMs && page == other.page && completed == other.completed;
  }
};

}  // namespace qv
