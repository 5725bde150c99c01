// Writing and strictly reading the portfolio drag payload.
#include "views/components/qv_portfolio_drag_data.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>

namespace qv {
namespace {

// Far above any uuid payload; a larger one is not ours.
constexpr qsizetype kMaxPayloadBytes = 1024;

// Writing and reading both take the type's spelling from here, so the two sides cannot drift
// apart.
QString typeText(QvPortfolioDragType type) {
  return type == QvPortfolioDragType::folder ? QStringLiteral("folder") : QStringLiteral("app");
}

}  // namespace

std::unique_ptr<QMimeData> qvPortfolioDragMimeData(const QvPortfolioDragData& data) {
  auto mime = std::make_unique<QMimeData>();
  const QJsonObject object{{QStringLiteral("id"), data.id}, {QStringLiteral("type"), typeText(data.type)}};
  mime->setData(QString::fromLatin1(kQvPortfolioDragMimeType), QJsonDocument(object).toJson(QJsonDocument::Compact));
  return mime;
}

// Each check returns none on its own, so a payload is built only from an object whose two fields
// both passed; extra keys are ignored.
std::optional<QvPortfolioDragData> readQvPortfolioDrag(const QMimeData* mime) {
  const QString format = QString::fromLatin1(kQvPortfolioDragMimeType);
  if (!mime || !mime->hasFormat(format)) return std::nullopt;
  const QByteArray bytes = mime->data(format);
  // The size is checked before parsing, so an oversized payload costs no JSON work: 1024 bytes
  // still pass, 1025 do not.
  if (bytes.size() > kMaxPayloadBytes) return std::nullopt;
  const QJsonDocument document = QJsonDocument::fromJson(bytes);
  // Bytes that do not parse give a null document, which fails this test just as an array does.
  if (!document.isObject()) return std::nullopt;
  const QJsonObject object = document.object();
  const QJsonValue id = object.value(QStringLiteral("id"));
  const QJsonValue type = object.value(QStringLiteral("type"));
  // A missing key yields an undefined value, which is not a string, so absent fields end here too.
  if (!id.isString() || id.toString().isEmpty() || !type.isString()) return std::nullopt;
  if (type.toString() == typeText(QvPortfolioDragType::app)) return QvPortfolioDragData{id.toString()};
  if (type.toString() == typeText(QvPortfolioDragType::folder))
    return QvPortfolioDragData{id.toString(), QvPortfolioDragType::folder};
  return std::nullopt;
}

}  // namespace qv
