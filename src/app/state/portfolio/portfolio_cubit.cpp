// Loading and refreshing the portfolio overview, its retries and connectivity reactions, the
// selection and the open folders.
#include "state/portfolio/portfolio_cubit.h"

#include "entities/auth/normalized_email.h"
#include "services/storage/draft_keeper.h"

#include <algorithm>

namespace qv {
namespace {

// The services are held for as long as these run, which may outlive the state holder.
Task<void> saveLastItem(std::shared_ptr<DesktopPreferencesService> preferences, QString owner, QString uuid) {
  // The arguments are held by value in the coroutine's own frame, so the write can finish after
  // its caller has gone. Its result is dropped, and a failure goes unreported.
  co_await preferences->saveLastPortfolioItem(owner, uuid);
}

// The probe's answer is not used here; the holder hears of the status through its statusChanges
// connection.
Task<void> probeOnce(std::shared_ptr<ConnectivityService> connectivity) { co_await connectivity->probe(); }

bool holdsItem(const PortfolioOverviewBo& overview, const QString& uuid) {
  return std::any_of(overview.items.cbegin(), overview.items.cend(),
                     [&uuid](const PortfolioItemBo& item) { return item.uuid == uuid; });
}

// The server's retry-after when it gave one, else 5 × 2^attempt seconds within 5..60 s.
Duration retryDelay(const AppError& error, int attempt) {
  // The server's wait is taken as given, even outside the 5 to 60 s range below.
  if (error.retryAfter()) return *error.retryAfter();
  // Attempts 0, 1, 2, 3 give 5, 10, 20, 40 s; attempt 4 gives 80, clamped to 60. Capping the shift
  // at 4 keeps a larger attempt number from overflowing.
  const auto seconds = std::chrono::seconds(5LL << std::min(attempt, 4));
  return std::clamp(seconds, std::chrono::seconds(5), std::chrono::seconds(60));
}

// A free function because it runs for the base class initialiser, before the holder's members
// exist.
PortfolioState portfolioCubitInitialState(const DesktopPreferencesService& preferences, const AppSearchHistoryService& history,
                            const QString& owner) {
  return PortfolioState().copyWith(
      {.searchHistory = history.read(owner), .onboardingSeen = preferences.readPortfolioOnboardingSeen()});
}

}  // namespace

// The preferences and the search history are dereferenced for the initial state before they are
// moved into members, so neither may be null; the connectivity service may be. The owner is
// normalised in each place, so the history is read under the same key that m_owner holds.
PortfolioCubit::PortfolioCubit(std::shared_ptr<PortfolioService> service,
                               std::shared_ptr<DesktopPreferencesService> preferences,
                               std::shared_ptr<ConnectivityService> connectivity, const QString& ownerId,
                               std::shared_ptr<AppSearchHistoryService> searchHistory, Clock& clock,
                               Scheduler& scheduler, QObject* parent)
    : Cubit(portfolioCubitInitialState(*preferences, *searchHistory, normalizedEmail(ownerId)), parent),
      m_service(std::move(service)),
      m_preferences(std::move(preferences)),
      m_connectivity(std::move(connectivity)),
      m_searchHistory(std::move(searchHistory)),
      m_owner(normalizedEmail(ownerId)),
      m_texts(std::make_shared<DraftKeeper>(nullptr, m_owner)),
      m_clock(clock),
      m_scheduler(scheduler) {
  if (!m_connectivity) return;
  m_connectivitySubscription =
      connect(m_connectivity.get(), &ConnectivityService::statusChanges, this, &PortfolioCubit::onConnectivityStatus);
  m_probeTimer = m_scheduler.repeating(kPortfolioProbeInterval, [self = QPointer<PortfolioCubit>(this)] {
    if (self) self->probeConnectivity();
  });
  // The timer first fires after a whole interval, so one probe is sent right away.
  probeConnectivity();
}

// Stops the timers, the search and the connectivity signal before the base closes. Requests in
// flight are not cancelled here: their coroutines check isActive() when they resume and then
// leave.
void PortfolioCubit::close() {
  if (isClosed()) return;
  m_retryTimer.cancel();
  stopLandingWatch();
  stopRunningSearch();
  m_probeTimer.cancel();
  disconnect(m_connectivitySubscription);
  Cubit::close();
}

// Shows the cached copy first, then refreshes from the server. It acts only from the initial
// status, so a second call does nothing.
Task<void> PortfolioCubit::load() {
  if (!isActive() || state().loadStatus != PortfolioLoadStatus::initial) co_return;
  emitChanges({.loadStatus = PortfolioLoadStatus::loading});

  QPointer<PortfolioCubit> self(this);
  // Takes the current ticket without moving the generation. Only a refresh started during the
  // cache read makes it outdated, which is how the overtaking is noticed below.
  const Generation::Ticket ticket = m_loadGeneration.current();
  const auto service = m_service;
  const Result<std::optional<CachedPortfolioBo>> cached = co_await service->cachedOverview(m_owner);
  if (!self || !isActive()) co_return;

  const bool overtaken = !m_loadGeneration.isCurrent(ticket);
  if (overtaken) {
    if (m_refreshFlight.isRunning()) {
      auto running = refresh();
      co_await std::move(running);
      if (!self || !isActive()) co_return;
    }
    // What the refresh loaded is newer than any cached copy.
    if (state().loadStatus == PortfolioLoadStatus::loaded) co_return;
  }

  // When overtaken, this point is reached only if the refresh left nothing loaded. The cached copy
  // is then better than an empty screen, but it is marked stale and not refreshing, and no second
  // refresh is started.
  if (cached.isSuccess() && cached.value()) {
    const CachedPortfolioBo& copy = *cached.value();
    PortfolioState::Changes shown{.loadStatus = PortfolioLoadStatus::loaded,
                                  .overview = copy.overview,
                                  .refreshing = !overtaken,
                                  .stale = overtaken || copy.stale};
    shown.selectedItemUuid = chooseSelection(copy.overview);
    emitChanges(shown);
  }
  if (!overtaken) {
    auto refreshing = refresh();
    co_await std::move(refreshing);
  }
}

// Goes through the shared flight, which keeps refreshes from overlapping.
Task<void> PortfolioCubit::refresh() {
  if (!isActive()) co_return;
  QPointer<PortfolioCubit> self(this);
  auto flight = m_refreshFlight.run([self] { return self->runRefresh(); });
  co_await std::move(flight);
}

Task<void> PortfolioCubit::reload() {
  if (!isActive()) co_return;
  // A request already in flight may have been read before the change the caller wants to see. The
  // flag makes runRefresh() go round once more within the same flight.
  if (m_refreshFlight.isRunning()) m_reloadAsked = true;
  auto running = refresh();
  co_await std::move(running);
}

// Repeats the request while a reload was asked for meanwhile, or while a write was missing from
// the answer and no edit is running any more. A failed request ends the loop and leaves the next
// try to the retry timer.
Task<void> PortfolioCubit::runRefresh() {
  QPointer<PortfolioCubit> self(this);
  do {
    // Cleared before the request, so a reload asked for while it runs is still seen by the loop
    // condition.
    m_reloadAsked = false;
    // Sent while no write runs, this request reads every write answered so far.
    if (!editRunning()) m_readAgain = false;
    auto once = refreshOnce();
    const bool shown = co_await std::move(once);
    if (!self || !isActive() || !shown) co_return;
  } while (m_reloadAsked || (m_readAgain && !editRunning()));
}

// One request and its effect on the state; true only when a new overview was shown.
Task<bool> PortfolioCubit::refreshOnce() {
  QPointer<PortfolioCubit> self(this);
  // Tells a load() still reading the cache that it was overtaken. The waiting retry is dropped
  // because this request takes its place.
  m_loadGeneration.next();
  m_retryTimer.cancel();
  const bool wasLoaded = state().loadStatus == PortfolioLoadStatus::loaded;
  emitChanges({.loadStatus = wasLoaded ? PortfolioLoadStatus::loaded : PortfolioLoadStatus::loading,
               .refreshing = wasLoaded,
               .clearError = true});

  const auto service = m_service;
  const Result<PortfolioOverviewBo> result = co_await service->refresh(m_owner);
  if (!self || !isActive()) co_return false;

  if (result.isFailure()) {
    // Writes answered meanwhile are on screen, and the next refresh reads them.
    std::erase_if(m_patches, [](const PendingPatch& kept) { return kept.answered; });
    // An overview already loaded stays on screen, marked stale; only a first load ends in the
    // error status.
    emitChanges({.loadStatus = wasLoaded ? PortfolioLoadStatus::loaded : PortfolioLoadStatus::error,
                 .refreshing = false,
                 .stale = wasLoaded,
                 .error = result.error()});
    scheduleRetry(result.error());
    co_return false;
  }

  // A success starts the retry delays again from the shortest.
  m_retryAttempts = 0;
  const PortfolioOverviewBo overview = patchedRefresh(result.value());
  // While the add-app search is open with nothing selected, an app added from it stays unselected.
  std::optional<QString> selection;
  if (!(state().searchOpen && !state().selectedItemUuid)) selection = chooseSelection(overview);
  // Every refresh opens every folder, also those the user collapsed.
  QSet<QString> expanded = state().expandedFolderUuids;
  for (const auto& folder : overview.folders) expanded.insert(folder.uuid);
  PortfolioState::Changes shown{.loadStatus = PortfolioLoadStatus::loaded,
                                .overview = overview,
                                .refreshing = false,
                                .stale = false,
                                .expandedFolderUuids = expanded,
                                .selectedItemUuid = selection,
                                .clearError = true};
  // The watch is taken out and its timer cancelled before the callback runs, so a watch the
  // callback starts is not wiped, and a checkLanding() waiting on this refresh finds its own watch
  // gone.
  if (m_landing && m_landing->shows(overview)) {
    const LandingWatch landed = *std::exchange(m_landing, std::nullopt);
    m_landingTimer.cancel();
    shown.notice = landed.notice;
    if (landed.landed) landed.landed();
  }
  emitChanges(shown);
  co_return true;
}

// Puts local writes back onto an answer that may predate them, in the order they were kept. With
// an add of C running and an answer of A, B, the rollback becomes A, B and the result A, B, C.
// Each rollback includes the earlier patches but not its own, so undoing one edit keeps those
// before it.
PortfolioOverviewBo PortfolioCubit::patchedRefresh(PortfolioOverviewBo refreshed) {
  for (PendingPatch& kept : m_patches) {
    if (!kept.answered) {
      kept.rollback = refreshed;
      kept.refreshedMeanwhile = true;
    }
    if (!kept.patch) continue;
    PortfolioOverviewBo patched = kept.patch(refreshed);
    // A difference means the server's answer lacked this write, so another read is wanted.
    if (patched != refreshed) m_readAgain = true;
    refreshed = std::move(patched);
  }
  std::erase_if(m_patches, [](const PendingPatch& kept) { return kept.answered; });
  return refreshed;
}

// Ends the wait of one edit and hands back what to restore if it failed. An edit no longer kept
// gets the current overview, so rolling back to it changes nothing.
PortfolioCubit::SettledPatch PortfolioCubit::settlePatch(std::uint64_t edit, OverviewPatch answered) {
  const auto at = std::find_if(m_patches.begin(), m_patches.end(), [edit](const PendingPatch& kept) { return kept.edit == edit; });
  if (at == m_patches.end()) return {.rollback = state().overview};
  SettledPatch settled{.rollback = std::move(at->rollback), .refreshedMeanwhile = at->refreshedMeanwhile};
  // A refresh asked for from now on reads the write; the one in flight may not have.
  if (answered && m_refreshFlight.isRunning()) {
    // The answered patch stays until the running refresh lands, otherwise that older answer could
    // make the write vanish from the screen. Without a patch, or with no refresh running, the
    // entry is simply removed.
    at->patch = std::move(answered);
    at->answered = true;
    at->rollback = {};
  } else {
    m_patches.erase(at);
  }
  return settled;
}

// Answered patches do not count: they only wait for a refresh to land.
bool PortfolioCubit::editRunning() const {
  return std::any_of(m_patches.cbegin(), m_patches.cend(), [](const PendingPatch& kept) { return !kept.answered; });
}

void PortfolioCubit::readAgainIfAsked() {
  // A running refresh is left alone, since its own loop checks the flag before it ends.
  if (!isActive() || !m_readAgain || editRunning() || m_refreshFlight.isRunning()) return;
  detach(refresh());
}

// Replaces an earlier watch; moving the generation on makes that one's checks stop.
void PortfolioCubit::watchForLanding(std::function<bool(const PortfolioOverviewBo&)> shows, QString notice,
                                     std::function<void()> landed) {
  if (!isActive()) return;
  m_landing = LandingWatch{.shows = std::move(shows), .notice = std::move(notice), .landed = std::move(landed)};
  scheduleLandingCheck(m_landingGeneration.next(), 0);
}

void PortfolioCubit::stopLandingWatch() {
  m_landingGeneration.next();
  m_landing.reset();
  m_landingTimer.cancel();
}

void PortfolioCubit::scheduleLandingCheck(Generation::Ticket watch, std::size_t check) {
  if (check >= std::size(kLandingChecks)) {
    // Not shown within the checks: the next refresh of any kind still finds nothing to announce.
    m_landing.reset();
    return;
  }
  // Each delay counts from the end of the previous reading, so slow answers never pile up checks.
  m_landingTimer = m_scheduler.singleShot(kLandingChecks[check], [self = QPointer<PortfolioCubit>(this), watch, check] {
    if (self && self->isActive()) detach(self->checkLanding(watch, check));
  });
}

Task<void> PortfolioCubit::checkLanding(Generation::Ticket watch, std::size_t check) {
  if (!m_landing || !m_landingGeneration.isCurrent(watch)) co_return;
  QPointer<PortfolioCubit> self(this);
  // A reload, not a plain refresh: joining a request sent earlier could miss the new item.
  auto reading = reload();
  co_await std::move(reading);
  // Shown (the watch ended), replaced by a newer create's, or gone with the holder.
  if (!self || !isActive() || !m_landing || !m_landingGeneration.isCurrent(watch)) co_return;
  scheduleLandingCheck(watch, check + 1);
}

PortfolioCubit::OverviewPatch PortfolioCubit::appendingItem(PortfolioItemBo item) {
  return [item = std::move(item)](const PortfolioOverviewBo& overview) {
    // An overview that already holds the item comes back unchanged, so patchedRefresh() sees no
    // difference and asks for no further read.
    if (holdsItem(overview, item.uuid)) return overview;
    return overview.copyWith({.items = overview.items + QList{item}});
  };
}

// Replaces the item where it stands, keeping its position, or appends it when absent.
PortfolioCubit::OverviewPatch PortfolioCubit::puttingItem(PortfolioItemBo item) {
  return [item = std::move(item)](const PortfolioOverviewBo& overview) {
    QList<PortfolioItemBo> items = overview.items;
    const auto at = std::find_if(items.begin(), items.end(), [&](const PortfolioItemBo& kept) { return kept.uuid == item.uuid; });
    if (at != items.end()) *at = item;
    else items.append(item);
    return overview.copyWith({.items = items});
  };
}

PortfolioCubit::EditFailure PortfolioCubit::unconfirmedCreate(QLatin1StringView notice) {
  return [notice = QString(notice)](const AppError& error) {
    // The create may have succeeded on the server, so the user gets a notice instead of an error.
    if (error.outcomeUnknown()) return PortfolioState::Changes{.notice = notice};
    return PortfolioState::Changes{.error = error};
  };
}

// Plans one refresh for a retryable failure, until the allowed attempts are used up. Only a
// successful refresh resets the count.
void PortfolioCubit::scheduleRetry(const AppError& error) {
  if (!error.retryable() || m_retryAttempts >= kPortfolioMaxRetries) return;
  const Duration delay = retryDelay(error, m_retryAttempts);
  ++m_retryAttempts;
  m_retryTimer = m_scheduler.singleShot(delay, [self = QPointer<PortfolioCubit>(this)] {
    if (self && self->isActive()) detach(self->refresh());
  });
}

// Prefers the current selection, then the one stored for this owner, then the first item. The
// first two count only if the overview still holds them; an empty overview gives none.
std::optional<QString> PortfolioCubit::chooseSelection(const PortfolioOverviewBo& overview) const {
  if (const auto& current = state().selectedItemUuid; current && holdsItem(overview, *current)) return current;
  if (const auto stored = m_preferences->readLastPortfolioItem(m_owner); stored && holdsItem(overview, *stored))
    return stored;
  if (!overview.items.isEmpty()) return overview.items.first().uuid;
  return std::nullopt;
}

void PortfolioCubit::selectItem(const QString& uuid) {
  if (!isActive() || !holdsItem(state().overview, uuid)) return;
  emitChanges({.selectedItemUuid = uuid});
  // The selection is shown without waiting for the write.
  detach(saveLastItem(m_preferences, m_owner, uuid));
}

void PortfolioCubit::toggleFolder(const QString& uuid) {
  if (!isActive()) return;
  QSet<QString> expanded = state().expandedFolderUuids;
  // remove() returns false when the folder was not open, so one call both tests and closes it.
  if (!expanded.remove(uuid)) expanded.insert(uuid);
  emitChanges({.expandedFolderUuids = expanded});
}

Task<void> PortfolioCubit::markOnboardingSeen() {
  if (!isActive() || state().onboardingSeen) co_return;
  // Emitted before the write, so a second call meanwhile returns at the guard above.
  emitChanges({.onboardingSeen = true});
  const auto preferences = m_preferences;
  co_await preferences->savePortfolioOnboardingSeen();
}

void PortfolioCubit::clearFeedback() {
  if (!isActive()) return;
  emitChanges({.clearError = true, .clearNotice = true});
}

void PortfolioCubit::probeConnectivity() {
  if (!isActive()) return;
  detach(probeOnce(m_connectivity));
}

void PortfolioCubit::onConnectivityStatus(ConnectivityStatusBo status) {
  if (!isActive()) return;
  switch (status) {
    case ConnectivityStatusBo::offline:
      // The stale mark is also what makes the return online trigger a refresh.
      if (state().loadStatus == PortfolioLoadStatus::loaded) emitChanges({.refreshing = false, .stale = true});
      return;
    case ConnectivityStatusBo::online:
      // Repeated online reports cause no request while the overview is fresh and no retryable
      // error stands.
      if (state().stale || (state().error && state().error->retryable())) detach(refresh());
      return;
    case ConnectivityStatusBo::unknown:
      return;
  }
}

}  // namespace qv
