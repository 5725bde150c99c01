// The support code a user can quote: the backend's own code when it sent a well-formed one,
// else a client code "QV-FL-<area>-<two digits of the error code>".
#pragma once

#include "core/app_error.h"

#include <QRegularExpression>
#include <QString>

namespace qv {

class SupportErrorCodes {
 public:
  // ^QV-(BE|FL|SC|WB)-[A-Z0-9]{3}-\d{2}$, case-sensitive; BE, FL, SC and WB are the issuers.
  static const QRegularExpression& canonical();

  // "QV-FL-", the three-letter area of the screen or hook named by `sourceKey` (GEN when the key
  // is not known), "-" and the support digits of `code`.
  static QString forClient(AppErrorCode code, const QString& sourceKey);

  // The error's support code trimmed and upper-cased when that is canonical; else forClient.
  static QString forError(const AppError& error, const QString& sourceKey);
};

}  // namespace qv
