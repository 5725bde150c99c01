#include "services/reporting/access_token_user_id.h"

#include "services/auth/jwt_payload.h"

namespace qv {
namespace {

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
  // The standard base64 alphabet is accepted too, as some issuers produce it.
  const std::optional<Json> claims =
      jwtPayload(QString(token).replace(QLatin1Char('+'), QLatin1Char('-')).replace(QLatin1Char('/'), QLatin1Char('_')));
  if (!claims) return std::nullopt;
  const auto userId = claims->find("user_id");
  if (userId == claims->end()) return std::nullopt;
  if (userId->is_number_integer()) return QString::fromStdString(userId->dump());
  if (userId->is_string()) return QString::fromStdString(userId->get<std::string>());
  return std::nullopt;
}

OwnerProvider userIdCallback(AccessTokenReader readAccessToken) {
  // The coroutine gets its own copy of the reader, so it never depends on the lambda object.
  return [readAccessToken = std::move(readAccessToken)] { return readUserId(readAccessToken); };
}

}  // namespace qv
