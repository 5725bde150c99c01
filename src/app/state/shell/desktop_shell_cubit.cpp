// Restoring, changing and saving the shell state, and opening web pages for the shell.
#include "state/shell/desktop_shell_cubit.h"

#include "config/link_hosts.h"
#include "entities/auth/normalized_email.h"

#include <QPointer>
#include <QRegularExpression>

namespace qv {
namespace {

// Without a stored route the state keeps its default one. The stored width is clamped again, so a
// value outside the present limits cannot reach the window.
DesktopShellState restoredState(const DesktopPreferencesService& preferences, const QString& scope) {
  DesktopShellState state;
  if (const auto stored = preferences.readLastWorkspaceRoute(scope)) {
    // An unparsable route falls back to home and is overwritten at the next navigation.
    if (const auto route = DesktopRouteBo::tryParse(*stored)) state.route = *route;
  }
  state.sidebarWidth = clampSidebarWidth(preferences.readSidebarWidth());
  state.sidebarHidden = preferences.readSidebarHidden();
  state.sidebarCollapsed = preferences.readSidebarCollapsed();
  return state;
}

// Holds the service for as long as the save runs, which may outlive the state holder.
Task<void> saveRoute(std::shared_ptr<DesktopPreferencesService> preferences, QString scope, QString location) {
  co_await preferences->saveLastWorkspaceRoute(scope, location);
}

// Country "es" and id "123" give the path "/es/app/id123". Nothing is checked here; the caller
// must pass a numeric id and a two-letter country.
QUrl appStorePage(const QString& storeAppId, const QString& country) {
  QUrl url;
  url.setScheme(QStringLiteral("https"));
  url.setHost(QString::fromLatin1(kAppStoreWebHost));
  url.setPath(QLatin1Char('/') + country + QStringLiteral("/app/id") + storeAppId);
  return url;
}

}  // namespace

// `preferences` must not be null: it is dereferenced for the base state, before the members take
// it over. The scope is worked out twice because `m_scope` does not exist yet at that point.
DesktopShellCubit::DesktopShellCubit(std::shared_ptr<DesktopPreferencesService> preferences,
                                     std::shared_ptr<ExternalLinkService> links,
                                     std::shared_ptr<ObservabilityService> observability, const QString& ownerUserId,
                                     QObject* parent)
    : Cubit(restoredState(*preferences, normalizedEmail(ownerUserId)), parent),
      m_preferences(std::move(preferences)),
      m_links(std::move(links)),
      m_observability(std::move(observability)),
      m_scope(normalizedEmail(ownerUserId)) {}

void DesktopShellCubit::emitAlways(DesktopShellState next) {
  if (isClosed()) return;
  // For an equal state the change signal is raised directly and the state left untouched, so views
  // read their values again.
  if (next == state()) {
    Q_EMIT changed();
    return;
  }
  emit(std::move(next));
}

void DesktopShellCubit::navigateTo(const DesktopRouteBo& route) {
  if (isClosed()) return;
  const QString location = route.location();
  // Compares locations, not route objects, because the location is what gets saved: two routes
  // with the same location count as one place.
  if (location == state().route.location()) return;
  emit(state().copyWith({.route = route}));
  // Detached, so navigation never waits for storage.
  detach(saveRoute(m_preferences, m_scope, location));
}

Task<void> DesktopShellCubit::setSidebarWidth(double width) {
  if (isClosed()) co_return;
  const double clamped = clampSidebarWidth(width);
  emitAlways(state().copyWith({.sidebarWidth = clamped}));
  // The local copy keeps the service alive if the holder is deleted during the save. Nothing after
  // the wait touches a member, so no guarded pointer is needed.
  const auto preferences = m_preferences;
  co_await preferences->saveSidebarWidth(clamped);
}

Task<void> DesktopShellCubit::toggleSidebar() {
  if (isClosed()) co_return;
  // Read from the state, which changes before the save starts, so two quick calls bring the
  // sidebar back to where it was even if the first save is still running.
  const bool hidden = !state().sidebarHidden;
  emit(state().copyWith({.sidebarHidden = hidden}));
  const auto preferences = m_preferences;
  co_await preferences->saveSidebarHidden(hidden);
}

// Only the action is removed; `actionSequence` keeps its value, so the count never goes back.
void DesktopShellCubit::clearPendingAction() { emitAlways(state().copyWith({.clearAction = true})); }

Task<void> DesktopShellCubit::openExternal(DesktopActionBo action, QUrl destination) {
  if (isClosed() || state().externalLinkStatus == ExternalLinkStatus::loading) co_return;
  // The loading status is also the lock that turns away a second call. `pendingAction` is not set
  // yet, because it is announced only once the page has opened.
  emit(state().copyWith({.externalLinkStatus = ExternalLinkStatus::loading,
                         .externalAction = action,
                         .externalDestination = destination,
                         .clearError = true}));

  QPointer<DesktopShellCubit> self(this);
  // Both services are used after the wait, possibly when the holder is gone, so they are copied
  // out of the members first.
  const auto links = m_links;
  const auto observability = m_observability;
  const Result<void> result = co_await links->open(destination);

  if (result.isSuccess()) {
    // The page did open, so it counts even if the workspace went meanwhile.
    if (action == DesktopActionBo::documentation)
      observability->recordProductEvent(AppProductEvent::publicGuideOpened, Json{{"source", "documentation"}});
    else if (action == DesktopActionBo::support)
      observability->recordProductEvent(AppProductEvent::publicGuideOpened, Json{{"source", "help"}});
  }
  if (!self || self->isClosed()) co_return;
  // Read after the wait and raised on success and failure alike, so opening the same page twice,
  // say 4 then 5, can be told apart as two outcomes.
  const int sequence = state().actionSequence + 1;
  if (result.isSuccess()) {
    emit(state().copyWith({.pendingAction = action,
                           .externalLinkStatus = ExternalLinkStatus::loaded,
                           .actionSequence = sequence,
                           .clearError = true}));
  } else {
    // A failure leaves `pendingAction` as it was, while the action and destination set at the
    // start stay to tell what failed.
    emit(state().copyWith(
        {.externalLinkStatus = ExternalLinkStatus::error, .actionSequence = sequence, .error = result.error()}));
  }
}

Task<void> DesktopShellCubit::openAppStore(std::optional<QString> storeAppId, std::optional<QString> country) {
  // ASCII only, and the whole text: no other script's digits, no trailing line break.
  static const QRegularExpression digits(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]+")));
  static const QRegularExpression twoLetters(QRegularExpression::anchoredPattern(QStringLiteral("[a-zA-Z]{2}")));
  // A missing id, an empty one or one such as "12a" ends here, before any state changes.
  if (!storeAppId || !digits.match(*storeAppId).hasMatch()) co_return;
  // "ES" becomes "es", while "esp" or no country falls back to "us".
  const QString code = country && twoLetters.match(*country).hasMatch() ? country->toLower() : QStringLiteral("us");
  co_await openExternal(DesktopActionBo::openStore, appStorePage(*storeAppId, code));
}

}  // namespace qv
