// The rules that decide what a sign-in answer means.
#include "entities/auth/auth_response_dto_mapper.h"

#include "core/format_error.h"

namespace qv {
namespace {

// The backend's usual challenge window, assumed when an answer does not give one.
constexpr std::chrono::seconds kDefaultChallengeLifetime{600};

}  // namespace

AuthResultBo AuthResponseDtoMapper::toBo(const AuthResponseDto& response) {
  if (response.requiresTwoFactor) {
    if (!response.challengeToken || response.challengeToken->isEmpty())
      throw FormatError(QStringLiteral("Missing two-factor challenge token."));
    const auto lifetime = response.expiresIn ? std::chrono::seconds(*response.expiresIn) : kDefaultChallengeLifetime;
    return AuthResultBo(AuthChallengeBo{*response.challengeToken, lifetime});
  }
  // Empty texts are accepted (a device that is not trusted gets ""), missing ones are not.
  if (!response.access || !response.refresh || !response.email || !response.trustedDeviceToken)
    throw FormatError(QStringLiteral("Incomplete authenticated session."));
  return AuthResultBo(AuthSessionBo{
      .accessToken = *response.access,
      .refreshToken = *response.refresh,
      .email = *response.email,
      .trustedDeviceToken = *response.trustedDeviceToken,
      .profile = SessionProfileBo::empty(),
      .offline = false,
  });
}

}  // namespace qv
