// Wire object of the workspace-preferences endpoint, the body of both of its answers. The reader is
// strict: a missing or mistyped required key, or an unreadable date-time, fails the whole object.
#pragma once

#include "core/json.h"

#include <QString>

namespace qv {

struct UserPreferencesDto {
  QString locale{};
  QString theme{};
  int pageSize = 0;

  // "schema_version" is required and read as an integer; "created_at" and "updated_at" may be
  // missing or null, but a present value must be an ISO-8601 text. None of the three is kept.
  static UserPreferencesDto fromJson(const Json& json);
  bool operator==(const UserPreferencesDto&) const = default;
};

}  // namespace qv
