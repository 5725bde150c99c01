// One app row of the portfolio tree in the sidebar.
#pragma once

#include <QPixmap>
#include <QString>

#include <optional>

namespace qv {

struct QvAppSummary {
  QString id;  // the portfolio entry's uuid
  QString name;
  std::optional<QPixmap> artwork;  // prepared by the caller; absent without artwork
  bool paused = false;
  bool temporary = false;  // an unpublished research idea
  bool favorite = false;
  bool removedFromStore = false;
  QString semanticLabel;  // announced by screen readers for the row
};

}  // namespace qv
