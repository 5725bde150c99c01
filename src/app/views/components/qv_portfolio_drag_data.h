// The payload carried while an entry of the portfolio tree is dragged.
#pragma once

#include <QString>

namespace qv {

enum class QvPortfolioDragType { app, folder };

struct QvPortfolioDragData {
  QString id;  // uuid of the dragged app or folder
  QvPortfolioDragType type = QvPortfolioDragType::app;

  bool operator==(const QvPortfolioDragData&) const = default;
};

}  // namespace qv
