// The Twitch start, claim and e-mail steps over the authentication REST client.
#include "services/auth/twitch_auth_service.h"

#include "config/link_hosts.h"
#include "core/format_error.h"
#include "core/guarded.h"

namespace qv {
namespace {

DiagnosticContext twitchContext(DiagnosticAction action, DiagnosticVariable variable) {
  DiagnosticContext context{.area = DiagnosticArea::twitch, .action = action};
  context.variables.append(variable);
  return context;
}

// Start and claim both report this one variable, so their contexts differ only in the action.
const DiagnosticVariable kNoLink{DiagnosticVariableName::link, false};

// Waits for the claim answer and drops it, which turns the typed task into the `Task<void>` that
// provideEmail() guards. An exception from the call still passes through.
Task<void> answered(Task<TwitchClaimResponseDto> call) { co_await std::move(call); }

}  // namespace

TwitchAuthService::TwitchAuthService(std::shared_ptr<AuthApiService> api, std::shared_ptr<AuthApiService> mainApi,
                                     std::shared_ptr<AuthenticationService> authentication,
                                     std::shared_ptr<ExternalLinkService> links)
    : m_api(std::move(api)),
      m_mainApi(std::move(mainApi)),
      m_authentication(std::move(authentication)),
      m_links(std::move(links)) {}

QUrl TwitchAuthService::authorizationUrl(const TwitchStartResponseDto& answer) {
  const QUrl url(answer.authorizationUrl);
  // Only Twitch's own page over TLS: whatever else the backend (or someone in between) names is
  // never handed to the browser.
  const bool allowed = url.isValid() && url.scheme() == QLatin1String("https") &&
                       url.host().compare(QLatin1String(kTwitchAuthorizationHost), Qt::CaseInsensitive) == 0;
  // The host must match as a whole, so a subdomain of it is refused as well. An empty claim token
  // is refused here too, because claim() would have nothing to send once the browser was open.
  if (!allowed || answer.claimToken.isEmpty()) throw FormatError(QStringLiteral("Invalid Twitch authorization response."));
  return url;
}

Task<Result<TwitchAttempt>> TwitchAuthService::start() {
  return guarded(twitchContext(DiagnosticAction::start, kNoLink), [this] { return startBody(); });
}

// Uses members after each wait, so the service must outlive the returned task.
Task<Result<TwitchAttempt>> TwitchAuthService::startBody() {
  auto call = m_api->twitchStart(true, true);
  const TwitchStartResponseDto answer = co_await std::move(call);
  // Checked before the link service sees the URL: a bad answer throws here and no page opens.
  const QUrl url = authorizationUrl(answer);
  auto opening = m_links->open(url);
  const Result<void> opened = co_await std::move(opening);
  // A page that did not open ends the attempt with the link service's own error, and the claim
  // token is not handed out.
  if (opened.isFailure()) co_return Failure{opened.error()};
  TwitchAttempt attempt;
  attempt.claimToken = answer.claimToken;
  co_return Success{attempt};
}

Task<Result<TwitchClaim>> TwitchAuthService::claim(TwitchAttempt attempt, SessionTicket ticket) {
  return guarded(twitchContext(DiagnosticAction::claim, kNoLink),
                 [this, attempt, ticket] { return claimBody(attempt, ticket); });
}

Task<Result<TwitchClaim>> TwitchAuthService::claimBody(TwitchAttempt attempt, SessionTicket ticket) {
  auto call = m_api->twitchClaim(attempt.claimToken);
  const TwitchClaimResponseDto answer = co_await std::move(call);
  TwitchClaim outcome;
  outcome.status = answer.status;
  // Without a session the status alone is the answer, and still a success, so the caller can read
  // it and claim again.
  if (!answer.session) co_return Success{outcome};
  // The ticket is passed on unexamined; the authentication service decides whether it is still
  // current.
  auto accepting = m_authentication->acceptExternalSession(ticket, *answer.session);
  const Result<AuthSessionBo> accepted = co_await std::move(accepting);
  // A session that was not accepted makes the whole claim a failure, and the status already copied
  // into the outcome is dropped.
  if (accepted.isFailure()) co_return Failure{accepted.error()};
  outcome.session = accepted.value();
  co_return Success{outcome};
}

Task<Result<void>> TwitchAuthService::provideEmail(TwitchAttempt attempt, QString email) {
  // Diagnostics learn only whether an e-mail was given, not the address.
  const DiagnosticVariable emailPresent{DiagnosticVariableName::usernamePresent, !email.isEmpty()};
  // The answer must be a readable claim answer, but what it says is learnt by the next claim.
  return guarded(twitchContext(DiagnosticAction::provideEmail, emailPresent),
                 [api = m_api, attempt, email] { return answered(api->twitchEmail(attempt.claimToken, email)); });
}

}  // namespace qv
