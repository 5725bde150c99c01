// Reading the workspace-preferences answer.
#include "entities/settings/settings_dtos.h"

#include "core/utc_time.h"

namespace qv {

// The discarded reads serve as checks, and dropping one would loosen what is accepted. The schema
// version is not compared with anything, so its value does not matter.
UserPreferencesDto UserPreferencesDto::fromJson(const Json& json) {
  JsonIn in(json);
  (void)in.required<int>("schema_version");
  UserPreferencesDto dto{in.required<QString>("locale"), in.required<QString>("theme"), in.required<int>("page_size")};
  (void)in.optional("created_at", &UtcDateTimeJsonConverter::fromText);
  (void)in.optional("updated_at", &UtcDateTimeJsonConverter::fromText);
  return dto;
}

}  // namespace qv
