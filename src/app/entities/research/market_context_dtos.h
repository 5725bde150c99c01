// Wire objects of market contexts: one context as the server answers it and the body that
// creates one.
#pragma once

#include "core/clock.h"
#include "core/json.h"

#include <QString>

#include <optional>

namespace qv {

struct MarketContextDto {
  QString uuid{};
  QString ownerType{};  // "tracked" or "temporary"
  QString ownerUuid{};
  QString storefront{};
  QString platform{};
  bool enabled = false;
  int sortOrder = 0;
  std::optional<Instant> lastSelected{};  // a time that does not read is absent

  static MarketContextDto fromJson(const Json& json);
  bool operator==(const MarketContextDto&) const = default;
};

struct MarketContextWriteDto {
  QString ownerType{};
  QString ownerUuid{};
  QString storefront{};
  QString platform{};

  Json toJson() const;
  bool operator==(const MarketContextWriteDto&) const = default;
};

}  // namespace qv
