// One entry of a context menu; the menu reports the chosen entry's id.
#pragma once

#include "views/components/qv_icon.h"

#include <QString>

namespace qv {

struct QvMenuItem {
  QString id;
  QString label;
  QvIcon icon;
  bool enabled = true;
  bool destructive = false;    // drawn in the danger colour
  bool dividerBefore = false;  // a divider line above the entry

  bool operator==(const QvMenuItem&) const = default;
};

}  // namespace qv
