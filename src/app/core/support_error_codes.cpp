/*
 * Chooses the support code shown for an error. A well-formed code from the server wins; otherwise
 * one is composed from the area of the source key and the digits of the error code. The same
 * pattern that defines a canonical code decides whether the server's is accepted.
 */
#include "core/support_error_codes.h"

#include <QHash>

namespace qv {
namespace {

QString areaOf(const QString& sourceKey) {
  static const QHash<QString, QString> areas{
      {QStringLiteral("academy"), QStringLiteral("ACD")},
      {QStringLiteral("bootstrap_configuration"), QStringLiteral("CFG")},
      {QStringLiteral("bootstrap_localServices"), QStringLiteral("STA")},
      {QStringLiteral("ui_framework"), QStringLiteral("RUN")},
      {QStringLiteral("platform_dispatcher"), QStringLiteral("RUN")},
      {QStringLiteral("authentication"), QStringLiteral("AUT")},
      {QStringLiteral("keywords"), QStringLiteral("KWD")},
      {QStringLiteral("market-insights"), QStringLiteral("MKT")},
      {QStringLiteral("app-context"), QStringLiteral("CTX")},
      {QStringLiteral("overview"), QStringLiteral("OVW")},
      {QStringLiteral("settings"), QStringLiteral("SET")},
      {QStringLiteral("trusted-device"), QStringLiteral("DEV")},
      {QStringLiteral("portfolio"), QStringLiteral("POR")},
      {QStringLiteral("external-link"), QStringLiteral("LNK")},
      {QStringLiteral("shell"), QStringLiteral("SHL")},
      {QStringLiteral("updates"), QStringLiteral("UPD")},
  };
  // Keys are matched exactly, case included; an unlisted or empty one falls into the general area,
  // so a code can still be composed.
  return areas.value(sourceKey, QStringLiteral("GEN"));
}

}  // namespace

const QRegularExpression& SupportErrorCodes::canonical() {
  static const QRegularExpression pattern(QStringLiteral("^QV-(BE|FL|SC|WB)-[A-Z0-9]{3}-\\d{2}$"));
  return pattern;
}

QString SupportErrorCodes::forClient(AppErrorCode code, const QString& sourceKey) {
  return QStringLiteral("QV-FL-%1-%2").arg(areaOf(sourceKey), supportDigits(code));
}

QString SupportErrorCodes::forError(const AppError& error, const QString& sourceKey) {
  // The server's text is trimmed and upper-cased before the check, so " qv-be-aut-07 " is returned
  // as "QV-BE-AUT-07". Text that still does not match is ignored, and the client code is used.
  if (const auto& server = error.supportCode()) {
    const QString normalised = server->trimmed().toUpper();
    if (canonical().match(normalised).hasMatch()) return normalised;
  }
  return forClient(error.code(), sourceKey);
}

}  // namespace qv
