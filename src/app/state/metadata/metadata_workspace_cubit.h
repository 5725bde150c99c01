// The state holder of the metadata workspace: opens (or creates) the private draft of the
// selected app in the active storefront with the listing limits, keeps the user's edits, saves
// them 700 ms after the last one, tells a version conflict from other failures, and has the texts
// analysed after every load and every save. One per workspace mode.
//
// Nothing typed is lost. Every edit the server has not confirmed is also kept in the DraftStore
// (owner = the holder's scope, key "metadata/<owner type>/<uuid>/<storefront>/<field>", plus the
// version it was edited from under "…/version"), removed once a save returns with no newer edit,
// and then only the fields the store still holds as saved: a newer copy kept for the same draft,
// also by the holder that replaced this one for the same owner, stays with its version.
// Opening that draft again puts the kept texts back and saves them, or shows a conflict when the
// server's version moved on meanwhile.
//
// `loadFor` is the only step that moves the load generation: every answer of an earlier load,
// save or analysis is then dropped. Before it opens the next draft it sends the pending save of
// the one it leaves (a waiting autosave, a queued save or a failed one), for that draft; `close()`
// does the same and hands that last save to `finalWrites()`, which the quit waits for.
//
// Saves of one draft run one at a time: one asked for while another is in flight waits for it and
// then sends the version it returned, so quick edits never make the server refuse our own
// outdated version. A save that succeeds while newer edits wait keeps `unsaved` true. A save
// refused with 401 before the session was renewed is sent once more (a new call, a new
// idempotency key).
//
// A text over its limit is never sent, and nothing counts as saving: the status is `loaded` with
// `unsaved` true until the text fits again. After a conflict, `keepMine` saves the user's texts
// over the server's current version and `resolveConflict` drops them (and their local copy).
#pragma once

#include "core/clock.h"
#include "core/cubit.h"
#include "core/generation.h"
#include "core/task.h"
#include "entities/portfolio/portfolio_item_bo.h"
#include "entities/research/market_context_bo.h"
#include "services/metadata/workspace_metadata_service.h"
#include "services/storage/draft_store.h"
#include "state/metadata/metadata_workspace_state.h"

#include <QString>

#include <memory>
#include <optional>

namespace qv {

struct MetadataSaveLine;

class MetadataWorkspaceCubit final : public Cubit<MetadataWorkspaceState> {
  Q_OBJECT

 public:
  static constexpr Duration kAutosaveDelay = std::chrono::milliseconds(700);

  // Without `drafts` (or with an empty `owner`) nothing is kept locally.
  explicit MetadataWorkspaceCubit(std::shared_ptr<WorkspaceMetadataService> metadata,
                                  Scheduler& scheduler = systemScheduler(), QObject* parent = nullptr,
                                  std::shared_ptr<DraftStore> drafts = nullptr, QString owner = {});
  ~MetadataWorkspaceCubit() override;

  // Opens the draft of `item` for the storefront of `context`, creating it when the app has none
  // there (the storefront must match exactly, letter case included).
  Task<void> loadFor(MarketContextBo context, PortfolioItemBo item);
  // One edit of one field: status `saving` at once (`loaded` while a text is over its limit),
  // the autosave restarted, the local copy written.
  void changeTitle(QString text);
  void changeSubtitle(QString text);
  void changeKeywordField(QString text);
  // Saves the edited texts now (the autosave calls this).
  Task<void> save();
  // Saves again when edits are unsaved, otherwise reopens the draft.
  Task<void> retry();
  // After a conflict: reads the server's current version of the draft and saves the edited texts
  // over it.
  Task<void> keepMine();
  // Reopens the stored draft, dropping local edits and their local copy; nothing before the first
  // `loadFor`.
  Task<void> resolveConflict();
  void close() override;

  // The local-copy key of `field` ("title", "subtitle", "keyword_field", "version") of a draft.
  static QString draftKey(const QString& ownerType, const QString& ownerUuid, const QString& storefront,
                          const QString& field);

 private:
  struct Owner {
    QString type;  // "tracked" or "temporary"
    QString uuid;
    QString storefront;
  };

  Task<void> open(MarketContextBo context, PortfolioItemBo item, bool flushLeft);
  void change(const MetadataWorkspaceState::Changes& edit, const QString& field, const QString& text);
  std::optional<Owner> owner() const;
  bool isActive(Generation::Ticket ticket) const { return !isClosed() && m_generation.isCurrent(ticket); }
  // Sends the edits of the draft being left, when any wait to be sent; the task ends with it.
  std::optional<Task<void>> flushLeft();
  // Analyses the texts of the state now and applies the answer while `ticket` is current.
  Task<void> analyze(Generation::Ticket ticket);

  std::shared_ptr<WorkspaceMetadataService> m_metadata;
  Scheduler& m_scheduler;
  std::shared_ptr<DraftStore> m_drafts;
  QString m_owner;
  std::optional<PortfolioItemBo> m_item;
  std::optional<MarketContextBo> m_context;
  Generation m_generation;
  TimerHandle m_autosave;
  bool m_autosavePending = false;
  // The saves of the draft shown: its latest version, one save at a time.
  std::shared_ptr<MetadataSaveLine> m_line;
  bool m_saveInFlight = false;  // of the current generation
  bool m_saveQueued = false;    // asked for while one was in flight
};

}  // namespace qv
