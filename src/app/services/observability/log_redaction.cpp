// Redaction of log data by key and by pattern.
#include "services/observability/log_redaction.h"

#include <QRegularExpression>

#include <set>
#include <string>

namespace qv {
namespace {

// Copies log data while masking it in two ways: by key, where the whole value is replaced, and by
// pattern inside the remaining texts. sanitizeMap and sanitizeValue call each other to walk nested
// objects and lists, and strings end in sanitize. The input is left unmodified.
const std::string kRedacted = "[REDACTED]";

bool isSensitiveKey(const std::string& key) {
  static const std::set<QString> keys{
      QStringLiteral("authorization"), QStringLiteral("access"), QStringLiteral("refresh"),
      QStringLiteral("token"),         QStringLiteral("password"), QStringLiteral("secret"),
      QStringLiteral("license"),       QStringLiteral("note"),     QStringLiteral("notes"),
      QStringLiteral("keyword"),       QStringLiteral("keywords"), QStringLiteral("path"),
      QStringLiteral("route"),
  };
  // The key is lowered and then compared as a whole, so "Password" matches "password"; entries in
  // the set must therefore be lowercase.
  return keys.count(QString::fromStdString(key).toLower()) > 0;
}

Json sanitizeValue(const Json& value) {
  if (value.is_object()) return LogRedaction::sanitizeMap(value);
  if (value.is_array()) {
    Json list = Json::array();
    for (const Json& element : value) list.push_back(sanitizeValue(element));
    return list;
  }
  if (value.is_string())
    return LogRedaction::sanitize(QString::fromStdString(value.get<std::string>())).toStdString();
  return value;
}

}  // namespace

QString LogRedaction::sanitize(const QString& text) {
  static const QRegularExpression bearer(QStringLiteral("Bearer\\s+[A-Za-z0-9._~+/=-]+"),
                                         QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression jwt(QStringLiteral("\\beyJ[A-Za-z0-9_-]+\\.[A-Za-z0-9_-]+\\.[A-Za-z0-9_-]+\\b"));
  static const QRegularExpression email(QStringLiteral("\\b[A-Z0-9._%+-]+@[A-Z0-9.-]+\\.[A-Z]{2,}\\b"),
                                        QRegularExpression::CaseInsensitiveOption);
  QString result = text;
  // Runs before the JWT pattern so that a bearer token is consumed together with its prefix:
  // "Bearer eyJa.b.c" becomes "Bearer [REDACTED]", with nothing left for the next step.
  result.replace(bearer, QStringLiteral("Bearer [REDACTED]"));
  result.replace(jwt, QStringLiteral("[REDACTED_TOKEN]"));
  result.replace(email, QStringLiteral("[REDACTED_EMAIL]"));
  return result;
}

Json LogRedaction::sanitizeMap(const Json& map) {
  // Lists, texts and plain values go to sanitizeValue, which comes back here only for objects, so
  // the two cannot loop.
  if (!map.is_object()) return sanitizeValue(map);
  Json result = Json::object();
  // A sensitive key hides its value whatever the type, including a whole object or list.
  for (const auto& [key, value] : map.items()) result[key] = isSensitiveKey(key) ? Json(kRedacted) : sanitizeValue(value);
  return result;
}

}  // namespace qv
