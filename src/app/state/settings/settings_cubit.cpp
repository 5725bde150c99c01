// Loading, saving and resetting the workspace preferences, and reading the store catalogue.
#include "state/settings/settings_cubit.h"

#include <QPointer>

#include <algorithm>
#include <exception>

namespace qv {
namespace {

// Runs inside the base class initialiser, before the members exist, so it takes a raw pointer to
// the service. With a null service the state keeps its default preferences; either way the status
// stays initial, because local values are not yet a finished load.
SettingsState settingsCubitInitialState(const SettingsService* settings, const QString& owner) {
  SettingsState state;
  if (settings) state.preferences = SettingsCubit::supported(settings->local(owner));
  return state;
}

SettingsState defaultsState() {
  SettingsState state;
  state.status = SettingsStatus::loaded;
  return state;
}

}  // namespace

// The base is initialised first, so `settings.get()` and `owner` are read before the member
// initialisers move them away.
SettingsCubit::SettingsCubit(std::shared_ptr<SettingsService> settings, std::shared_ptr<ProductCatalogService> catalog,
                             QString owner, QObject* parent)
    : Cubit(settingsCubitInitialState(settings.get(), owner), parent),
      m_settings(std::move(settings)),
      m_catalog(std::move(catalog)),
      m_owner(std::move(owner)) {}

// The private tag type picks this overload. Both service pointers stay null, and that null is what
// the other methods test to know there is nothing to call.
SettingsCubit::SettingsCubit(NoServices, QObject* parent)
    : Cubit(defaultsState(), parent), m_owner(QStringLiteral("anonymous")) {}

// Plain `new` is needed because the constructor is private and `std::make_unique` could not reach
// it.
std::unique_ptr<SettingsCubit> SettingsCubit::defaults(QObject* parent) {
  return std::unique_ptr<SettingsCubit>(new SettingsCubit(NoServices{}, parent));
}

// Sets from the service pass through here before they are shown, and `update` also passes its
// input through, so the form saved is the form on screen.
UserPreferencesBo SettingsCubit::supported(UserPreferencesBo preferences) {
  return preferences.copyWith({.locale = QStringLiteral("es"), .theme = QvThemePreference::system});
}

// An operation already waiting holds its own copy of the service pointer, so releasing the members
// here does not pull the service from under it; when it resumes, its `isClosed()` check drops the
// answer.
void SettingsCubit::close() {
  m_settings.reset();
  m_catalog.reset();
  Cubit::close();
}

bool SettingsCubit::busy() const {
  return state().status == SettingsStatus::loading || state().status == SettingsStatus::saving;
}

void SettingsCubit::apply(const Result<UserPreferencesBo>& result, std::optional<QString> notice) {
  if (result.isFailure()) {
    // Only status and error change, so a failed load or reset leaves the last good preferences in
    // place.
    emit(state().copyWith({.status = SettingsStatus::error, .error = result.error()}));
    return;
  }
  // A load passes no notice, which sets `clearMessage` and removes an older one such as
  // "Preferencias guardadas."; a reset passes its own text and keeps the flag false.
  emit(state().copyWith({.preferences = supported(result.value()),
                         .status = SettingsStatus::loaded,
                         .message = notice,
                         .clearError = true,
                         .clearMessage = !notice}));
}

Task<void> SettingsCubit::activate(QString owner) {
  if (!m_settings || isClosed()) co_return;
  // Set before the first wait, because the check after the consent call compares against it to see
  // whether another activation has taken over.
  m_owner = owner;
  emit(state().copyWith({.preferences = supported(m_settings->local(owner)),
                         .status = SettingsStatus::initial,
                         .clearError = true,
                         .clearMessage = true}));

  // The holder may be deleted while this coroutine waits. The guarded pointer then turns null, and
  // it must be tested before any member is touched again.
  QPointer<SettingsCubit> self(this);
  const auto settings = m_settings;
  const Result<void> consent = co_await settings->applyTelemetryConsent(owner);
  // Nothing on screen can show it, and the earlier consent stays in force: report it.
  if (consent.isFailure()) reportDetachedException(std::make_exception_ptr(consent.error()));
  // A later activation loads its own owner.
  if (!self || self->isClosed() || self->m_owner != owner) co_return;
  // Awaited rather than detached, so the activation ends only once the load has shown its result.
  co_await load();
}

Task<void> SettingsCubit::load() {
  if (!m_settings || isClosed()) co_return;
  // Taken before the wait: if a second load starts meanwhile, this ticket is no longer current and
  // the first answer is dropped, whichever arrives first.
  const Generation::Ticket ticket = m_loads.next();
  emit(state().copyWith({.status = SettingsStatus::loading, .clearError = true}));

  QPointer<SettingsCubit> self(this);
  const auto settings = m_settings;
  const Result<UserPreferencesBo> result = co_await settings->load(m_owner);
  if (!self || self->isClosed() || !self->m_loads.isCurrent(ticket)) co_return;
  apply(result, std::nullopt);
}

Task<void> SettingsCubit::update(UserPreferencesBo preferences) {
  if (isClosed() || busy()) co_return;
  const UserPreferencesBo next = supported(std::move(preferences));
  // An unchanged storefront passes even when the catalogue has not been read. With "es" current
  // and an empty list, a set with "es" is accepted and one with "fr" is refused.
  const bool storefrontOffered =
      next.defaultStorefront == state().preferences.defaultStorefront ||
      std::any_of(state().storefronts.cbegin(), state().storefronts.cend(),
                  [&next](const CatalogStorefrontBo& storefront) { return storefront.code == next.defaultStorefront; });
  // The refusal comes before the ticket is taken and before anything is shown, so the preferences
  // on screen stay as they were and nothing is sent.
  if (!storefrontOffered) {
    emit(state().copyWith({.status = SettingsStatus::error,
                           .error = AppError::validation(QStringLiteral("Selecciona un mercado disponible."))}));
    co_return;
  }
  if (!m_settings) {
    emit(state().copyWith({.preferences = next, .status = SettingsStatus::loaded, .clearError = true}));
    co_return;
  }

  // Copied before the emit below overwrites it; this is what a failed save puts back.
  const UserPreferencesBo previous = state().preferences;
  const Generation::Ticket ticket = m_loads.next();
  // The page shows the new values at once.
  emit(state().copyWith(
      {.preferences = next, .status = SettingsStatus::saving, .clearError = true, .clearMessage = true}));

  QPointer<SettingsCubit> self(this);
  const auto settings = m_settings;
  const Result<UserPreferencesBo> result = co_await settings->save(m_owner, next);
  // A `load` may overtake the save. Then neither the saved set nor the rollback is shown, and the
  // load decides what the page holds.
  if (!self || self->isClosed() || !self->m_loads.isCurrent(ticket)) co_return;
  // Shows the set the service answered with, not the one sent, so any adjustment made there
  // reaches the page.
  if (result.isSuccess()) {
    emit(state().copyWith({.preferences = supported(result.value()),
                           .status = SettingsStatus::loaded,
                           .message = QStringLiteral("Preferencias guardadas."),
                           .clearError = true}));
  } else {
    emit(state().copyWith({.preferences = previous, .status = SettingsStatus::error, .error = result.error()}));
  }
}

Task<void> SettingsCubit::reset() {
  if (!m_settings || isClosed() || busy()) co_return;
  const Generation::Ticket ticket = m_loads.next();
  // Unlike `update`, the old preferences stay visible while waiting, since the defaults come with
  // the answer; a failure therefore needs no rollback.
  emit(state().copyWith({.status = SettingsStatus::saving, .clearError = true, .clearMessage = true}));

  QPointer<SettingsCubit> self(this);
  const auto settings = m_settings;
  const Result<UserPreferencesBo> result = co_await settings->reset(m_owner);
  if (!self || self->isClosed() || !self->m_loads.isCurrent(ticket)) co_return;
  apply(result, QStringLiteral("Preferencias restablecidas."));
}

Task<void> SettingsCubit::loadStorefronts() {
  // The catalogue has its own status, so it can load while preferences are being saved. That
  // status also acts as the lock, which is why no ticket is needed here.
  if (!m_catalog || isClosed() || state().storefrontsStatus == SettingsStatus::loading) co_return;
  // The list already shown stays until the whole catalogue has arrived.
  emit(state().copyWith({.storefrontsStatus = SettingsStatus::loading, .clearStorefrontsError = true}));

  QPointer<SettingsCubit> self(this);
  const auto catalog = m_catalog;
  QList<CatalogStorefrontBo> gathered;
  std::optional<int> previousPage;
  int page = 1;
  while (true) {
    const Result<PageBo<CatalogStorefrontBo>> result = co_await catalog->storefronts(page);
    if (!self || self->isClosed()) co_return;
    if (result.isFailure()) {
      // The pages gathered so far are discarded, and the list shown before stays.
      emit(state().copyWith({.storefrontsStatus = SettingsStatus::error, .storefrontsError = result.error()}));
      co_return;
    }
    const PageBo<CatalogStorefrontBo>& answered = result.value();
    // A server that answers a page again (or an earlier one), or pages of no size, would keep
    // this loop going for ever: stop with what has been gathered.
    if (previousPage && answered.page <= *previousPage) break;
    // Appended only after the repeat check: if page 2 is asked for and page 1 comes back again, 1
    // <= 1 ends the loop without duplicating its items.
    gathered.append(answered.items);
    if (answered.pageSize <= 0 || !answered.hasNextPage()) break;
    previousPage = answered.page;
    // Counts from the page answered, not the page asked for: an answer numbered 3 leads to a
    // request for 4.
    page = answered.page + 1;
  }
  emit(state().copyWith({.storefronts = gathered, .storefrontsStatus = SettingsStatus::loaded}));
}

}  // namespace qv
