// The stored form of queued academy progress, read forgivingly: a record that does not fit is
// skipped rather than failing the queue.
#include "entities/academy/academy_pending_progress.h"

#include <cstdint>
#include <limits>

namespace qv {
namespace {

// Returns null for a missing key, otherwise a pointer into the object, valid only while that
// object lives unchanged. A stored JSON null still gives a pointer, so callers check the type too.
const Json* academyPendingProgressMember(const Json& object, const char* key) {
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

// Only integers: a stored 12.5 was not written by this client and is not guessed at.
std::optional<std::int64_t> wholeNumber(const Json* value) {
  if (!value || !value->is_number_integer()) return std::nullopt;
  // An unsigned value above the int64 maximum would turn negative in the conversion, so it counts
  // as absent.
  if (value->is_number_unsigned() &&
      value->get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
    return std::nullopt;
  return value->get<std::int64_t>();
}

}  // namespace

Json AcademyListeningRecord::toStored() const {
  // Starting from an explicit array stores an empty list as [], which fromStored accepts; a
  // default Json would be null and the record would be refused.
  Json heard = Json::array();
  for (const ListenedInterval& interval : intervals) heard.push_back(Json::array({interval.startMs, interval.endMs}));
  return JsonOut().put("uuid", uuid).put("version", version).put("heard", heard).json();
}

std::optional<AcademyListeningRecord> AcademyListeningRecord::fromStored(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  const Json* uuid = academyPendingProgressMember(value, "uuid");
  const Json* version = academyPendingProgressMember(value, "version");
  const Json* heard = academyPendingProgressMember(value, "heard");
  if (!uuid || !uuid->is_string() || !version || !version->is_string() || !heard || !heard->is_array())
    return std::nullopt;
  AcademyListeningRecord record{QString::fromStdString(uuid->get<std::string>()),
                                QString::fromStdString(version->get<std::string>()), {}};
  for (const Json& pair : *heard) {
    // The limit counts accepted pairs, so malformed ones use up no room.
    if (record.intervals.size() >= kMaxIntervals) break;
    if (!pair.is_array() || pair.size() != 2) continue;
    const auto start = wholeNumber(&pair[0]);
    const auto end = wholeNumber(&pair[1]);
    // [0, 1500] is kept, while [5000, 5000] and [-1, 20] are skipped without losing the record.
    // Overlapping pairs are kept as they are, not merged.
    if (!start || !end || *start < 0 || *end <= *start) continue;
    record.intervals.append({*start, *end});
  }
  return record;
}

Json AcademyPendingProgress::toStored() const {
  // These names are separate from the wire's, such as "position" against "position_ms". Since
  // fromStored needs all six, renaming one makes records already stored unreadable.
  return JsonOut()
      .put("uuid", uuid)
      .put("version", version)
      .put("position", progress.positionMs)
      .put("page", progress.page)
      .put("completed", progress.completed)
      .put("revision", progress.revision)
      .json();
}

std::optional<AcademyPendingProgress> AcademyPendingProgress::fromStored(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  const Json* uuid = academyPendingProgressMember(value, "uuid");
  const Json* version = academyPendingProgressMember(value, "version");
  const Json* completed = academyPendingProgressMember(value, "completed");
  // wholeNumber takes the null pointer of a missing key, so a missing and a mistyped number both
  // end as empty and are refused together below.
  const auto position = wholeNumber(academyPendingProgressMember(value, "position"));
  const auto page = wholeNumber(academyPendingProgressMember(value, "page"));
  const auto revision = wholeNumber(academyPendingProgressMember(value, "revision"));
  // Unlike the wire reader, nothing falls back to a default: one bad field drops the record. Each
  // null test precedes the type test that dereferences the pointer.
  if (!uuid || !uuid->is_string() || !version || !version->is_string() || !completed || !completed->is_boolean() ||
      !position || !page || !revision)
    return std::nullopt;
  return AcademyPendingProgress{QString::fromStdString(uuid->get<std::string>()),
                                QString::fromStdString(version->get<std::string>()),
                                {*position, *page, completed->get<bool>(), *revision}};
}

}  // namespace qv
