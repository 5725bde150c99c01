// Loading, choosing, activating and adding the market contexts of the selected portfolio item.
#include "state/research/app_context_cubit.h"

#include "entities/auth/normalized_email.h"

#include <QPointer>

#include <algorithm>
#include <utility>

namespace qv {
namespace {

// Enabled contexts in display order; equal sort orders keep the server's order.
QList<MarketContextBo> enabledInDisplayOrder(const QList<MarketContextBo>& contexts) {
  QList<MarketContextBo> enabled;
  for (const auto& context : contexts)
    if (context.enabled) enabled.append(context);
  std::stable_sort(enabled.begin(), enabled.end(),
                   [](const MarketContextBo& a, const MarketContextBo& b) { return a.sortOrder < b.sortOrder; });
  return enabled;
}

// A preference the store refuses or fails to write only means the item opens on another market
// next time; nothing waits for it.
Task<void> saveQuietly(std::shared_ptr<DesktopPreferencesService> preferences, QString owner, QString itemUuid,
                       QString contextUuid) {
  // The arguments are held by value because rememberContext detaches this task, so it can outlive
  // both its caller and the cubit.
  try {
    co_await preferences->saveLastMarketContext(owner, itemUuid, contextUuid);
  } catch (...) {
  }
}

}  // namespace

// The clock is kept by reference and must outlive the cubit. The owner is normalized once here, so
// reading and saving the last market use the same key.
AppContextCubit::AppContextCubit(std::shared_ptr<PortfolioResearchService> research,
                                 std::shared_ptr<ProductCatalogService> catalog,
                                 std::shared_ptr<DesktopPreferencesService> preferences, const QString& ownerUserId,
                                 const Clock& clock, QObject* parent)
    : Cubit(AppContextState(), parent),
      m_research(std::move(research)),
      m_catalog(std::move(catalog)),
      m_preferences(std::move(preferences)),
      m_owner(normalizedEmail(ownerUserId)),
      m_clock(clock) {}

Task<void> AppContextCubit::loadFor(PortfolioItemBo item) {
  if (isClosed()) co_return;
  // A new ticket makes operations still awaiting an answer stale: they compare their own ticket
  // after the wait and leave without emitting.
  const Generation::Ticket ticket = m_generation.next();
  m_item = item;
  m_failedActivation.reset();
  // A period already in the state is kept as it is, its end included; it is not moved forward to
  // the current time. That takes a call of selectPreset.
  const AppDateRange range = state().fromUtc && state().toUtc
                                 ? AppDateRange{*state().fromUtc, *state().toUtc}
                                 : presetRange(AppDatePreset::thirtyDays, m_clock.now());
  // The add operation is reset here as well, because an add overtaken by this load returns without
  // emitting. Its status would otherwise stay at loading, which makes beginAddingContext and
  // addContext do nothing.
  emit(state().copyWith({.status = AppContextStatus::loading,
                         .ownerItemUuid = item.uuid,
                         .range = range,
                         .itemGone = false,
                         .contextPickerOpen = false,
                         .contextOperationStatus = AppContextOperationStatus::idle,
                         .clearActive = true,
                         .clearError = true,
                         .clearContextOperationError = true}));

  // The cubit may be destroyed while the calls are out, so the guard and the services are copied
  // into the coroutine first. After a wait, no member may be touched until `self` has been
  // checked.
  QPointer<AppContextCubit> self(this);
  const auto research = m_research;
  const auto catalog = m_catalog;
  // Both start now and run side by side; the tasks are named first (GCC 12 and `?:` in co_await).
  Task<Result<QList<MarketContextBo>>> contextsCall = research->contexts(valueName(item.type), item.uuid);
  std::optional<Task<Result<PageBo<CatalogStorefrontBo>>>> storefrontsCall;
  // The test is for an empty list, not for a first load, so storefronts that failed to arrive are
  // asked for again by the next load.
  if (state().storefronts.isEmpty()) storefrontsCall.emplace(catalog->storefronts(1));
  const Result<QList<MarketContextBo>> contexts = co_await std::move(contextsCall);
  std::optional<Result<PageBo<CatalogStorefrontBo>>> storefronts;
  if (storefrontsCall) storefronts.emplace(co_await std::move(*storefrontsCall));
  // One check after both waits is enough because the lines between them use locals. `self` has to
  // be tested first, since the other two conditions read members.
  if (!self || isClosed() || !m_generation.isCurrent(ticket)) co_return;

  // A failure to get the storefronts is not shown as an error. The list in the state is kept, and
  // while it is empty beginAddingContext does not open the picker.
  const QList<CatalogStorefrontBo> offered =
      storefronts && storefronts->isSuccess() ? storefronts->value().items : state().storefronts;
  if (contexts.isFailure()) {
    // m_failedActivation was cleared at the start, so a retry after this repeats the whole load.
    // Any error other than "not found" leaves the item marked as still existing.
    emit(state().copyWith({.status = AppContextStatus::error,
                           .error = contexts.error(),
                           .itemGone = contexts.error().code() == AppErrorCode::notFound,
                           .clearActive = true}));
    co_return;
  }
  const QList<MarketContextBo> enabled = enabledInDisplayOrder(contexts.value());
  // Empty means that no context is enabled. Disabled ones are still passed on in the state's list.
  if (enabled.isEmpty()) {
    emit(state().copyWith({.status = AppContextStatus::empty,
                           .contexts = contexts.value(),
                           .storefronts = offered,
                           .clearActive = true}));
    co_return;
  }
  // The storefronts are stored before the activation because activate does not carry them; without
  // this step they would be lost whether it succeeds or fails.
  emit(state().copyWith({.storefronts = offered}));
  Task<void> activating = activate(ticket, contexts.value(), chooseContext(enabled, item.uuid));
  co_await std::move(activating);
}

// The list must not be empty, since its first element is taken; loadFor deals with the empty case
// before calling. A remembered context that is no longer enabled is passed over and the selection
// times decide.
MarketContextBo AppContextCubit::chooseContext(const QList<MarketContextBo>& enabled, const QString& itemUuid) const {
  if (const auto remembered = m_preferences->readLastMarketContext(m_owner, itemUuid)) {
    for (const auto& context : enabled)
      if (context.uuid == *remembered) return context;
  }
  // Never selected counts as the epoch; the first in display order wins a tie.
  const auto selectedAt = [](const MarketContextBo& context) { return context.lastSelected.value_or(Instant()); };
  MarketContextBo chosen = enabled.first();
  // With A selected at 10:00, B at 12:00 and C not at all, B is chosen. When none has a time, all
  // count as equal and the strict comparison leaves the first one in place.
  for (const auto& context : enabled)
    if (selectedAt(context) > selectedAt(chosen)) chosen = context;
  return chosen;
}

// The ticket comes from the caller instead of being drawn here, so a load, a selection or a retry
// stays one operation from its first emit to the end of its activation.
Task<void> AppContextCubit::activate(Generation::Ticket ticket, QList<MarketContextBo> contexts, MarketContextBo chosen) {
  QPointer<AppContextCubit> self(this);
  const auto research = m_research;
  // Tasks are named before they are awaited: GCC 12 destroys the default CallContext of a call
  // inside a co_await expression twice.
  Task<Result<MarketContextBo>> selecting = research->selectContext(chosen.uuid);
  const Result<MarketContextBo> selected = co_await std::move(selecting);
  if (!self || isClosed() || !m_generation.isCurrent(ticket)) co_return;

  if (selected.isFailure()) {
    // Kept so that retry can repeat just this activation instead of the whole load.
    m_failedActivation = chosen;
    // The list is part of the failure too: when loadFor led here, the state does not hold it yet,
    // and retry takes its list from the state.
    emit(state().copyWith({.status = AppContextStatus::error,
                           .contexts = contexts,
                           .error = selected.error(),
                           .clearActive = true}));
    co_return;
  }
  emit(state().copyWith({.status = AppContextStatus::loaded,
                         .contexts = contexts,
                         .active = selected.value(),
                         .clearError = true}));
  // Saved after the server accepted the selection, so a market that could not be activated does
  // not become the remembered one. m_item is still the right item, because replacing it takes a
  // new ticket and this one was just found current.
  if (m_item) rememberContext(m_item->uuid, selected.value().uuid);
}

void AppContextCubit::rememberContext(const QString& itemUuid, const QString& contextUuid) {
  // Nobody awaits this task; saveQuietly swallows its exceptions, so a failed write does not reach
  // the operation that started it.
  detach(saveQuietly(m_preferences, m_owner, itemUuid, contextUuid));
}

Task<void> AppContextCubit::selectContext(QString uuid) {
  if (isClosed()) co_return;
  const auto& contexts = state().contexts;
  const auto found = std::find_if(contexts.begin(), contexts.end(),
                                  [&](const MarketContextBo& context) { return context.uuid == uuid; });
  if (found == contexts.end() || !found->enabled) co_return;
  // A running or failed activation has cleared `active`, so the same market can be chosen again
  // after a failure.
  if (state().active && state().active->uuid == uuid) co_return;
  // Both copies are made before the emit below, because `contexts` and `found` refer into the
  // state that it replaces.
  const MarketContextBo chosen = *found;
  const QList<MarketContextBo> listed = contexts;
  const Generation::Ticket ticket = m_generation.next();
  m_failedActivation.reset();
  emit(state().copyWith({.status = AppContextStatus::loading, .clearActive = true, .clearError = true}));
  co_await activate(ticket, listed, chosen);
}

Task<void> AppContextCubit::select(PortfolioItemBo item) {
  if (isClosed()) co_return;
  const AppContextState& shown = state();
  // The empty status does not count as failed, so choosing an item without enabled markets again
  // does not repeat its load.
  const bool failed = shown.status == AppContextStatus::error || shown.status == AppContextStatus::initial;
  // This also holds in the middle of a load, because loadFor puts the item's uuid into the state
  // before its first wait.
  if (shown.ownerItemUuid == item.uuid && !failed) co_return;
  Task<void> loading = loadFor(std::move(item));
  co_await std::move(loading);
}

Task<void> AppContextCubit::retry() {
  if (isClosed() || state().status != AppContextStatus::error || !m_item) co_return;
  // A market that has gone is not asked for again: the item's markets are read afresh.
  const bool marketGone = state().error && state().error->code() == AppErrorCode::notFound;
  // loadFor and selectContext clear m_failedActivation when they start and activate sets it on
  // failure, so a value here means that the activation failed and not the load.
  if (m_failedActivation && !marketGone) {
    // Taken out before the new attempt, so it does not linger after a success; activate stores it
    // again on another failure.
    const MarketContextBo chosen = *std::exchange(m_failedActivation, std::nullopt);
    const QList<MarketContextBo> listed = state().contexts;
    const Generation::Ticket ticket = m_generation.next();
    emit(state().copyWith({.status = AppContextStatus::loading, .clearActive = true, .clearError = true}));
    Task<void> activating = activate(ticket, listed, chosen);
    co_await std::move(activating);
    co_return;
  }
  // loadFor takes its item by value, so its assignment to m_item does not disturb its own
  // argument.
  Task<void> loading = loadFor(*m_item);
  co_await std::move(loading);
}

void AppContextCubit::selectPreset(AppDatePreset preset) {
  // No ticket is drawn, so a running load goes on. The new period survives it, because loadFor
  // sets the range before its first wait and not afterwards.
  emit(state().copyWith({.preset = preset, .range = presetRange(preset, m_clock.now())}));
}

void AppContextCubit::beginAddingContext() {
  // Going on while an add runs would set its status back to idle, and addContext relies on that
  // status to refuse a second add.
  if (state().storefronts.isEmpty() || state().contextOperationStatus == AppContextOperationStatus::loading) return;
  emit(state().copyWith({.contextPickerOpen = true,
                         .contextOperationStatus = AppContextOperationStatus::idle,
                         .clearContextOperationError = true}));
}

Task<void> AppContextCubit::addContext(QString storefront) {
  if (isClosed() || !m_item || state().contextOperationStatus == AppContextOperationStatus::loading) co_return;
  const PortfolioItemBo item = *m_item;
  const Generation::Ticket ticket = m_generation.next();
  emit(state().copyWith({.contextPickerOpen = true,
                         .contextOperationStatus = AppContextOperationStatus::loading,
                         .clearContextOperationError = true}));

  QPointer<AppContextCubit> self(this);
  const auto research = m_research;
  Task<Result<MarketContextBo>> creating = research->createContext(valueName(item.type), item.uuid, storefront);
  const Result<MarketContextBo> created = co_await std::move(creating);
  if (!self || isClosed() || !m_generation.isCurrent(ticket)) co_return;

  if (created.isFailure()) {
    // The add-market fields alone change: the listed markets and the active one stay, and the
    // picker remains open for another try.
    emit(state().copyWith(
        {.contextOperationStatus = AppContextOperationStatus::error, .contextOperationError = created.error()}));
    co_return;
  }
  const MarketContextBo context = created.value();
  // The server may answer a context the item already had: it is listed once, at the end.
  QList<MarketContextBo> contexts;
  // With A, B and C listed and B answered, the result is A, C, B, where B holds the new answer.
  for (const auto& listed : state().contexts)
    if (listed.uuid != context.uuid) contexts.append(listed);
  contexts.append(context);
  // The market is shown active straight from the answer to its creation, without waiting for the
  // selection call below. This also ends an empty or error status left by an earlier load.
  emit(state().copyWith({.status = AppContextStatus::loaded,
                         .contexts = contexts,
                         .active = context,
                         .contextPickerOpen = false,
                         .contextOperationStatus = AppContextOperationStatus::idle,
                         .clearError = true,
                         .clearContextOperationError = true}));
  rememberContext(item.uuid, context.uuid);
  // The add's own ticket is passed on, so a later load, selection or add makes the answer to this
  // call stale.
  detach(recordSelection(self, research, ticket, context.uuid));
}

// Static, with the cubit passed as a guarded pointer, because the detached task may outlive it;
// members are reached through `self` after it has been checked.
Task<void> AppContextCubit::recordSelection(QPointer<AppContextCubit> self,
                                            std::shared_ptr<PortfolioResearchService> research,
                                            Generation::Ticket ticket, QString contextUuid) {
  // The result is produced inside the try block but read after it. Past the catch it always holds
  // a value, since the catch returns.
  std::optional<Result<MarketContextBo>> selected;
  try {
    Task<Result<MarketContextBo>> selecting = research->selectContext(contextUuid);
    selected.emplace(co_await std::move(selecting));
  } catch (...) {
    co_return;  // the context is shown already; the server's timestamp can wait for the next load
  }
  // A failed selection is dropped silently as well; the market stays shown as its creation
  // answered it.
  if (!self || self->isClosed() || !self->m_generation.isCurrent(ticket) || selected->isFailure()) co_return;

  const MarketContextBo& answered = selected->value();
  const AppContextState& current = self->state();
  // The changes are built on the state of this moment, so a preset chosen or a picker opened
  // during the call is kept. The entry is replaced in place and the order stays the same.
  QList<MarketContextBo> contexts = current.contexts;
  for (auto& listed : contexts)
    if (listed.uuid == contextUuid) listed = answered;
  AppContextState::Changes changes{.contexts = contexts};
  if (current.active && current.active->uuid == contextUuid) changes.active = answered;
  self->emit(current.copyWith(changes));
}

}  // namespace qv
