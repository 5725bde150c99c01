// The payload carried while an entry of the portfolio tree is dragged, and its MIME form.
#pragma once

#include <QString>

#include <memory>
#include <optional>

class QMimeData;

namespace qv {

enum class QvPortfolioDragType { app, folder };

struct QvPortfolioDragData {
  QString id;  // uuid of the dragged app or folder
  QvPortfolioDragType type = QvPortfolioDragType::app;

  bool operator==(const QvPortfolioDragData&) const = default;
};

// Our own type, so a drag of text or files from elsewhere is never read as a portfolio entry.
inline constexpr char kQvPortfolioDragMimeType[] = "application/x-quorvanta-portfolio-entry";

// A small JSON object {"id", "type": "app" | "folder"} under kQvPortfolioDragMimeType.
std::unique_ptr<QMimeData> qvPortfolioDragMimeData(const QvPortfolioDragData& data);
// The payload, or none for a drag without our type, or with one that is malformed: not that
// object, an empty id or an unknown type.
std::optional<QvPortfolioDragData> readQvPortfolioDrag(const QMimeData* mime);

}  // namespace qv
