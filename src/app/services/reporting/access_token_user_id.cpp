#include "services/reporting/access_token_user_id.h"

#include "core/json.h"

#include <QByteArray>

namespace qv {
namespace {

// Accepts both base64 alphabets and missing padding, like the tokens' issuers produce them.
std::optional<QByteArray> decodeBase64Url(QByteArray part) {
  part.replace('+', '-').replace('/', '_');
  while (part.size() % 4 != 0) part.append('=');
  const auto decoded = QByteArray::fromBase64Encoding(
      part, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return std::nullopt;
  return decoded.decoded;
}

Task<std::optional<QString>> readUserId(AccessTokenReader readAccessToken) {
  std::optional<QString> token;
  try {
    token = co_await readAccessToken();
  } catch (...) {
    co_return std::nullopt;
  }
  if (!token) co_return std::nullopt;
  co_return userIdFromAccessToken(*token);
}

}  // namespace

std::optional<QString> userIdFromAccessToken(const QString& token) {
  const QList<QByteArray> parts = token.toUtf8().split('.');
  if (parts.size() != 3) return std::nullopt;
  const std::optional<QByteArray> payload = decodeBase64Url(parts[1]);
  if (!payload) return std::nullopt;
  try {
    // The parser rejects text that is not UTF-8, so no separate check is needed.
    const Json claims = parseJson(*payload);
    if (!claims.is_object()) return std::nullopt;
    const auto userId = claims.find("user_id");
    if (userId == claims.end()) return std::nullopt;
    if (userId->is_number_integer()) return QString::fromStdString(userId->dump());
    if (userId->is_string()) return QString::fromStdString(userId->get<std::string>());
  } catch (...) {
  }
  return std::nullopt;
}

OwnerProvider userIdCallback(AccessTokenReader readAccessToken) {
  // The coroutine gets its own copy of the reader, so it never depends on the lambda object.
  return [readAccessToken = std::move(readAccessToken)] { return readUserId(readAccessToken); };
}

}  // namespace qv
