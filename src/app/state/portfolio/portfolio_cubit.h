// The state holder of the portfolio: loads the overview (cached copy first, then the backend),
// keeps it fresh with retries and connectivity probes, chooses and remembers the selected entry,
// and runs the portfolio's edits and its add-app search. An edit stays on screen over a refresh
// that may have read the server before its write, and the overview is read once more wherever
// that order is not known (RefreshPatch), so the screen ends on the server's portfolio. One per
// mode workspace, closed with it.
#pragma once

#include "core/cubit.h"
#include "core/generation.h"
#include "core/result.h"
#include "core/single_flight.h"
#include "core/task.h"
#include "entities/connectivity/connectivity_status_bo.h"
#include "entities/insights/competitor_insight_bo.h"
#include "entities/portfolio/app_search_cancellation.h"
#include "services/connectivity/connectivity_service.h"
#include "services/portfolio/app_search_history_service.h"
#include "services/portfolio/portfolio_service.h"
#include "services/settings/desktop_preferences_service.h"
#include "state/portfolio/portfolio_state.h"

#include <QMetaObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace qv {

class DraftKeeper;
class DraftStore;

// A failed, retryable refresh is tried again at most this many times between two successes.
inline constexpr int kPortfolioMaxRetries = 5;
inline constexpr std::chrono::seconds kPortfolioProbeInterval{15};
// Typing starts a search only after this much quiet.
inline constexpr std::chrono::milliseconds kAppSearchDebounce{350};

// How a chosen search row joins the portfolio.
struct AddTrackedAppOptions {
  std::optional<QString> folderUuid{};  // none: top level
  // The panel stays open for further choices; the row and folder are then checked first, since
  // the results or the folders may have changed since the user chose.
  bool keepSearchOpen = false;
};

class PortfolioCubit : public Cubit<PortfolioState> {
  Q_OBJECT

 public:
  // `connectivity` is none in demo mode: no probes, no reactions. The initial state holds the
  // stored onboarding flag and the owner's search history. With a connectivity service the
  // holder listens to it, probes it at once and then every 15 s while it lives. `ownerId` is the
  // owner scope of the mode; it is used trimmed and lower-cased.
  PortfolioCubit(std::shared_ptr<PortfolioService> service, std::shared_ptr<DesktopPreferencesService> preferences,
                 std::shared_ptr<ConnectivityService> connectivity, const QString& ownerId,
                 std::shared_ptr<AppSearchHistoryService> searchHistory, Clock& clock = systemClock(),
                 Scheduler& scheduler = systemScheduler(), QObject* parent = nullptr);

  const QString& ownerKey() const { return m_owner; }

  // A folder name, an alias or a temporary app's name the user asked to save is kept for this
  // owner in the draft store, under the key of its form and target, from the moment it is asked
  // until a save of that text succeeds (also when the holder went before the answer); the forms
  // start from it and let it go through `draftKeeper`. Without a draft store nothing is kept.
  void setDraftStore(std::shared_ptr<DraftStore> drafts);
  const std::shared_ptr<DraftKeeper>& draftKeeper() const { return m_texts; }
  // "folder-name/<uuid>" for a folder's rename, "folder-new" for the creation.
  static QString folderNameDraftKey(const std::optional<QString>& folderUuid);
  // "app-alias/<uuid>": a tracked app's alias or a temporary app's name.
  static QString aliasDraftKey(const QString& itemUuid);
  // "temporary-app-new": the name of the temporary app being created.
  static QString temporaryAppDraftKey();

  // The first load: the cached overview at once (marked stale when expired), then a refresh.
  // Does nothing unless nothing was loaded yet. A refresh that overtakes it wins: its overview is
  // never replaced by the cached one.
  Task<void> load();
  // Reloads the overview. Callers while one runs share it (one request, one outcome). A failure
  // keeps shown data (stale) and, when retryable, is retried after the server's retry-after or
  // 5, 10, 20, 40 and 60 s, at most 5 times between two successes.
  // An edit laid over an answer that may have been read before or after the edit's write (see
  // RefreshPatch) makes one more request follow once no edit runs: that one reads every answered
  // write, so the screen shows the server within one more round trip.
  Task<void> refresh();
  // As refresh, for a caller that knows the server changed just now (another writer's write, a
  // write whose answer never came, something gone): a refresh already running may have read the
  // server before that, so one more request follows it. Completes once an overview read after
  // this call is shown, or its request failed.
  Task<void> reload();
  // Selects an entry of the overview and remembers it for the owner; an unknown uuid does nothing.
  void selectItem(const QString& uuid);
  // Opens a closed folder or closes an open one.
  void toggleFolder(const QString& uuid);
  // Hides the portfolio onboarding hint for good (a global flag, saved before this completes).
  Task<void> markOnboardingSeen();
  // Drops the error and the notice once the view has shown them.
  void clearFeedback();

  // --- the add-app search ---
  // Every search sends a local phase (apps the backend knows, fast) and a refresh phase (the
  // store, authoritative) at once. Rows already shown keep their place when the refresh answers;
  // the backend's own order is offered through searchOrderingChanged and applySearchOrdering.
  // A newer search, page change, retry, closing or preparing abandons the running one: its
  // requests are aborted and any answer still arriving is dropped.

  // Opens the panel afresh (any earlier search abandoned and cleared).
  void openSearch();
  // Abandons the running search and clears the panel.
  void closeSearch();
  // Starts a search for `text` (trimmed) after 350 ms of quiet; a newer call within that time
  // replaces it. Input the query parser refuses shows a validation error and sends nothing; an
  // empty text clears the panel.
  void searchApps(const QString& text, const QString& storefront, AppSearchMode mode = AppSearchMode::automatic);
  // Loads another page of the current search with one phase: refresh once the store answered,
  // else local. Does nothing for a page outside the results, while a phase loads, or before the
  // retry moment a server asked for. Completes when the page is applied (or dropped).
  Task<void> changeSearchPage(int page);
  // Asks the store again for the shown page (not for a refused query, while a phase loads, or
  // before the retry moment). Completes when its answer is applied (or dropped).
  Task<void> retrySearchRefresh();
  // Shows the rows in the store's order after they were kept in place.
  void applySearchOrdering();
  // Fills the panel with a remembered search without running it (for a storefront the catalog
  // does not offer).
  void prepareHistoricalSearch(const AppSearchHistoryEntry& entry);
  // Forgets one remembered search, or all of them without an index; an index outside the list
  // changes nothing.
  void removeSearchHistory(std::optional<int> index = std::nullopt);
  // Tracks a store app chosen from the search; a waiting edit that sets "app_added" and then
  // refreshes the overview. None, without a request, for a banned row, one without a store app
  // id, while another edit runs, or (keepSearchOpen) when the row or the folder is gone. An
  // answer that never came or "already exists" is settled by the overview read after it, as
  // every create is (see createdOrFound).
  Task<std::optional<PortfolioItemBo>> addTrackedApp(AppSearchResultBo result, AddTrackedAppOptions options = {});
  // Tracks a competitor. The entry already tracking it comes back without a request; none while
  // the overview refreshes or another edit runs.
  Task<std::optional<PortfolioItemBo>> trackCompetitor(CompetitorInsightBo competitor, std::optional<QString> folderUuid,
                                                       QString storefront);

  // --- edits ---
  // Every edit but the two delete-impact ones does nothing while another edit runs (it is
  // dropped, not queued) and completes once its last state is emitted. A failed edit shows
  // exactly what was shown before it, with the error.

  // Layout moves show the new arrangement at once and store all of it; the backend's answered
  // overview then replaces the shown one, unless a refresh answered while the save ran: its
  // overview may be the newer one, so it keeps what it brought with the arrangement laid over
  // it, and is read once more. Entries are renumbered per type after a move.
  // Moves an entry into a folder (none: the top level) at `atIndex` of the whole entry list,
  // limited to the list; at the end without an index.
  Task<void> moveItem(QString uuid, std::optional<QString> folderUuid, std::optional<int> atIndex = std::nullopt);
  // Drops an entry just before or just after another one, into that one's folder.
  Task<void> moveItemRelative(QString uuid, QString targetUuid, bool before);
  // Moves the folder at `from` to `to` (limited to the folders); folders are renumbered 0, 1, …
  Task<void> reorderFolders(int from, int to);
  // Drops a folder just before or just after another one.
  Task<void> reorderFolderRelative(QString uuid, QString targetUuid, bool after);

  // A blank name does nothing. The new folder is appended, shown open, with "folder_created";
  // a folder of that name the backend already had, with "folder_exists".
  Task<void> createFolder(QString name);
  // A blank name or an unknown folder does nothing; "folder_renamed".
  Task<void> renameFolder(QString uuid, QString name);
  // Its entries move to the top level; "folder_deleted".
  Task<void> deleteFolder(QString uuid);
  Task<void> togglePaused(QString uuid);
  Task<void> toggleFavorite(QString uuid);
  // `text` is trimmed with inner runs of whitespace made one space. A tracked entry takes it as
  // its alias (blank: the alias is cleared and the official name returns); a temporary entry
  // takes it as its name (blank: the name stays, the entry is still stored).
  Task<void> setAlias(QString uuid, QString text);
  // Removes the entry; when it was selected the first remaining entry is selected (and
  // remembered), or nothing. "app_deleted"; the delete impact is cleared.
  Task<void> deleteItem(QString uuid);
  // Reads what deleting the entry would remove, under its own status; it runs beside edits. A
  // newer call or clearDeleteImpact drops the answer of an older one.
  Task<void> loadDeleteImpact(QString uuid);
  void clearDeleteImpact();
  // A waiting edit: a blank or absent name lets the backend name it. The new entry is appended
  // and selected (not remembered as the last entry), with "temporary_app_created"; then the
  // portfolio onboarding is marked seen and the overview refreshed.
  Task<void> createTemporaryApp(std::optional<QString> folderUuid, std::optional<QString> name, QString storefront);

  // Creates (a folder, an app added, a temporary app) whose answer never came: the overview is
  // read at once, and when that does not show the item yet, again after each of these waits; the
  // first refresh of any kind that shows it tells the user with the create's own notice.
  static constexpr std::chrono::seconds kLandingChecks[] = {std::chrono::seconds(10), std::chrono::seconds(20),
                                                            std::chrono::seconds(30)};

  // Nothing is emitted afterwards and no timer is left: retries, probes, the checks for a create
  // and the search debounce are cancelled, the running search is abandoned and the connectivity
  // status is no longer heard.
  void close() override;

 protected:
  // The two conventions every portfolio edit follows. Both do nothing and answer none when the
  // holder is inactive or another edit runs (one edit at a time: a second one is dropped, not
  // queued); `call` is made only once the edit has started. They answer none as well when the
  // holder went before the answer; otherwise the service's answer, which is already shown.
  template <typename T>
  using EditCall = std::function<Task<Result<T>>()>;
  // The changes a successful answer brings, given the state at that moment (a success).
  template <typename T>
  using EditSuccess = std::function<PortfolioState::Changes(const PortfolioState& current, const Result<T>& answer)>;

  // The changes a failure brings in place of showing its error (a notice, say); none: the error.
  using EditFailure = std::function<PortfolioState::Changes(const AppError& error)>;

  // What an edit does to an overview, whichever overview it is given. It must give the same
  // result when applied again, since a refreshed overview may already hold the edit.
  using OverviewPatch = std::function<PortfolioOverviewBo(const PortfolioOverviewBo&)>;
  // Keeps an edit on screen over a refresh whose answer may have been read before the edit's
  // write: `running` is applied over every refreshed overview that arrives while the write runs,
  // and once the write has succeeded, `answered` (given the success; `running` when unset) over
  // what is shown then and over the answer of the refresh that was then in flight. Such an
  // answer may as well have been read after the write, and after another writer's later change
  // of the same thing: wherever a patch changed a refreshed overview, one more refresh follows
  // once no edit runs. A refresh asked for after the answer reads the write and gets no patch.
  // `overview`, for writes whose answer is the whole overview the backend held once it wrote, is
  // shown as it is when no refresh answered while the write ran (nothing shown is newer then).
  template <typename T>
  struct RefreshPatch {
    OverviewPatch running = {};
    std::function<OverviewPatch(const Result<T>& answer)> answered = {};
    std::function<PortfolioOverviewBo(const Result<T>& answer)> overview = {};
  };

  // Optimistic edit with rollback: shows `shown` (the locally changed overview, and selection
  // where the edit changes it) with operationStatus loading and the error cleared, then awaits
  // `call`. Success: loaded with `onSuccess`'s changes and the patch's answer (see RefreshPatch).
  // Failure: error, the failure's error, and the overview shown before the edit (and the
  // selection, when `shown` changed it); when a refresh arrived meanwhile, its overview without
  // this edit instead. A failure whose write may have landed all the same is read again.
  template <typename T>
  Task<std::optional<Result<T>>> optimisticEdit(PortfolioState::Changes shown, EditCall<T> call,
                                                EditSuccess<T> onSuccess = {}, RefreshPatch<T> patch = {}) {
    return runEdit<T>(std::move(shown), std::move(call), std::move(onSuccess), std::move(patch), {}, true);
  }
  // Waiting edit, for creations whose id only the backend gives: nothing changes before the
  // answer. Shows `starting` with operationStatus loading and the error cleared (adding an app
  // and creating a temporary app pass clearNotice too), awaits `call`, then loaded with
  // `onSuccess`'s changes (a notice) and the answered object inserted by `patch.answered`, or
  // error with `onFailure`'s changes (by default the failure's error). `patch.running` does not
  // count here.
  template <typename T>
  Task<std::optional<Result<T>>> waitingEdit(PortfolioState::Changes starting, EditCall<T> call,
                                             EditSuccess<T> onSuccess = {}, RefreshPatch<T> patch = {},
                                             EditFailure onFailure = {}) {
    patch.running = {};
    return runEdit<T>(std::move(starting), std::move(call), std::move(onSuccess), std::move(patch),
                      std::move(onFailure), false);
  }

  // What a create brought: the backend's answer, or the item an overview read after the create
  // failed shows (`existed`: the backend said it had it already).
  template <typename T>
  struct Landed {
    T value;
    bool existed = false;
  };
  // The item a create made, looked up in an overview.
  template <typename T>
  using LandedFinder = std::function<std::optional<T>(const PortfolioOverviewBo&)>;
  // A create's request, settled by the overview when its answer never came or the backend says
  // the item exists already: the overview is read again (reload), and the item it shows counts
  // as the answer; otherwise the failure stands.
  template <typename T>
  static Task<Result<Landed<T>>> createdOrFound(QPointer<PortfolioCubit> self, Task<Result<T>> call,
                                                LandedFinder<T> find);
  // After a create whose answer never came and whose item the overview did not show: the
  // overview is read again after each of kLandingChecks, and the first refresh that shows the
  // item announces `notice` and runs `landed`. A later create, or close, ends the watch.
  void watchForLanding(std::function<bool(const PortfolioOverviewBo&)> shows, QString notice,
                       std::function<void()> landed = {});
  // Ends the watch of an earlier create (a new one starts).
  void stopLandingWatch();
  // A create's failure: `notice` when its answer never came (the overview read after it did not
  // show the item, so the user is told it may still appear), else the error.
  static EditFailure unconfirmedCreate(QLatin1StringView notice);

  // Closed flag unset: operations run; an inactive holder does nothing and emits nothing.
  bool isActive() const { return !isClosed(); }
  // Emits the current state with `changes`: a new state, announced even when no field changed.
  void emitChanges(const PortfolioState::Changes& changes) { emit(state().copyWith(changes)); }

 private:
  template <typename T>
  Task<std::optional<Result<T>>> runEdit(PortfolioState::Changes starting, EditCall<T> call, EditSuccess<T> onSuccess,
                                         RefreshPatch<T> patch, EditFailure onFailure, bool rollsBack);
  // An edit's patch, kept for the refreshes that may not have read its write.
  struct PendingPatch {
    std::uint64_t edit = 0;
    OverviewPatch patch;
    bool answered = false;  // the write succeeded while a refresh was in flight
    // What a failure of the running edit shows: the overview before it, or the last refreshed
    // one with the earlier edits' patches.
    PortfolioOverviewBo rollback;
    bool refreshedMeanwhile = false;  // a refresh answered while the write ran
  };
  // What the running edit leaves behind when it settles.
  struct SettledPatch {
    PortfolioOverviewBo rollback;  // what a failure shows
    bool refreshedMeanwhile = false;
  };
  // The running edit's patch leaves; a success keeps `answered` for the refresh in flight.
  SettledPatch settlePatch(std::uint64_t edit, OverviewPatch answered);
  // A refreshed overview with every kept patch applied, oldest first; the patches of answered
  // edits are then let go, since the refreshes after this one read their writes. A patch that
  // changes the overview asks for one more refresh (see RefreshPatch).
  PortfolioOverviewBo patchedRefresh(PortfolioOverviewBo refreshed);
  // Some edit has not been answered yet.
  bool editRunning() const;
  // Starts the refresh an edit's settling asked for, unless one runs (which then repeats).
  void readAgainIfAsked();
  // Appends the answered entry unless the overview holds it already.
  static OverviewPatch appendingItem(PortfolioItemBo item);
  // The answered entry in place of the one with its uuid, else appended.
  static OverviewPatch puttingItem(PortfolioItemBo item);
  // Shows `next` and stores its whole layout; see moveItem for what its answer replaces.
  Task<void> saveLayout(PortfolioOverviewBo next);
  // Optimistic update of one entry through `change`; an unknown uuid does nothing. With a draft
  // key, `typed` is kept under it until the update succeeds.
  Task<void> updateEntry(QString uuid, std::function<PortfolioItemBo(const PortfolioItemBo&)> change,
                         QString draftKey = {}, QString typed = {});
  // Refreshes until an answer was read after every answered write and after every reload asked
  // for meanwhile; stops at a failure.
  Task<void> runRefresh();
  // One request and its answer shown; false when it failed.
  Task<bool> refreshOnce();
  void scheduleRetry(const AppError& error);
  // The reads that follow a create whose answer never came, `check` indexing kLandingChecks;
  // each applies only while `watch` is the current watch.
  void scheduleLandingCheck(Generation::Ticket watch, std::size_t check);
  Task<void> checkLanding(Generation::Ticket watch, std::size_t check);
  // The current selection when the overview has it, else the owner's stored last entry when the
  // overview has it, else the first entry; none for an empty overview.
  std::optional<QString> chooseSelection(const PortfolioOverviewBo& overview) const;
  void probeConnectivity();
  void onConnectivityStatus(ConnectivityStatusBo status);
  bool canStartEdit() const { return isActive() && state().operationStatus != PortfolioOperationStatus::loading; }

  // The app search's steps.
  // Moves the search generation on, then cancels the debounce and fires the running cancellation.
  void stopRunningSearch();
  // Fires the running search's cancellation and makes a new one current.
  AppSearchCancellation renewSearchCancellation();
  // A page change or a retry waits for the retry moment and for both phases to settle.
  bool searchPhasesBusy() const;
  void rememberSearchHistory(QList<AppSearchHistoryEntry> entries);
  // The debounced start of search `generation`: remembers it in the history, then both phases.
  Task<void> runSearch(Generation::Ticket generation, QString query, AppSearchMode mode, QString storefront);
  // One phase of one page; its answer applies only while `generation` is current.
  Task<void> runSearchPhase(Generation::Ticket generation, QString query, AppSearchMode mode, QString storefront,
                            AppSearchPhase phase, AppSearchCancellation cancellation, int page);

  std::shared_ptr<PortfolioService> m_service;
  std::shared_ptr<DesktopPreferencesService> m_preferences;
  std::shared_ptr<ConnectivityService> m_connectivity;
  std::shared_ptr<AppSearchHistoryService> m_searchHistory;
  QString m_owner;
  std::shared_ptr<DraftKeeper> m_texts;
  Clock& m_clock;
  Scheduler& m_scheduler;

  QMetaObject::Connection m_connectivitySubscription;
  TimerHandle m_probeTimer;
  SingleFlight<void> m_refreshFlight;
  // One more at every refresh run: tells the first load that a refresh overtook it.
  Generation m_loadGeneration;
  TimerHandle m_retryTimer;
  int m_retryAttempts = 0;  // retries scheduled since the last successful refresh

  std::vector<PendingPatch> m_patches;  // oldest first; at most one of them not answered
  std::uint64_t m_editCount = 0;
  // A patch changed a refreshed overview (or an edit may have landed unanswered): the next
  // request sent while no edit runs settles it.
  bool m_readAgain = false;
  bool m_reloadAsked = false;  // a reload was asked for while a request was out

  // The create whose answer never came, until a refresh shows what it made (see watchForLanding).
  struct LandingWatch {
    std::function<bool(const PortfolioOverviewBo&)> shows;
    QString notice;
    std::function<void()> landed;
  };
  std::optional<LandingWatch> m_landing;
  Generation m_landingGeneration;  // one more at every watch started or ended
  TimerHandle m_landingTimer;

  // One more at every delete-impact load or clear: an older load's answer is dropped.
  Generation m_deleteImpactGeneration;

  // The app search's own fields. A phase applies its answer only while the search generation it
  // started with is current; abandoning a search moves it on and fires its cancellation.
  Generation m_searchGeneration;
  TimerHandle m_searchDebounce;
  std::optional<AppSearchCancellation> m_searchCancellation;
  AppSearchMode m_searchMode = AppSearchMode::automatic;  // of the last started search
  QString m_searchStorefront = QStringLiteral("us");      // of the last started search
  QString m_searchSessionId;                              // sent with the refresh phase
  QList<AppSearchResultBo> m_authoritativeOrder;          // the last applied page as answered
};

template <typename T>
Task<std::optional<Result<T>>> PortfolioCubit::runEdit(PortfolioState::Changes starting, EditCall<T> call,
                                                       EditSuccess<T> onSuccess, RefreshPatch<T> patch,
                                                       EditFailure onFailure, bool rollsBack) {
  if (!canStartEdit()) co_return std::nullopt;
  QPointer<PortfolioCubit> self(this);
  const std::uint64_t edit = ++m_editCount;
  const std::optional<QString> selectedBefore = state().selectedItemUuid;
  const bool restoresSelection = starting.changesSelection();
  m_patches.push_back({.edit = edit, .patch = patch.running, .rollback = state().overview});
  starting.operationStatus = PortfolioOperationStatus::loading;
  starting.clearError = true;
  emitChanges(starting);

  auto pending = call();
  Result<T> answer = co_await std::move(pending);
  if (!self || !isActive()) co_return std::nullopt;

  OverviewPatch answered;
  if (answer.isSuccess()) answered = patch.answered ? patch.answered(answer) : patch.running;
  const SettledPatch settled = settlePatch(edit, answered);
  PortfolioState::Changes outcome;
  if (answer.isSuccess()) {
    if (onSuccess) outcome = onSuccess(state(), answer);
    outcome.operationStatus = PortfolioOperationStatus::loaded;
    const PortfolioOverviewBo& shown = state().overview;
    if (patch.overview && !settled.refreshedMeanwhile) {
      outcome.overview = patch.overview(answer);
    } else if (answered) {
      PortfolioOverviewBo next = answered(shown);
      // What is shown came from a refresh that may have read the server after the write.
      if (settled.refreshedMeanwhile && next != shown) m_readAgain = true;
      outcome.overview = std::move(next);
    }
  } else {
    outcome = onFailure ? onFailure(answer.error()) : PortfolioState::Changes{.error = answer.error()};
    outcome.operationStatus = PortfolioOperationStatus::error;
    if (rollsBack) {
      outcome.overview = settled.rollback;
      if (restoresSelection) {
        if (selectedBefore) outcome.selectedItemUuid = selectedBefore;
        else outcome.clearSelectedItem = true;
      }
      if (answer.error().outcomeUnknown()) m_readAgain = true;
    }
  }
  emitChanges(outcome);
  readAgainIfAsked();
  co_return std::optional<Result<T>>(std::move(answer));
}

template <typename T>
Task<Result<PortfolioCubit::Landed<T>>> PortfolioCubit::createdOrFound(QPointer<PortfolioCubit> self,
                                                                      Task<Result<T>> call, LandedFinder<T> find) {
  const Result<T> answer = co_await std::move(call);
  if (answer.isSuccess()) co_return Success{Landed<T>{.value = answer.value()}};
  const AppError error = answer.error();
  const bool existed = error.code() == AppErrorCode::duplicate;
  if (!existed && !error.outcomeUnknown()) co_return Failure{error};
  if (!self || !self->isActive()) co_return Failure{error};
  auto reading = self->reload();
  co_await std::move(reading);
  if (!self || !self->isActive()) co_return Failure{error};
  if (std::optional<T> found = find(self->state().overview)) co_return Success{Landed<T>{.value = *found, .existed = existed}};
  co_return Failure{error};
}

}  // namespace qv
