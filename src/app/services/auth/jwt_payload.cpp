// Token claims and the local expiry check.
#include "services/auth/jwt_payload.h"

#include <QByteArray>

#include <cmath>

namespace qv {
namespace {

// A token is renewed this long before it runs out, so a call made now still arrives with a
// valid one.
constexpr std::int64_t kExpiryMarginSeconds = 30;

}  // namespace

std::optional<Json> jwtPayload(const QString& token) {
  const QStringList parts = token.split(QLatin1Char('.'));
  if (parts.size() != 3) return std::nullopt;
  QByteArray encoded = parts[1].toLatin1();
  if (parts[1].size() != encoded.size()) return std::nullopt;
  while (encoded.size() % 4 != 0) encoded.append('=');
  const auto decoded = QByteArray::fromBase64Encoding(
      encoded, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return std::nullopt;
  try {
    // The JSON reader also refuses text that is not UTF-8.
    Json payload = parseJson(*decoded);
    if (!payload.is_object()) return std::nullopt;
    return payload;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

namespace {

// Whether the readable numeric "exp" of `payload` lies more than `margin` after `now`; none
// without one.
std::optional<bool> jwtPayloadExpiresAfter(const Json& payload, Instant now, std::int64_t margin) {
  const auto exp = payload.find("exp");
  if (exp == payload.end() || !exp->is_number()) return std::nullopt;
  const std::int64_t limit = std::chrono::floor<std::chrono::seconds>(now.time_since_epoch()).count() + margin;
  // Whole numbers compare exactly, whatever their size; fractions are cut to whole seconds.
  if (exp->is_number_unsigned()) return limit < 0 || exp->get<std::uint64_t>() > static_cast<std::uint64_t>(limit);
  if (exp->is_number_integer()) return exp->get<std::int64_t>() > limit;
  return std::trunc(exp->get<double>()) > static_cast<double>(limit);
}

}  // namespace

bool isUsableAccessToken(const QString& token, Instant now) {
  const std::optional<Json> payload = jwtPayload(token);
  if (!payload) return false;
  return jwtPayloadExpiresAfter(*payload, now, kExpiryMarginSeconds).value_or(false);
}

bool expiresWithin(const QString& token, Instant now, std::chrono::seconds margin) {
  const std::optional<Json> payload = jwtPayload(token);
  if (!payload) return false;
  const std::optional<bool> after = jwtPayloadExpiresAfter(*payload, now, margin.count());
  return after && !*after;
}

}  // namespace qv
