// Strict standard base64 over Qt's decoder, which on its own accepts unpadded text.
#include "core/strict_base64.h"

#include <QRegularExpression>

namespace qv {

std::optional<QByteArray> decodeStrictBase64(const QString& text) {
  static const QRegularExpression shape(QStringLiteral("^(?:[A-Za-z0-9+/]{4})*(?:[A-Za-z0-9+/]{2}==|[A-Za-z0-9+/]{3}=)?$"));
  if (text.isEmpty() || !shape.match(text).hasMatch()) return std::nullopt;
  const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return std::nullopt;
  return decoded.decoded;
}

}  // namespace qv
