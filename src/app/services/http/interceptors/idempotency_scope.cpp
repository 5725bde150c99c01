/*
 * Trims a caller's idempotency key and rejects it unless the whole of it fits the allowed
 * characters and length.
 */
#include "services/http/interceptors/idempotency_scope.h"

#include "core/format_error.h"

#include <QRegularExpression>

namespace qv {

QString IdempotencyScope::checkedKey(const QString& key) {
  // Anchored, so a valid stretch inside a bad key is not enough. Length counts after trimming: "
  // abc1234 " fails with 7 characters.
  static const QRegularExpression kValid(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9._:-]{8,128}")));
  const QString trimmed = key.trimmed();
  if (!kValid.match(trimmed).hasMatch()) throw FormatError(QStringLiteral("Invalid idempotency key."));
  return trimmed;
}

}  // namespace qv
