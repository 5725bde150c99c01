// The state holder of the Keywords tab: the paged table of one market context's tracked keywords
// with its query and layout, the KPI dashboard, the user's tags and the app's markets. One per
// workspace mode, driven by the home page (`loadFor` on every change of market or period,
// `refresh`, `refreshAfterAdding`) and by the table's controls.
//
// A page load shows the cached copy first (unfiltered queries only; marked stale when expired),
// then the network's; a failure keeps rows on screen as `offline`. Loads never refuse: a newer
// load supersedes an older one, whose answers are dropped. Counters separate overlapping work:
// page loads, dashboard requests, market changes and the supporting lists (tags and markets).
// Every answer is applied only while its counter is current and the holder open; after `close()`
// nothing is emitted.
//
// Reads are set against the holder's own writes of what they show (core/own_writes.h): the tag
// list against its tag edits, the page (the cached copy and the network's) against the favourite
// and note writes. A page answered while such a write runs, or waits its turn, shows the write as
// the user made it; a page that may have been read on the server before a write landed and
// answered after its answer shows the answered row instead, unless its own row is newer. Either
// way the rows are read once more when no write runs and no load is open, keeping the dashboard
// and the selection of the rows still listed; a favourite whose answer never came is read again
// the same way. The bulk writes (tags given or taken away, notes cleared, deletes) load the page
// once answered, which drops any older load's answer, and also when their answer never came.
//
// Edits of one row (favourite, note) act on the row of that uuid in the page shown when their
// answer arrives, never on a page noted earlier; an answer shows the writes still waiting behind
// it over it. They go out one at a time. A note is sent over
// the row's `updated_at` as its editor was given it, carried forward only through the answers of
// this holder's own writes of that row (the latest 64 answers are remembered; a change of market
// context forgets them): a note's answer always, a favourite's only while it still carries the
// note the server had as the favourite left, since another writer's note in between would
// otherwise be skipped by the chain and overwritten. A version a reload brought (a refresh, a
// load, the assistant's write) is never the user's own: a note typed over an older one is
// refused as a conflict. A refusal, or a save whose answer never came (a time-out, a cut
// connection), reads the row again before anything is offered again: a server that holds the
// user's text has saved it, whichever write put it there; another writer's note replaces the
// user's text on the row, never with an older version than the one shown, and the text stays in
// the draft store with the version and note it was typed over, so asking again is refused again
// until the note editor has shown the user the other note (keyword_note_copy.h). A failure that
// leaves the note as it was typed over keeps the text on screen over the server's version, so a
// retry is not refused as a conflict. The last note typed stays on screen and is the one finally
// saved: a save that ends while a newer note waits only takes the server's new timestamp. A
// favourite, note or tag write refused with 401 before the session was renewed is sent once
// more. A data-update job is polled every 10 s on the scheduler, one poll in flight at
// a time, for the context it was asked in; another market context ends the polling and restores
// that context's stored job.
//
// Remembered per owner (the workspace's owner scope, "#demo" included in demo mode): the ordering
// and the page size, and per market context the table-settings document (keyword_table_settings.h),
// written after every change of filters or layout. A write the store refuses is not reported: the
// table works on and only that choice is not remembered.
#pragma once

#include "core/clock.h"
#include "core/cubit.h"
#include "core/generation.h"
#include "core/own_writes.h"
#include "core/serial_chain.h"
#include "core/task.h"
#include "entities/portfolio/portfolio_item_bo.h"
#include "services/analytics/product_analytics_service.h"
#include "services/research/portfolio_research_service.h"
#include "services/settings/desktop_preferences_service.h"
#include "services/storage/local_cache_service.h"
#include "state/keywords/keyword_note_copy.h"
#include "state/keywords/keywords_state.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace qv {

class DraftKeeper;
class DraftStore;

class KeywordsCubit final : public Cubit<KeywordsState> {
  Q_OBJECT

 public:
  // `owner` is kept trimmed and lower-cased; the stored ordering and page size are read now.
  KeywordsCubit(std::shared_ptr<PortfolioResearchService> research, std::shared_ptr<ProductAnalyticsService> analytics,
                std::shared_ptr<DesktopPreferencesService> preferences, const QString& owner,
                const Clock& clock = systemClock(), Scheduler& scheduler = systemScheduler(),
                QObject* parent = nullptr);

  const QString& ownerScope() const { return m_owner; }

  // The home page's selection changed. A new market context first restores that context's table
  // settings (a context without any keeps the current ones); the supporting lists load alongside.
  // `itemContexts`, when the caller already holds the item's market contexts, are the copy
  // destinations as they stand, so a selection asks the backend for its contexts once.
  // Completes when the first page load has ended.
  Task<void> loadFor(MarketContextBo context, std::optional<Instant> fromUtc, PortfolioItemBo item,
                     std::optional<Instant> toUtc, std::optional<QList<MarketContextBo>> itemContexts = std::nullopt);
  // The app shown has no market loaded (its load runs or failed): the market of the last loadFor
  // is forgotten with everything shown of it, and every answer still due for it is dropped, so
  // nothing of it stays on screen or can be written to. The next loadFor starts afresh.
  void reset();
  // The page shown again, keeping what is on screen meanwhile, and the user's tags with it (a
  // failed tag request keeps the list shown); nothing before the first loadFor.
  Task<void> refresh();
  // Keywords were added elsewhere: newest first, page 1, no search or filters, all remembered
  // except the ordering, which stays the one the user chose last.
  Task<void> refreshAfterAdding();

  // Paging, ordering and search.
  Task<void> goToPage(int page);
  Task<void> changePageSize(int size);
  Task<void> changeOrdering(KeywordSortBo ordering);
  Task<void> changeSearch(QString text);

  // Filters and layout; each is remembered for the context shown.
  Task<void> addFilter(KeywordFilterBo filter);
  Task<void> removeFilterAt(int index);
  Task<void> clearFilters();
  Task<void> setTagFilter(QString tagUuid, bool exclude);
  Task<void> setFavoriteOnly(bool value);
  Task<void> setVisibleColumns(QList<KeywordColumnBo> columns);
  Task<void> resizeColumn(KeywordColumnBo column, double width);
  // The visible columns, then each width in the map's order, as one change and one write.
  Task<void> applyColumns(QList<KeywordColumnBo> columns, QMap<KeywordColumnBo, double> widths);
  Task<void> resetColumns();

  // Favourite and note of one row of the page shown; a uuid not on the page changes nothing.
  // `typedOver` is the row's version and note as the note's editor was given them (`openNote`);
  // none takes the row's as shown now.
  Task<void> toggleFavorite(QString keywordUuid);
  Task<void> saveNote(QString keywordUuid, QString note, std::optional<KeywordNoteBase> typedOver = std::nullopt);
  // The server's version and note under `row` as shown: a note of the user's own not yet
  // confirmed stands over the version and note the server had when it was typed.
  KeywordNoteBase noteBase(const TrackedKeywordBo& row) const;
  // How the note editor opens on `row` as shown now, with the copy kept for it.
  Task<KeywordNoteOpening> openNote(TrackedKeywordBo row);

  // A note the user typed and the server has not confirmed is kept as a local copy for this owner
  // scope in the draft store, with what it was typed over (keyword_note_copy.h): an edited note
  // left unsaved when the workspace went, and every note `saveNote` is asked to save, from the
  // moment it is asked until a save of that same text succeeds (also after close()). A save
  // refused or failed, by an expiry or anything else, leaves it there, and the next opening of
  // that keyword's note starts from it; dismissing that opening forgets it. Without a draft store
  // nothing is kept; a store failure loses only the copy. These work also after close(): the
  // workspace may be going.
  void setDraftStore(std::shared_ptr<DraftStore> drafts);
  Task<void> keepUnsavedNote(QString keywordUuid, KeptKeywordNote copy);
  Task<std::optional<KeptKeywordNote>> unsavedNote(QString keywordUuid);
  Task<void> forgetUnsavedNote(QString keywordUuid);

  // Tags on rows, then reload the page shown; also when the answer never came.
  Task<void> setTagOnKeyword(QString keywordUuid, QString tagUuid, bool assign);
  // On the keywords the user chose it for (the selection when the tag menu opened).
  Task<void> setTagOnSelection(QStringList keywordUuids, QString tagUuid, bool assign);

  // The user's tags; ignored while another edit is loading. A name asked to be saved is kept for
  // this owner under `tagNameDraftKey` (the new tag's or the renamed tag's) until a save of it
  // succeeds, as a note is; the forms reach the copy through `draftKeeper`. An edit whose answer
  // never came, or that the server refused as done already (a name taken, a tag gone), reads the
  // list again: when it shows the edit's result, the edit counts as done and the message says
  // so; otherwise it failed, with the list on screen as the server has it.
  Task<void> createTag(QString name, QString color);
  Task<void> updateTag(QString tagUuid, QString name, QString color);
  // "tag-name/<uuid>" for a tag's rename, "tag-new" for the creation.
  static QString tagNameDraftKey(const std::optional<QString>& tagUuid);
  const std::shared_ptr<DraftKeeper>& draftKeeper() const { return m_texts; }
  Task<void> deleteTag(QString tagUuid);

  // The selection of rows of the page shown.
  void toggleSelection(const QString& uuid, bool additive = true, bool range = false);
  void selectVisible();
  void clearSelection();

  // Bulk actions on the keywords a confirmation named: the selection as it was when the user
  // chose the action, whatever it became meanwhile (a reload or the assistant's write may have
  // cleared it behind the dialog). Nothing on an empty list. The impact changes no state and is
  // none when it cannot be read. A delete takes the deleted keywords out of the selection. A
  // delete whose answer never came asks how many of its keywords the server still tracks and says
  // what went, then loads the page again, instead of leaving a retry that would remove nothing.
  Task<std::optional<KeywordDeleteImpactBo>> selectedDeleteImpact(QStringList keywordUuids);
  Task<void> deleteSelected(QStringList keywordUuids);
  // None of `keywordUuids` is tracked any more (a delete whose answer was lost landed, or another
  // writer removed them): said so, and the page loaded again.
  Task<void> keywordsAlreadyGone(QStringList keywordUuids);
  Task<void> copySelected(QStringList keywordUuids, QString destinationContextUuid, bool copyNotes, bool copyTags,
                          bool createMissingTags);
  Task<void> clearSelectedNotes(QStringList keywordUuids);

  // Asks the server to measure the context (scope `context`) or the selection (scope
  // `keywords`) again, then polls the job; refused while a job shown is active or a request runs.
  Task<void> requestDataUpdate(UpdateScopeBo scope, bool confirmPaused);
  // The KPI dashboard alone; nothing for an app without one.
  Task<void> refreshDashboard();

  // Whether a tracked keyword of the context shown has that keyword uuid; none when no answer
  // was obtained (another context, a failure, a context change meanwhile).
  Task<std::optional<bool>> opportunityIsTracked(QString contextUuid, QString keyword, QString keywordUuid);
  // True when the keyword is tracked in the context shown afterwards (added now or already there).
  Task<bool> trackOpportunity(QString contextUuid, QString keyword);

  // The keyword migration of the temporary app shown into a published app.
  Task<std::optional<KeywordMigrationPreviewBo>> previewMigration(QString destinationTrackedAppUuid);
  // Creates the destination market of an "ios" source context without one, then previews again.
  Task<bool> createMigrationMarket(QString sourceContextUuid);
  // `sourceContextUuids`: the previewed source contexts kept; none keeps all.
  Task<bool> migratePreview(bool copyNotes, bool copyTags, std::optional<QSet<QString>> sourceContextUuids);

  // Also stops the job poll.
  void close() override;

 private:
  using TagWrites = OwnWrites<QList<UserTagBo>>;
  using PageWrites = OwnWrites<PageBo<TrackedKeywordBo>>;

  // One page of the remembered context with the query in the state. `clearForContext` empties
  // the table, the dashboard and the errors first. `rowsOnly` reads the rows alone, from the
  // network, keeping the dashboard and the selection of the rows still listed.
  Task<void> load(int page, bool clearForContext = false, bool rowsOnly = false);
  // Reads the rows again when a page shown may not hold the holder's own row writes.
  void settleRowReads();
  // Emits `next`, remembers the table settings and, when `reload`, loads page 1 without clearing.
  Task<void> applyQuery(KeywordsState next, bool reload);
  // Stores the table-settings document of the context shown; nothing without one.
  Task<void> persistTableSettings();
  // Shows the context's stored table settings; a context without a usable document keeps the
  // current ones.
  void restoreTableSettings(const QString& contextUuid);
  // The user's tags and the item's market contexts (asked for only when not `known`); failures
  // keep the current lists.
  Task<void> loadSupportingData(PortfolioItemBo item, std::optional<QList<MarketContextBo>> known);

  // The user's tags again; a failure keeps the current list.
  Task<void> reloadTags();
  // Reads the tag list and shows it; answers the list as the server gave it, none on a failure.
  Task<std::optional<QList<UserTagBo>>> readTags();
  // The answer of the tag read `read` on screen, with the holder's edits it may not hold.
  void showTagList(TagWrites::Ticket read, QList<UserTagBo> tags,
                   std::optional<QList<MarketContextBo>> destinations = std::nullopt);
  // The tag edit `write` answered (`patch` none: it changed nothing); reads the list once more
  // when a read shown meanwhile may not have held it.
  void settleTagWrite(TagWrites::Ticket write, TagWrites::Patch patch);

  // One of the three tag-list edits. `apply` builds the state of a success from its answer, and
  // `landedIn` that answer from the server's list, when the edit's own answer never came or it
  // was refused with `refusedAsDone`. `report` says, on those roads, what happened (none: the
  // ordinary message, or the failure alone), given the result found, whether it was refused and
  // whether the list could be read. `draftKey` keeps the name typed until a save of it is known.
  template <typename T>
  struct TagEdit {
    std::function<KeywordsState(const KeywordsState&, const T&)> apply;
    QString message;
    std::function<std::optional<T>(const QList<UserTagBo>&)> landedIn;
    std::optional<AppErrorCode> refusedAsDone = std::nullopt;
    std::function<std::optional<QString>(const std::optional<T>& found, bool refused, bool listRead)> report = {};
    std::optional<QString> draftKey = std::nullopt;
    QString typed = {};
    bool storeSettings = false;  // writes the table settings after a success
    bool reload = false;         // then loads the page shown again
  };
  // Shared frame of the three tag-list edits, started once the caller has checked that no edit
  // is loading.
  template <typename T>
  Task<void> editTags(Task<Result<T>> call, TagEdit<T> edit);
  // A write on the selection: `loading`, then on success `apply` and a load of `reloadPage`
  // (none: no reload); on failure `error`, and when the answer never came `unanswered` settles
  // what the server did, or without one `reloadPage` is loaded all the same.
  template <typename T>
  Task<void> runBulk(Task<Result<T>> call, std::function<KeywordsState(const KeywordsState&, const T&)> apply,
                     std::optional<int> reloadPage, std::function<Task<void>(AppError)> unanswered = {});
  // A delete of `keywordUuids` whose answer never came: what the server still tracks of them.
  Task<void> settleUnansweredDelete(QStringList keywordUuids, AppError error);

  // The data-update job of a context.
  Task<void> restoreUpdateJob(QString contextUuid, Generation::Ticket contextTicket);
  void startJobPolling(const QString& jobUuid, const QString& contextUuid, Generation::Ticket contextTicket);
  void stopJobPolling();
  // One tick; skipped while the previous poll of the same polling has not answered.
  void pollTick(const QString& jobUuid, const QString& contextUuid, Generation::Ticket contextTicket,
                Generation::Ticket pollTicket);
  Task<void> pollJob(QString jobUuid, QString contextUuid, Generation::Ticket contextTicket,
                     Generation::Ticket pollTicket);
  // A migration step dropped because another item is shown leaves the migration idle.
  void dropMigrationStep(Generation::Ticket migrationTicket);

  std::shared_ptr<PortfolioResearchService> m_research;
  std::shared_ptr<ProductAnalyticsService> m_analytics;
  std::shared_ptr<DesktopPreferencesService> m_preferences;
  QString m_owner;
  // Notes and tag names asked to be saved, until a save confirms them.
  std::shared_ptr<DraftKeeper> m_texts;

  // The home page's selection, none until the first loadFor.
  std::optional<PortfolioItemBo> m_item;
  std::optional<MarketContextBo> m_context;
  std::optional<Instant> m_fromUtc;
  std::optional<Instant> m_toUtc;

  Generation m_loadGeneration;
  Generation m_dashboardGeneration;
  Generation m_contextGeneration;
  Generation m_supportGeneration;
  TagWrites m_tagWrites;
  PageWrites m_pageWrites;  // favourite and note writes against the page reads

  [[maybe_unused]] const Clock& m_clock;
  Scheduler& m_scheduler;
  TimerHandle m_pollTimer;
  // Each polling (a request or a restored job) gets a ticket; cancelling the timer moves it on.
  Generation m_pollGeneration;
  bool m_pollInFlight = false;
  Generation m_migrationGeneration;

  // A note typed and not yet sent, with the version and note of its row it was typed over.
  struct PendingNote {
    std::optional<QString> note;
    KeywordNoteBase typedOver;
    QString typed;  // as the user typed it: the local copy
    // Where the row is found again on the server when the answer leaves its outcome open.
    QString contextUuid;
    QString keyword;
    // The server's row as shown when the save was asked, possibly newer than `typedOver`.
    std::optional<TrackedKeywordBo> shownBefore;
    PageWrites::Ticket write = 0;
  };
  // By keyword uuid: what a note of the user's own shown on the row stands over, the server's
  // version and note. It serves while the row shows that version.
  QHash<QString, KeywordNoteBase> m_localNoteBases;
  QHash<QString, PendingNote> m_pendingNotes;  // by keyword uuid
  SerialChain m_rowWrites;                     // favourite and note writes, one at a time

  // One answered write of this holder's own: the row's version it started from and the one the
  // server gave it.
  struct OwnRowWrite {
    QString keywordUuid;
    Instant from;
    Instant to;
  };
  static constexpr qsizetype kOwnRowWritesKept = 64;
  QList<OwnRowWrite> m_ownRowWrites;  // oldest first
  void rememberOwnRowWrite(const QString& keywordUuid, Instant from, Instant to);
  // `version` carried forward through the answers of this holder's own writes of that row.
  Instant afterOwnRowWrites(const QString& keywordUuid, Instant version) const;
  // One turn of the row writes: sends the write and applies its answer.
  Task<void> sendFavorite(QString keywordUuid, bool before, PageWrites::Ticket write);
  Task<void> sendPendingNote(QString keywordUuid);
  // What a note of the user's not answered yet shows of `row`: the text over the version it
  // stands on.
  TrackedKeywordBo withOwnNote(const TrackedKeywordBo& row, const QString& keywordUuid,
                               const std::optional<QString>& note) const;
  // `row` as the server gave it, with the row writes still running shown over it.
  TrackedKeywordBo withRunningWrites(const TrackedKeywordBo& row) const;
  // The server's answer for a row shown, with a note of the user's still `waiting` (if any) kept
  // on screen over it, and the favourites waiting.
  void showAnsweredRow(const TrackedKeywordBo& answer, const PendingNote* waiting, KeywordsState::Changes changes = {});
  // A note save that failed: `read` is the server's row read after it, if it was. The row never
  // goes back to a version older than the one shown; another writer's note replaces the user's
  // text on screen, which stays in the kept copy.
  void showUnsavedNote(const QString& keywordUuid, const PendingNote& pending, const AppError& error,
                       const std::optional<TrackedKeywordBo>& read);
};

}  // namespace qv
