// Loading, editing, autosaving and analysing the metadata draft of the selected app.
#include "state/metadata/metadata_workspace_cubit.h"

#include <QPointer>

#include <utility>

namespace qv {
namespace {

using MetadataStatus = MetadataWorkspaceStatus;

const QString kMetadataTitleField = QStringLiteral("title");
const QString kMetadataSubtitleField = QStringLiteral("subtitle");
const QString kMetadataKeywordField = QStringLiteral("keyword_field");

bool metadataAnyOverLimit(const MetadataWorkspaceState& state) {
  return state.overLimit(kMetadataTitleField) || state.overLimit(kMetadataSubtitleField) ||
         state.overLimit(kMetadataKeywordField);
}

MetadataWorkspaceState metadataLoadFailed(const AppError& error, std::optional<MetadataRuleSetBo> rules) {
  MetadataWorkspaceState failed;
  failed.status = MetadataStatus::error;
  failed.error = error;
  failed.rules = std::move(rules);
  return failed;
}

MetadataWorkspaceState metadataOpened(const MetadataDraftBo& draft, const MetadataRuleSetBo& rules) {
  MetadataWorkspaceState opened;
  opened.status = MetadataStatus::loaded;
  opened.draft = draft;
  opened.rules = rules;
  opened.title = draft.title;
  opened.subtitle = draft.subtitle;
  opened.keywordField = draft.keywordField;
  return opened;
}

// The texts of a save, to tell whether edits arrived while it was in flight.
struct MetadataTexts {
  QString title;
  QString subtitle;
  QString keywordField;
  bool operator==(const MetadataTexts&) const = default;
};

MetadataTexts metadataTextsOf(const MetadataWorkspaceState& state) {
  return {state.title, state.subtitle, state.keywordField};
}

}  // namespace

MetadataWorkspaceCubit::MetadataWorkspaceCubit(std::shared_ptr<WorkspaceMetadataService> metadata,
                                               Scheduler& scheduler, QObject* parent)
    : Cubit(MetadataWorkspaceState(), parent), m_metadata(std::move(metadata)), m_scheduler(scheduler) {}

std::optional<MetadataWorkspaceCubit::Owner> MetadataWorkspaceCubit::owner() const {
  if (!m_item || !m_context) return std::nullopt;
  const bool temporary = m_item->type == PortfolioItemType::temporary;
  return Owner{temporary ? QStringLiteral("temporary") : QStringLiteral("tracked"), m_item->uuid,
               m_context->storefront};
}

Task<void> MetadataWorkspaceCubit::loadFor(MarketContextBo context, PortfolioItemBo item) {
  if (isClosed()) co_return;
  QPointer<MetadataWorkspaceCubit> self(this);
  m_item = item;
  m_context = context;
  const Generation::Ticket ticket = m_generation.next();
  m_autosave.cancel();
  m_saveInFlight = false;
  m_saveQueued = false;
  emit(MetadataWorkspaceState{.status = MetadataStatus::loading});

  const Owner who = *owner();
  const auto metadata = m_metadata;
  // Both requests run at once.
  Task<Result<QList<MetadataDraftBo>>> listing = metadata->drafts(who.type, who.uuid);
  Task<Result<MetadataRuleSetBo>> reading = metadata->rules();
  const Result<QList<MetadataDraftBo>> drafts = co_await std::move(listing);
  const Result<MetadataRuleSetBo> rules = co_await std::move(reading);
  if (!self || !self->isActive(ticket)) co_return;
  if (drafts.isFailure()) {
    self->emit(metadataLoadFailed(drafts.error(), std::nullopt));
    co_return;
  }
  if (rules.isFailure()) {
    self->emit(metadataLoadFailed(rules.error(), std::nullopt));
    co_return;
  }

  std::optional<MetadataDraftBo> draft;
  for (const MetadataDraftBo& each : drafts.value()) {
    if (each.storefront == who.storefront) {
      draft = each;
      break;
    }
  }
  if (!draft) {
    Task<Result<MetadataDraftBo>> creating = metadata->create(who.type, who.uuid, who.storefront);
    const Result<MetadataDraftBo> created = co_await std::move(creating);
    if (!self || !self->isActive(ticket)) co_return;
    if (created.isFailure()) {
      self->emit(metadataLoadFailed(created.error(), rules.value()));
      co_return;
    }
    draft = created.value();
  }
  self->emit(metadataOpened(*draft, rules.value()));
  Task<void> analysing = self->analyze(ticket);
  co_await std::move(analysing);
}

void MetadataWorkspaceCubit::changeTitle(QString text) { change({.title = std::move(text)}); }

void MetadataWorkspaceCubit::changeSubtitle(QString text) { change({.subtitle = std::move(text)}); }

void MetadataWorkspaceCubit::changeKeywordField(QString text) { change({.keywordField = std::move(text)}); }

void MetadataWorkspaceCubit::change(const MetadataWorkspaceState::Changes& edit) {
  if (isClosed()) return;
  MetadataWorkspaceState::Changes changes = edit;
  changes.status = MetadataStatus::saving;
  changes.unsaved = true;
  changes.clearError = true;
  emit(state().copyWith(changes));
  QPointer<MetadataWorkspaceCubit> self(this);
  m_autosave = m_scheduler.singleShot(kAutosaveDelay, [self] {
    if (self && !self->isClosed()) detach(self->save());
  });
}

Task<void> MetadataWorkspaceCubit::save() {
  m_autosave.cancel();
  if (isClosed() || !state().draft) co_return;
  // Over a limit nothing is sent and nothing changes until the next edit.
  if (metadataAnyOverLimit(state())) co_return;
  if (m_saveInFlight) {
    m_saveQueued = true;
    co_return;
  }
  QPointer<MetadataWorkspaceCubit> self(this);
  const Generation::Ticket ticket = m_generation.current();
  m_saveInFlight = true;
  emit(state().copyWith({.status = MetadataStatus::saving}));

  const MetadataTexts sent = metadataTextsOf(state());
  Task<Result<MetadataDraftBo>> updating =
      m_metadata->update(*state().draft, sent.keywordField, sent.subtitle, sent.title);
  const Result<MetadataDraftBo> saved = co_await std::move(updating);
  if (!self || !self->isActive(ticket)) co_return;
  self->m_saveInFlight = false;
  const bool queued = std::exchange(self->m_saveQueued, false);

  if (saved.isFailure()) {
    const AppError& error = saved.error();
    const bool conflict = error.code() == AppErrorCode::conflict;
    self->emit(self->state().copyWith(
        {.status = conflict ? MetadataStatus::conflict : MetadataStatus::error, .error = error, .unsaved = true}));
    co_return;
  }
  // Edits made while this save was in flight are still to be saved: by the queued save, or by
  // the autosave their last edit started.
  const bool caughtUp = metadataTextsOf(self->state()) == sent;
  if (caughtUp) {
    self->emit(self->state().copyWith(
        {.status = MetadataStatus::loaded, .draft = saved.value(), .unsaved = false, .clearError = true}));
  } else {
    self->emit(self->state().copyWith({.draft = saved.value(), .clearError = true}));
  }
  if (queued) {
    // The waiting save sends the version just returned and has the texts analysed after it.
    Task<void> next = self->save();
    co_await std::move(next);
    co_return;
  }
  Task<void> analysing = self->analyze(ticket);
  co_await std::move(analysing);
}

Task<void> MetadataWorkspaceCubit::retry() {
  if (isClosed()) co_return;
  if (state().unsaved) {
    Task<void> saving = save();
    co_await std::move(saving);
    co_return;
  }
  Task<void> reopening = resolveConflict();
  co_await std::move(reopening);
}

Task<void> MetadataWorkspaceCubit::resolveConflict() {
  if (isClosed() || !m_item || !m_context) co_return;
  Task<void> loading = loadFor(*m_context, *m_item);
  co_await std::move(loading);
}

Task<void> MetadataWorkspaceCubit::analyze(Generation::Ticket ticket) {
  const std::optional<Owner> who = owner();
  if (!who || !isActive(ticket)) co_return;
  QPointer<MetadataWorkspaceCubit> self(this);
  const MetadataWorkspaceState& now = state();
  Task<Result<MetadataAnalysisBo>> analysing =
      m_metadata->analyze(now.keywordField, who->type, who->uuid, who->storefront, now.subtitle, now.title);
  const Result<MetadataAnalysisBo> analysis = co_await std::move(analysing);
  if (!self || !self->isActive(ticket)) co_return;
  // A failed analysis keeps the previous one; the page does not show this error.
  if (analysis.isSuccess()) {
    self->emit(self->state().copyWith({.analysis = analysis.value(), .clearError = true}));
  } else {
    self->emit(self->state().copyWith({.error = analysis.error()}));
  }
}

void MetadataWorkspaceCubit::close() {
  if (isClosed()) return;
  m_autosave.cancel();
  Cubit::close();
}

}  // namespace qv
