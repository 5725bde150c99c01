// Reading the workspace-preferences answer.
#include "entities/settings/settings_dtos.h"

#include "core/utc_time.h"

namespace qv {
namespace {

// A date-time is sent as text; anything else, or text that is no date-time, fails the read.
Instant dateTimeText(const Json& value) {
  (void)fromJsonValue<QString>(value);
  return UtcDateTimeJsonConverter::fromJson(value);
}

}  // namespace

UserPreferencesDto UserPreferencesDto::fromJson(const Json& json) {
  JsonIn in(json);
  (void)in.required<int>("schema_version");
  UserPreferencesDto dto{in.required<QString>("locale"), in.required<QString>("theme"), in.required<int>("page_size")};
  (void)in.optional("created_at", &dateTimeText);
  (void)in.optional("updated_at", &dateTimeText);
  return dto;
}

}  // namespace qv
