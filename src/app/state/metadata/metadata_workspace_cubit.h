// The state holder of the metadata workspace: opens (or creates) the private draft of the
// selected app in the active storefront with the listing limits, keeps the user's edits, saves
// them 700 ms after the last one, tells a version conflict from other failures, and has the texts
// analysed after every load and every save. One per workspace mode.
//
// `loadFor` is the only step that moves the load generation: every answer of an earlier load,
// save or analysis is then dropped, and a pending autosave is cancelled. A save is refused
// locally, without a request or a state change, while any text is over its limit.
//
// Saves run one at a time: one asked for while another is in flight waits for it and then sends
// the version it returned, so quick edits never make the server refuse our own outdated version.
// A save that succeeds while newer edits wait keeps the status `saving` and `unsaved` true.
// Answers after `close()` change nothing.
#pragma once

#include "core/clock.h"
#include "core/cubit.h"
#include "core/generation.h"
#include "core/task.h"
#include "entities/portfolio/portfolio_item_bo.h"
#include "entities/research/market_context_bo.h"
#include "services/metadata/workspace_metadata_service.h"
#include "state/metadata/metadata_workspace_state.h"

#include <QString>

#include <memory>
#include <optional>

namespace qv {

class MetadataWorkspaceCubit final : public Cubit<MetadataWorkspaceState> {
  Q_OBJECT

 public:
  static constexpr Duration kAutosaveDelay = std::chrono::milliseconds(700);

  explicit MetadataWorkspaceCubit(std::shared_ptr<WorkspaceMetadataService> metadata,
                                  Scheduler& scheduler = systemScheduler(), QObject* parent = nullptr);

  // Opens the draft of `item` for the storefront of `context`, creating it when the app has none
  // there (the storefront must match exactly, letter case included).
  Task<void> loadFor(MarketContextBo context, PortfolioItemBo item);
  // One edit of one field: status `saving` at once, the autosave restarted.
  void changeTitle(QString text);
  void changeSubtitle(QString text);
  void changeKeywordField(QString text);
  // Saves the edited texts now (the autosave calls this).
  Task<void> save();
  // Saves again when edits are unsaved, otherwise reopens the draft.
  Task<void> retry();
  // Reopens the stored draft, dropping local edits; nothing before the first `loadFor`.
  Task<void> resolveConflict();
  void close() override;

 private:
  struct Owner {
    QString type;  // "tracked" or "temporary"
    QString uuid;
    QString storefront;
  };

  void change(const MetadataWorkspaceState::Changes& edit);
  std::optional<Owner> owner() const;
  bool isActive(Generation::Ticket ticket) const { return !isClosed() && m_generation.isCurrent(ticket); }
  // Analyses the texts of the state now and applies the answer while `ticket` is current.
  Task<void> analyze(Generation::Ticket ticket);

  std::shared_ptr<WorkspaceMetadataService> m_metadata;
  Scheduler& m_scheduler;
  std::optional<PortfolioItemBo> m_item;
  std::optional<MarketContextBo> m_context;
  Generation m_generation;
  TimerHandle m_autosave;
  bool m_saveInFlight = false;  // of the current generation
  bool m_saveQueued = false;    // asked for while one was in flight
};

}  // namespace qv
