// A write attempted in demo mode, kept so the normal workspace can carry it out.
#pragma once

#include "entities/experience/premium_feature.h"

#include <QString>

namespace qv {

struct PendingPremiumAction {
  PremiumFeature feature;
  QString source;  // where it was attempted, such as "sidebar_move_app"

  bool operator==(const PendingPremiumAction&) const = default;
};

}  // namespace qv
