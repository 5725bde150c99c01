// REST client of the "/api/v1/desktop/auth/" endpoints, in the form of the generated clients: one
// call per endpoint, no handling of its own. HTTP failures arrive as HttpFailure, answers that
// break the wire rules as FormatError, both unchanged for the caller's guard to map.
#pragma once

#include "core/task.h"
#include "entities/auth/auth_dtos.h"
#include "services/http/http_client.h"
#include "services/observability/console_parse_error_logger.h"

#include <QString>

#include <memory>
#include <optional>

namespace qv {

class AuthApiService {
 public:
  // The "authentication" client in the application; the Twitch sign-in builds a second one over
  // the main client. Unreadable answers are recorded through the shared parse-error logger.
  AuthApiService(std::shared_ptr<HttpClient> client, std::shared_ptr<const ConsoleParseErrorLogger> parseErrors);

  Task<AuthResponseDto> login(LoginRequestDto body);
  Task<AuthResponseDto> verifyTwoFactor(TwoFactorRequestDto body);
  Task<AuthResponseDto> resendTwoFactor(ResendTwoFactorRequestDto body);
  Task<MessageResponseDto> register_(RegisterRequestDto body);
  Task<MessageResponseDto> recoverPassword(AccountAccessRequestDto body);
  Task<RefreshResponseDto> refresh(RefreshRequestDto body);
  Task<AuthResponseDto> relogin(ReloginRequestDto body);
  Task<AuthResponseDto> twitchRelogin(TrustedDeviceRequestDto body);
  Task<TwitchClaimResponseDto> twitchEmail(QString claimToken, QString email);
  // The answer's body is not read.
  Task<void> logout(LogoutRequestDto body);

  // `authorization` is the whole header value ("Bearer " and the token); none sends no header.
  Task<MessageResponseDto> changeEmail(std::optional<QString> authorization, AccountAccessRequestDto body);
  Task<SessionProfileDto> sessionMe(std::optional<QString> authorization);
  // The answer's body is not read.
  Task<void> revokeTrustedDevice(std::optional<QString> authorization, TrustedDeviceRequestDto body);
  Task<TwitchStartResponseDto> twitchStart(bool acceptedTerms, bool acceptedEmailContact,
                                           std::optional<QString> authorization = std::nullopt);
  Task<TwitchClaimResponseDto> twitchClaim(QString claimToken, std::optional<QString> authorization = std::nullopt);

 private:
  // One call whose answer is read as `Answer` (defined with the calls).
  template <typename Answer>
  Task<Answer> answer(HttpRequest request) const;

  std::shared_ptr<HttpClient> m_client;
  std::shared_ptr<const ConsoleParseErrorLogger> m_parseErrors;
};

}  // namespace qv
