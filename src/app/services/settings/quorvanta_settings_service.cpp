// Loading, validating, saving and resetting the workspace preferences on both sides.
#include "services/settings/quorvanta_settings_service.h"

#include "core/app_error_mapper.h"
#include "core/format_error.h"
#include "core/guarded.h"

#include <QRegularExpression>

#include <exception>
#include <vector>

namespace qv {
namespace {

// Joins user preferences that live in two places: locale, theme and page size on the backend, the
// other fields in the desktop store. Loading lays the backend's answer over the local values.
// Saving validates first, then patches the backend, then starts the local writes and waits for
// them all; a reset is a save of the defaults. The asynchronous operations run inside guarded with
// a settings context built here, while local reads the store directly.
DiagnosticContext settingsContext(DiagnosticAction action,
                                  DiagnosticCondition condition = DiagnosticCondition::operationFailed) {
  return {.area = DiagnosticArea::settings, .action = action, .condition = condition};
}

// The store answered false for a write: nothing was thrown, but the value is not kept.
Failure writeRejected(DiagnosticAction action) {
  // There is no exception to map here, so the error is the generic one; the condition is what sets
  // a refused write apart from the default operationFailed.
  return diagnosticFailure(AppError::genericFailure(),
                           settingsContext(action, DiagnosticCondition::storageWriteRejected));
}

// Starts from the defaults because the store has no locale, theme or page size for this purpose;
// those three keep their default values until merge replaces them.
UserPreferencesBo localOf(const DesktopPreferencesService& stored, const QString& owner) {
  return UserPreferencesBo::defaults().copyWith({
      .defaultStorefront = stored.readDefaultStorefront(owner),
      .startupBehavior = startupBehaviorFromStored(stored.readStartupBehavior(owner)),
      .updateChannel = updateChannelFromStored(stored.readUpdateChannel(owner)),
      .automaticUpdateChecks = stored.readAutomaticUpdateChecks(owner),
      .telemetryEnabled = stored.readTelemetryEnabled(owner),
  });
}

// The five local values and the telemetry consent, all started at once. A plain function:
// the list cannot be built inside a coroutine.
std::vector<Task<bool>> startLocalWrites(DesktopPreferencesService& stored, const QString& owner,
                                         const UserPreferencesBo& preferences) {
  std::vector<Task<bool>> writes;
  writes.push_back(stored.saveDefaultStorefront(owner, preferences.defaultStorefront));
  // Enums are stored by name, the form that localOf turns back through the matching FromStored
  // function.
  writes.push_back(stored.saveStartupBehavior(owner, startupBehaviorName(preferences.startupBehavior)));
  writes.push_back(stored.saveUpdateChannel(owner, updateChannelName(preferences.updateChannel)));
  writes.push_back(stored.saveAutomaticUpdateChecks(owner, preferences.automaticUpdateChecks));
  writes.push_back(stored.saveTelemetryEnabled(owner, preferences.telemetryEnabled));
  // The same flag is written twice: the line above keeps it for this owner, this one sets the
  // consent shared by the whole installation, which takes no owner.
  writes.push_back(stored.saveTelemetryConsent(preferences.telemetryEnabled));
  return writes;
}

// Awaits every write, also after one has failed, so none is left running unobserved; answers
// whether all were accepted, or raises the first failure once all have ended.
Task<bool> allAccepted(std::vector<Task<bool>> writes) {
  // Starts as true, so an empty list counts as accepted.
  bool accepted = true;
  std::exception_ptr firstFailure;
  for (Task<bool>& write : writes) {
    try {
      // The answer is awaited into its own variable first. Written as accepted && co_await, a
      // false from one write would skip the await of all later ones.
      const bool stored = co_await std::move(write);
      accepted = accepted && stored;
    } catch (...) {
      // Later failures are dropped. If three writes answer true, throw and answer false, all three
      // are awaited and the exception of the second is raised.
      if (!firstFailure) firstFailure = std::current_exception();
    }
  }
  // An exception outranks a refusal: the caller gets false only when no write threw.
  if (firstFailure) std::rethrow_exception(firstFailure);
  co_return accepted;
}

}  // namespace

QuorvantaSettingsService::QuorvantaSettingsService(std::shared_ptr<SettingsApiService> api,
                                                   std::shared_ptr<DesktopPreferencesService> preferences)
    : m_api(std::move(api)), m_preferences(std::move(preferences)) {}

// Serves both directions: load passes the stored local values as base, save passes the preferences
// it has just written, so the store need not be read again.
UserPreferencesBo QuorvantaSettingsService::merge(const UserPreferencesDto& response, const UserPreferencesBo& base) {
  return base.copyWith({.locale = response.locale,
                        .theme = response.theme == QLatin1String("light") ? QvThemePreference::light
                                                                          : QvThemePreference::system,
                        .pageSize = response.pageSize});
}

void QuorvantaSettingsService::validate(const UserPreferencesBo& preferences) {
  // Built once and reused. The anchored pattern has to cover the whole text: "us" passes, while
  // "US", "us1" and "abcde" do not.
  static const QRegularExpression storefront(QRegularExpression::anchoredPattern(QStringLiteral("[a-z]{2,4}")));
  const bool valid = (preferences.locale == QLatin1String("es") || preferences.locale == QLatin1String("en")) &&
                     QList<int>{10, 25, 50, 100, 200}.contains(preferences.pageSize) &&
                     storefront.match(preferences.defaultStorefront).hasMatch();
  // One message covers all three checks, so it does not tell which value was wrong.
  if (!valid) throw FormatError(QStringLiteral("Invalid preference value."));
}

Json QuorvantaSettingsService::patchBody(const UserPreferencesBo& preferences) {
  return JsonOut()
      .put("locale", preferences.locale)
      .put("theme", qvThemePreferenceName(preferences.theme))
      .put("page_size", preferences.pageSize)
      .json();
}

// Synchronous and without a backend call, so locale, theme and page size are the defaults here,
// not the user's own.
UserPreferencesBo QuorvantaSettingsService::local(const QString& owner) const { return localOf(*m_preferences, owner); }

// The bodies hold their own references to the services, so no call depends on this object.
Task<Result<UserPreferencesBo>> QuorvantaSettingsService::load(QString owner) {
  return guarded(settingsContext(DiagnosticAction::load),
                 [api = m_api, stored = m_preferences, owner]() -> Task<UserPreferencesBo> {
                   // There is no fallback to the local values: if this request fails, the whole
                   // load fails.
                   const UserPreferencesDto response = co_await api->preferences();
                   // The store is read after the await, so local changes made while the request
                   // was pending are included.
                   co_return merge(response, localOf(*stored, owner));
                 });
}

Task<Result<UserPreferencesBo>> QuorvantaSettingsService::save(QString owner, UserPreferencesBo preferences) {
  // The body answers a Result itself, so a refused write can end as a Failure without an
  // exception.
  return guarded(settingsContext(DiagnosticAction::save),
                 [api = m_api, stored = m_preferences, owner, preferences]() -> Task<Result<UserPreferencesBo>> {
                   // Runs inside the guard, so the FormatError becomes a Failure, and before
                   // either side has been touched.
                   validate(preferences);
                   Json body = patchBody(preferences);
                   const UserPreferencesDto response = co_await api->updatePreferences(std::move(body));
                   // Only once the backend has answered: a refused PATCH leaves the local half alone.
                   std::vector<Task<bool>> writes = startLocalWrites(*stored, owner, preferences);
                   const bool accepted = co_await allAccepted(std::move(writes));
                   if (!accepted) co_return writeRejected(DiagnosticAction::save);
                   co_return Success{merge(response, preferences)};
                 });
}

Task<Result<UserPreferencesBo>> QuorvantaSettingsService::reset(QString owner) {
  // Takes the full save path, so the defaults also replace the stored telemetry choice and the
  // installation's consent.
  return save(std::move(owner), UserPreferencesBo::defaults());
}

Task<Result<void>> QuorvantaSettingsService::applyTelemetryConsent(QString owner) {
  return guarded(settingsContext(DiagnosticAction::applyTelemetryConsent),
                 [stored = m_preferences, owner]() -> Task<Result<void>> {
                   // Copies the owner's stored choice into the shared consent, which may still
                   // hold another user's. The read is synchronous and finishes before the write
                   // starts.
                   const bool accepted = co_await stored->saveTelemetryConsent(stored->readTelemetryEnabled(owner));
                   if (!accepted) co_return writeRejected(DiagnosticAction::applyTelemetryConsent);
                   co_return Success{};
                 });
}

}  // namespace qv
