// Strict reader of a market context and the body that creates one.
#include "entities/research/market_context_dtos.h"

#include "core/utc_time.h"

namespace qv {

// Designated initializers must follow the declaration order of the members, and the keys are read
// in that same order. Only "last_selected" may be missing.
MarketContextDto MarketContextDto::fromJson(const Json& json) {
  JsonIn in(json);
  return {.uuid = in.required<QString>("uuid"),
          .ownerType = in.required<QString>("owner_type"),
          .ownerUuid = in.required<QString>("owner_uuid"),
          .storefront = in.required<QString>("storefront"),
          .platform = in.required<QString>("platform"),
          .enabled = in.required<bool>("enabled"),
          .sortOrder = in.required<int>("sort_order"),
          .lastSelected = in.optional("last_selected", &NullableUtcDateTimeJsonConverter::fromJson)};
}

// Carries the owner, storefront and platform only; the uuid, enabled flag, sort order and last
// selection that the reader knows are not sent.
Json MarketContextWriteDto::toJson() const {
  return JsonOut()
      .put("owner_type", ownerType)
      .put("owner_uuid", ownerUuid)
      .put("storefront", storefront)
      .put("platform", platform)
      .json();
}

}  // namespace qv
