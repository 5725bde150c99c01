// Loading, editing, autosaving and analysing the metadata draft of the selected app, and keeping
// its unsent texts on this machine.
#include "state/metadata/metadata_workspace_cubit.h"

#include "core/final_writes.h"
#include "core/serial_chain.h"
#include "services/http/write_after_renewal.h"

#include <QPointer>

#include <utility>

namespace qv {
namespace {

using MetadataStatus = MetadataWorkspaceStatus;

const QString kMetadataTitleField = QStringLiteral("title");
const QString kMetadataSubtitleField = QStringLiteral("subtitle");
const QString kMetadataKeywordField = QStringLiteral("keyword_field");
const QString kMetadataVersionField = QStringLiteral("version");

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

// What a reopened draft found kept from an earlier session: the version it was typed over.
const AppError& metadataKeptOverNewerVersion() {
  static const AppError error(AppErrorCode::conflict, QStringLiteral("El borrador cambió en otro equipo."));
  return error;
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

// The saves of one opened draft, shared with the saves still running for it after the holder
// moved on or closed: the version the server last returned, the texts last typed, where their
// local copy lives, and the chain that sends one save at a time.
struct MetadataSaveLine {
  MetadataDraftBo draft;
  MetadataTexts typed;
  std::shared_ptr<WorkspaceMetadataService> metadata;
  std::shared_ptr<DraftStore> drafts;  // null: nothing kept locally
  QString owner;
  QString ownerType;
  QString ownerUuid;
  QString storefront;
  std::optional<std::int64_t> keptVersion;  // the version written beside the local copy
  SerialChain saves;

  QString key(const QString& field) const {
    return MetadataWorkspaceCubit::draftKey(ownerType, ownerUuid, storefront, field);
  }

  // The version beside the local copy follows the one the kept texts now go out over.
  void keepVersion() {
    if (!drafts || !keptVersion) return;
    keptVersion = draft.version;
    detach(drafts->put(owner, key(kMetadataVersionField), QString::number(draft.version)));
  }

  void keep(const QString& field, const QString& text) {
    if (!drafts) return;
    detach(drafts->put(owner, key(field), text));
    if (keptVersion != draft.version) {
      keptVersion = draft.version;
      detach(drafts->put(owner, key(kMetadataVersionField), QString::number(draft.version)));
    }
  }

  void forget() {
    if (!drafts) return;
    for (const QString& field : {kMetadataTitleField, kMetadataSubtitleField, kMetadataKeywordField, kMetadataVersionField})
      detach(drafts->remove(owner, key(field)));
    keptVersion.reset();
  }

  // The server has `texts`: a kept field goes only if it still holds that text, so a newer copy,
  // kept here or by the holder that replaced this one, stays with the version beside it.
  void confirmed(const MetadataTexts& texts) {
    if (!drafts) return;
    detach(drafts->removeIf(owner,
                            {{key(kMetadataTitleField), texts.title},
                             {key(kMetadataSubtitleField), texts.subtitle},
                             {key(kMetadataKeywordField), texts.keywordField}},
                            {key(kMetadataVersionField)}));
    keptVersion.reset();
  }

  // Sends `texts` over the latest version once the saves before it have ended; a success makes
  // its version the latest and, when nothing newer was typed, drops the local copy.
  static Task<Result<MetadataDraftBo>> send(std::shared_ptr<MetadataSaveLine> line, MetadataTexts texts) {
    return line->saves.run([line, texts]() -> Task<Result<MetadataDraftBo>> {
      const auto metadata = line->metadata;
      const MetadataDraftBo base = line->draft;
      Result<MetadataDraftBo> saved = co_await repeatedOnceAfterRenewal<MetadataDraftBo>([metadata, base, texts] {
        return metadata->update(base, texts.keywordField, texts.subtitle, texts.title);
      });
      if (saved.isSuccess()) {
        line->draft = saved.value();
        if (line->typed == texts) {
          line->confirmed(texts);
        } else {
          line->keepVersion();  // the newer texts go out over this version now
        }
      }
      co_return saved;
    });
  }

  static Task<void> flush(std::shared_ptr<MetadataSaveLine> line, MetadataTexts texts) {
    co_await send(line, std::move(texts));  // a failure keeps the local copy for the next opening
  }

  // Ends once every save sent on this line has ended.
  static Task<void> settled(std::shared_ptr<MetadataSaveLine> line) {
    co_await line->saves.run([]() -> Task<void> { co_return; });
  }
};

QString MetadataWorkspaceCubit::draftKey(const QString& ownerType, const QString& ownerUuid,
                                         const QString& storefront, const QString& field) {
  return QStringLiteral("metadata/%1/%2/%3/%4").arg(ownerType, ownerUuid, storefront, field);
}

MetadataWorkspaceCubit::MetadataWorkspaceCubit(std::shared_ptr<WorkspaceMetadataService> metadata,
                                               Scheduler& scheduler, QObject* parent,
                                               std::shared_ptr<DraftStore> drafts, QString owner)
    : Cubit(MetadataWorkspaceState(), parent),
      m_metadata(std::move(metadata)),
      m_scheduler(scheduler),
      m_drafts(owner.trimmed().isEmpty() ? nullptr : std::move(drafts)),
      m_owner(std::move(owner)) {}

MetadataWorkspaceCubit::~MetadataWorkspaceCubit() = default;

std::optional<MetadataWorkspaceCubit::Owner> MetadataWorkspaceCubit::owner() const {
  if (!m_item || !m_context) return std::nullopt;
  const bool temporary = m_item->type == PortfolioItemType::temporary;
  return Owner{temporary ? QStringLiteral("temporary") : QStringLiteral("tracked"), m_item->uuid,
               m_context->storefront};
}

Task<void> MetadataWorkspaceCubit::loadFor(MarketContextBo context, PortfolioItemBo item) {
  Task<void> opening = open(std::move(context), std::move(item), true);
  co_await std::move(opening);
}

std::optional<Task<void>> MetadataWorkspaceCubit::flushLeft() {
  const bool waiting = m_autosavePending || m_saveQueued ||
                       (state().status == MetadataStatus::error && state().unsaved);
  m_autosave.cancel();
  m_autosavePending = false;
  m_saveQueued = false;
  if (!waiting || !m_line || !state().draft || !state().unsaved) return std::nullopt;
  // Refused anyway: the local copy keeps them for the next opening.
  if (metadataAnyOverLimit(state()) || state().status == MetadataStatus::conflict) return std::nullopt;
  return MetadataSaveLine::flush(m_line, metadataTextsOf(state()));
}

Task<void> MetadataWorkspaceCubit::open(MarketContextBo context, PortfolioItemBo item, bool sendLeft) {
  if (isClosed()) co_return;
  QPointer<MetadataWorkspaceCubit> self(this);
  const std::optional<Owner> left = owner();
  std::optional<Task<void>> flushing;
  if (sendLeft) {
    flushing = flushLeft();
  } else {
    m_autosave.cancel();
    m_autosavePending = false;
    m_saveQueued = false;
  }
  std::shared_ptr<MetadataSaveLine> leftLine = std::exchange(m_line, nullptr);
  m_item = item;
  m_context = context;
  const Generation::Ticket ticket = m_generation.next();
  m_saveInFlight = false;
  emit(MetadataWorkspaceState{.status = MetadataStatus::loading});

  const Owner who = *owner();
  const bool sameDraft = left && left->type == who.type && left->uuid == who.uuid && left->storefront == who.storefront;
  if (flushing) {
    // Reopening the same draft reads it after the save that leaves it; another draft does not wait.
    if (sameDraft) {
      co_await std::move(*flushing);
    } else {
      finalWrites().track(std::move(*flushing));
    }
  }
  if (sameDraft && leftLine) co_await MetadataSaveLine::settled(leftLine);
  if (!self || !self->isActive(ticket)) co_return;

  const auto metadata = m_metadata;
  const auto drafts = m_drafts;
  const QString keeper = m_owner;
  // Both requests run at once.
  Task<Result<QList<MetadataDraftBo>>> listing = metadata->drafts(who.type, who.uuid);
  Task<Result<MetadataRuleSetBo>> reading = metadata->rules();
  const Result<QList<MetadataDraftBo>> listed = co_await std::move(listing);
  const Result<MetadataRuleSetBo> rules = co_await std::move(reading);
  if (!self || !self->isActive(ticket)) co_return;
  if (listed.isFailure()) {
    self->emit(metadataLoadFailed(listed.error(), std::nullopt));
    co_return;
  }
  if (rules.isFailure()) {
    self->emit(metadataLoadFailed(rules.error(), std::nullopt));
    co_return;
  }

  std::optional<MetadataDraftBo> draft;
  for (const MetadataDraftBo& each : listed.value()) {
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

  auto line = std::make_shared<MetadataSaveLine>();
  line->draft = *draft;
  line->typed = {draft->title, draft->subtitle, draft->keywordField};
  line->metadata = metadata;
  line->drafts = drafts;
  line->owner = keeper;
  line->ownerType = who.type;
  line->ownerUuid = who.uuid;
  line->storefront = who.storefront;
  MetadataWorkspaceState opened = metadataOpened(*draft, rules.value());

  // Texts typed into this draft earlier and never confirmed come back.
  bool restored = false;
  bool typedOverOlder = false;
  if (drafts) {
    std::optional<QString> kept[4];
    const QString fields[4] = {kMetadataTitleField, kMetadataSubtitleField, kMetadataKeywordField, kMetadataVersionField};
    for (int i = 0; i < 4; ++i) {
      Task<std::optional<QString>> taking = drafts->take(keeper, line->key(fields[i]));
      kept[i] = co_await std::move(taking);
    }
    if (!self || !self->isActive(ticket)) co_return;
    if (kept[0]) opened.title = *kept[0];
    if (kept[1]) opened.subtitle = *kept[1];
    if (kept[2]) opened.keywordField = *kept[2];
    const MetadataTexts texts = metadataTextsOf(opened);
    if (kept[0] || kept[1] || kept[2]) {
      line->typed = texts;
      bool numeric = false;
      const std::int64_t version = kept[3] ? kept[3]->toLongLong(&numeric) : 0;
      if (numeric) line->keptVersion = version;
      typedOverOlder = !numeric || version != draft->version;
      // Until the user chooses, their texts still go out over the version they were typed on,
      // which the server refuses.
      if (typedOverOlder) line->draft.version = numeric ? version : 0;
      restored = typedOverOlder || texts != MetadataTexts{draft->title, draft->subtitle, draft->keywordField};
      if (!restored) line->confirmed(texts);
    }
  }
  self->m_line = line;
  if (restored && typedOverOlder) {
    opened.status = MetadataStatus::conflict;
    opened.error = metadataKeptOverNewerVersion();
    opened.unsaved = true;
  } else if (restored) {
    opened.status = metadataAnyOverLimit(opened) ? MetadataStatus::loaded : MetadataStatus::saving;
    opened.unsaved = true;
  }
  self->emit(opened);
  if (restored && !typedOverOlder && !metadataAnyOverLimit(opened)) {
    Task<void> saving = self->save();
    co_await std::move(saving);
    co_return;
  }
  Task<void> analysing = self->analyze(ticket);
  co_await std::move(analysing);
}

void MetadataWorkspaceCubit::changeTitle(QString text) { change({.title = text}, kMetadataTitleField, text); }

void MetadataWorkspaceCubit::changeSubtitle(QString text) {
  change({.subtitle = text}, kMetadataSubtitleField, text);
}

void MetadataWorkspaceCubit::changeKeywordField(QString text) {
  change({.keywordField = text}, kMetadataKeywordField, text);
}

void MetadataWorkspaceCubit::change(const MetadataWorkspaceState::Changes& edit, const QString& field,
                                    const QString& text) {
  if (isClosed()) return;
  MetadataWorkspaceState::Changes changes = edit;
  // A text over its limit is never sent, so nothing is saving until it fits.
  const bool over = metadataAnyOverLimit(state().copyWith(edit));
  changes.status = over ? MetadataStatus::loaded : MetadataStatus::saving;
  changes.unsaved = true;
  changes.clearError = true;
  emit(state().copyWith(changes));
  if (m_line) {
    m_line->typed = metadataTextsOf(state());
    m_line->keep(field, text);
  }
  m_autosave.cancel();
  m_autosavePending = !over;
  if (over) return;
  QPointer<MetadataWorkspaceCubit> self(this);
  m_autosave = m_scheduler.singleShot(kAutosaveDelay, [self] {
    if (!self || self->isClosed()) return;
    self->m_autosavePending = false;
    detach(self->save());
  });
}

Task<void> MetadataWorkspaceCubit::save() {
  m_autosave.cancel();
  m_autosavePending = false;
  if (isClosed() || !state().draft || !m_line) co_return;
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
  Task<Result<MetadataDraftBo>> updating = MetadataSaveLine::send(m_line, sent);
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
  // the autosave their last edit started (none while a text is over its limit).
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
  if (!m_item || !m_context) co_return;
  Task<void> reopening = open(*m_context, *m_item, false);
  co_await std::move(reopening);
}

Task<void> MetadataWorkspaceCubit::keepMine() {
  const std::optional<Owner> who = owner();
  if (isClosed() || !who || !m_line || !state().draft || m_saveInFlight) co_return;
  QPointer<MetadataWorkspaceCubit> self(this);
  const Generation::Ticket ticket = m_generation.current();
  const auto metadata = m_metadata;
  const std::shared_ptr<MetadataSaveLine> line = m_line;
  Task<Result<QList<MetadataDraftBo>>> listing = metadata->drafts(who->type, who->uuid);
  const Result<QList<MetadataDraftBo>> listed = co_await std::move(listing);
  if (!self || !self->isActive(ticket)) co_return;
  std::optional<MetadataDraftBo> current;
  if (listed.isSuccess()) {
    for (const MetadataDraftBo& each : listed.value()) {
      if (each.uuid == line->draft.uuid) {
        current = each;
        break;
      }
    }
  }
  if (!current) {
    const AppError error = listed.isFailure() ? listed.error() : AppError::genericFailure();
    self->emit(self->state().copyWith({.status = MetadataStatus::error, .error = error, .unsaved = true}));
    co_return;
  }
  // The user's texts now stand over the server's current version.
  line->draft = *current;
  line->keepVersion();
  const bool over = metadataAnyOverLimit(self->state());
  self->emit(self->state().copyWith(
      {.status = over ? MetadataStatus::loaded : MetadataStatus::saving, .draft = *current, .clearError = true}));
  Task<void> saving = self->save();
  co_await std::move(saving);
}

Task<void> MetadataWorkspaceCubit::resolveConflict() {
  if (isClosed() || !m_item || !m_context) co_return;
  if (m_line) m_line->forget();
  Task<void> loading = open(*m_context, *m_item, false);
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
  // The last edits go out for the draft they were typed in; the quit waits for them.
  if (std::optional<Task<void>> flushing = flushLeft()) {
    finalWrites().track(std::move(*flushing));
  } else if (m_saveInFlight && m_line) {
    finalWrites().track(MetadataSaveLine::settled(m_line));
  }
  m_autosave.cancel();
  Cubit::close();
}

}  // namespace qv
