// The client's three steps of a Twitch sign-in: start an attempt and open Twitch's authorisation
// page in the browser, claim the attempt until the backend has a session, and supply an e-mail
// when Twitch gave none. The polling itself belongs to the session state holder.
#pragma once

#include "core/result.h"
#include "core/task.h"
#include "entities/auth/auth_dtos.h"
#include "entities/auth/twitch_attempt.h"
#include "entities/auth/twitch_claim.h"
#include "services/auth/auth_api_service.h"
#include "services/auth/authentication_service.h"
#include "services/external/external_link_service.h"

#include <QUrl>

#include <memory>

namespace qv {

class TwitchAuthService {
 public:
  // `mainApi` is the REST client over the main HTTP client that the registration builds; none of
  // the three steps uses it.
  TwitchAuthService(std::shared_ptr<AuthApiService> api, std::shared_ptr<AuthApiService> mainApi,
                    std::shared_ptr<AuthenticationService> authentication, std::shared_ptr<ExternalLinkService> links);
  virtual ~TwitchAuthService() = default;

  // Opens the authorisation page; an answer whose page is not https on Twitch's authorisation
  // host, or that has no claim token, opens nothing and fails.
  virtual Task<Result<TwitchAttempt>> start();
  // A claim that carries a session hands it to the authentication service, which signs the user in
  // only while `ticket`, the ticket of the sign-in operation that polls, is still current.
  virtual Task<Result<TwitchClaim>> claim(TwitchAttempt attempt, SessionTicket ticket);
  virtual Task<Result<void>> provideEmail(TwitchAttempt attempt, QString email);

  // The page to open for a start answer; raises FormatError "Invalid Twitch authorization
  // response." when it may not be opened.
  static QUrl authorizationUrl(const TwitchStartResponseDto& answer);

 private:
  Task<Result<TwitchAttempt>> startBody();
  Task<Result<TwitchClaim>> claimBody(TwitchAttempt attempt, SessionTicket ticket);

  std::shared_ptr<AuthApiService> m_api;
  std::shared_ptr<AuthApiService> m_mainApi;
  std::shared_ptr<AuthenticationService> m_authentication;
  std::shared_ptr<ExternalLinkService> m_links;
};

}  // namespace qv
