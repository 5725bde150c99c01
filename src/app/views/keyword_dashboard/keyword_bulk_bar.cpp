// Layout and actions of the selection strip, its confirmations and the copy dialog.
#include "views/keyword_dashboard/keyword_bulk_bar.h"

#include "state/experience/experience_cubit.h"
#include "state/keywords/keywords_cubit.h"
#include "views/components/qv_activity_indicator.h"
#include "views/components/qv_button.h"
#include "views/components/qv_checkbox.h"
#include "views/components/qv_dropdown_selector.h"
#include "views/components/qv_icon_button.h"
#include "views/components/qv_menu_item.h"
#include "views/components/qv_text_label.h"
#include "views/components/qv_tokens.h"
#include "views/components/qv_trailing_click_guard.h"
#include "views/experience/guarded_action.h"
#include "views/keyword_dashboard/keyword_dialog_parts.h"
#include "views/navigation/view_scope.h"
#include "views/shell/global_overlay_host.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace qv {

namespace {

// Shows the actions for the selected keywords and carries each one from the press to the cubit.
// State comes in through setState() and is drawn by render(); a press copies the selection, passes
// the write guard, opens a confirmation or the copy form, and ends in a detached cubit call. While
// such a dialog is pending, `m_dialogs` keeps the four actions off. Tag entries take a shorter
// path, from the menu through the guard to the cubit with no dialog. The openers at the end look
// the cubit up themselves and test it again after waiting, because the view may go away meanwhile.
constexpr int kBulkBarProgressDiameter = 18;

// The button is made without a command; the constructor installs it later with
// setBulkBarCommand().
QvButton* bulkBarButton(const QString& label, std::optional<QvIcon> icon, const QString& name, QWidget* parent) {
  auto* button = new QvButton({.label = label,
                               .tone = QvButtonTone::secondary,
                               .size = QvButtonSize::small,
                               .variant = QvButtonVariant::text,
                               .icon = icon},
                              parent);
  button->setObjectName(name);
  return button;
}

// Starts from the button's present parameters so that label, icon and enabled state survive. An
// empty `tooltip` leaves the present one in place.
void setBulkBarCommand(QvButton* button, std::function<void()> onPressed, QString tooltip = {}) {
  QvButton::Params params = button->params();
  params.onPressed = std::move(onPressed);
  if (!tooltip.isEmpty()) params.tooltip = std::move(tooltip);
  button->setParams(std::move(params));
}

// render() runs on every state change, so a button whose flag already matches is left untouched.
void setBulkBarEnabled(QvButton* button, bool enabled) {
  if (button->params().enabled == enabled) return;
  QvButton::Params params = button->params();
  params.enabled = enabled;
  button->setParams(std::move(params));
}

QString bulkDestinationLabel(const MarketContextBo& context) {
  return context.storefront + QStringLiteral(" · ") + context.platform;
}

// A check box with its caption on the right, in a row of its own.
QWidget* bulkCheckRow(const QString& caption, const QString& name, QvCheckbox** box, QWidget* parent) {
  // The row owns both the box and its caption, so hiding the row hides the two together. The box
  // itself goes back through `box`, as the caller needs it to set values.
  auto* row = new QWidget(parent);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(4);
  *box = new QvCheckbox({.value = false}, row);
  (*box)->setObjectName(name);
  (*box)->setAccessibleName(caption);
  line->addWidget(*box);
  line->addWidget(createQvTextLabel(tokens::bodyMedium, caption, row), 1);
  return row;
}

// The demo write guard, then the dialog it lets through, awaited to its end.
Task<void> runGuardedDialog(QPointer<KeywordBulkBar> bar, PremiumFeature feature, QString source,
                            std::function<Task<void>()> open) {
  // The parameters are taken by value because this coroutine outlives the call that started it.
  if (!bar) co_return;
  // Stays empty when the guard does not let the action through, and then no dialog is awaited.
  std::optional<Task<void>> dialog;
  // Runs before the guard's task ends, while this frame waits for it.
  Task<void> guarding = runGuardedAction(QPointer<QObject>(bar.data()), lookup<ExperienceCubit>(bar), feature,
                                         std::move(source), [&dialog, open] { dialog.emplace(open()); });
  co_await std::move(guarding);
  // The guard's action returns nothing and cannot be awaited for the dialog, so the wait happens
  // here. Without it the task would end as soon as the dialog opened, and the strip would turn its
  // actions on again behind it.
  if (dialog) co_await std::move(*dialog);
}

}  // namespace

// ---- strip

KeywordBulkBar::KeywordBulkBar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("keywordBulkBar"));
  auto* line = new QHBoxLayout(this);
  line->setContentsMargins(12, 6, 8, 6);
  line->setSpacing(8);
  m_count = createQvTextLabel(tokens::labelLarge, QString(), this);
  m_count->setObjectName(QStringLiteral("keywordBulkCount"));
  line->addWidget(m_count);
  m_tag = bulkBarButton(QStringLiteral("Etiquetar"), QvIcon::chevronDown, QStringLiteral("keywordBulkTag"), this);
  line->addWidget(m_tag);
  m_clearNotes = bulkBarButton(QStringLiteral("Borrar notas"), std::nullopt, QStringLiteral("keywordBulkClearNotes"), this);
  line->addWidget(m_clearNotes);
  m_copy = bulkBarButton(QStringLiteral("Copiar"), QvIcon::copy, QStringLiteral("keywordBulkCopy"), this);
  line->addWidget(m_copy);
  m_delete = bulkBarButton(QStringLiteral("Dejar de seguir"), QvIcon::trash, QStringLiteral("keywordBulkDelete"), this);
  line->addWidget(m_delete);
  line->addStretch(1);
  m_progress = new QvActivityIndicator(kBulkBarProgressDiameter, 0, this);
  m_progress->setObjectName(QStringLiteral("keywordBulkProgress"));
  line->addWidget(m_progress);
  const QPointer<KeywordBulkBar> self(this);
  // This button is not among those render() switches, so the selection can still be dropped while
  // a write runs.
  m_clearSelection = new QvIconButton({.icon = QvIcon::close,
                                       .tooltip = QStringLiteral("Limpiar selección"),
                                       .onPressed =
                                           [self] {
                                             if (!self) return;
                                             if (const QPointer<KeywordsCubit> cubit = self->cubit())
                                               cubit->clearSelection();
                                           },
                                       .size = QvButtonSize::small},
                                      this);
  m_clearSelection->setObjectName(QStringLiteral("keywordBulkClearSelection"));
  line->addWidget(m_clearSelection);

  // The tag command opens a menu and not a dialog, so it skips runDialog(); openTagMenu() makes
  // the actionsEnabled() test itself.
  setBulkBarCommand(
      m_tag,
      [self] {
        if (self) self->openTagMenu();
      },
      QStringLiteral("Asignar o quitar etiquetas"));
  // Each dialog acts on the keywords selected at the press, which a reload behind it may clear.
  setBulkBarCommand(m_clearNotes, [self] {
    // Tested at the press as well as through the button's enabled flag, so a call arriving while a
    // dialog is pending starts nothing.
    if (!self || !self->actionsEnabled()) return;
    const QStringList named = self->m_state.selectedIds;
    // This lambda is not a coroutine: it only returns the task of runGuardedDialog(), whose frame
    // holds its own copies of the arguments. The captures therefore need not outlive the call.
    self->runDialog([self, named]() -> Task<void> {
      return runGuardedDialog(self, PremiumFeature::editNote, QStringLiteral("keywords_clear_notes"),
                              [self, named] { return confirmClearNotes(self, named); });
    });
  });
  setBulkBarCommand(m_copy, [self] {
    if (!self || !self->actionsEnabled()) return;
    // The whole state is copied, not just the ids, because the copy dialog also works out its
    // destinations from it.
    const KeywordsState state = self->m_state;
    self->runDialog([self, state]() -> Task<void> {
      return runGuardedDialog(self, PremiumFeature::copyKeywords, QStringLiteral("keywords_copy"),
                              [self, state] { return showCopyDialog(self, state); });
    });
  });
  setBulkBarCommand(m_delete, [self] {
    if (!self || !self->actionsEnabled()) return;
    const QStringList named = self->m_state.selectedIds;
    self->runDialog([self, named]() -> Task<void> {
      return runGuardedDialog(self, PremiumFeature::deleteKeyword, QStringLiteral("keywords_delete"),
                              [self, named] { return confirmDelete(self, named); });
    });
  });
  render();
}

// Replaces the state but leaves `m_dialogs` alone, so a reload that arrives behind an open dialog
// does not turn the actions back on.
void KeywordBulkBar::setState(const KeywordsState& state) {
  m_state = state;
  render();
}

// Two independent locks: a pending dialog and a running write. Either one is enough to keep the
// actions off.
bool KeywordBulkBar::actionsEnabled() const {
  return m_dialogs == 0 && m_state.operationStatus != KeywordOperationStatus::loading;
}

void KeywordBulkBar::render() {
  m_count->setText(QString::number(m_state.selectedIds.size()) + QStringLiteral(" seleccionadas"));
  // The circle follows the write only; an open dialog disables the buttons without showing it.
  m_progress->setVisible(m_state.operationStatus == KeywordOperationStatus::loading);
  const bool enabled = actionsEnabled();
  for (QvButton* action : {m_tag, m_clearNotes, m_copy, m_delete}) setBulkBarEnabled(action, enabled);
}

// Returns at once; the detached task keeps the count and the redraw in step with the dialog.
void KeywordBulkBar::runDialog(std::function<Task<void>()> open) {
  detach(whileDialogRuns(QPointer<KeywordBulkBar>(this), std::move(open)));
}

// Static, with a guarded pointer in place of `this`, because the strip may be destroyed while the
// dialog is open. A press takes `m_dialogs` from 0 to 1 and the actions go off; when the dialog
// ends it returns to 0, and they come back unless a write is running.
Task<void> KeywordBulkBar::whileDialogRuns(QPointer<KeywordBulkBar> self, std::function<Task<void>()> open) {
  ++self->m_dialogs;
  self->render();
  Task<void> running = open();
  co_await std::move(running);
  // With the strip gone there is no counter left to restore and nothing to draw.
  if (!self) co_return;
  --self->m_dialogs;
  self->render();
}

// Looked up at each use and not stored. An absent cubit and a closed one both give null, so
// callers need a single test.
QPointer<KeywordsCubit> KeywordBulkBar::cubit() const {
  KeywordsCubit* found = lookup<KeywordsCubit>(this);
  if (!found || found->isClosed()) return nullptr;
  return found;
}

// Used for actions that open no dialog: it does not touch `m_dialogs`, and it returns before the
// guard has decided.
void KeywordBulkBar::guarded(PremiumFeature feature, const QString& source, std::function<void()> action) {
  detach(runGuardedAction(QPointer<QObject>(this), lookup<ExperienceCubit>(this), feature, source, std::move(action)));
}

// The ids written here are read back by chooseTagEntry(), so the prefixes and the colon must
// change in both places. Two tags give four entries.
std::vector<QvMenuItem> KeywordBulkBar::tagMenuItems(const QList<UserTagBo>& tags) {
  std::vector<QvMenuItem> items;
  for (const UserTagBo& tag : tags) {
    items.push_back({.id = QStringLiteral("assign:") + tag.uuid, .label = QStringLiteral("Asignar ") + tag.name,
                     .icon = QvIcon::add});
    items.push_back({.id = QStringLiteral("remove:") + tag.uuid, .label = QStringLiteral("Quitar ") + tag.name,
                     .icon = QvIcon::close});
  }
  return items;
}

void KeywordBulkBar::openTagMenu() {
  if (!actionsEnabled()) return;
  // Built now, from the tags and for the selection of this moment.
  std::vector<QvMenuItem> items = tagMenuItems(m_state.tags);
  GlobalOverlayHost* host = lookup<GlobalOverlayHost>(this);
  // Without an overlay host or without tags the press has no effect.
  if (!host || items.empty() || !window()) return;
  const QPointer<KeywordBulkBar> self(this);
  const QStringList named = m_state.selectedIds;
  // The menu is placed in window coordinates, 4 pixels below the left end of the tag button. The
  // handler uses the captured `named`, so a selection that changes while the menu is open does not
  // alter what the entry acts on.
  host->showContextMenu(
      std::move(items),
      [self, named](const QString& value) {
        if (!self) return;
        // The second click of a double-click on the entry is the menu's, not the strip's.
        QvTrailingClickGuard::arm(self->window());
        self->chooseTagEntry(value, named);
      },
      m_tag->mapTo(window(), QPoint(0, m_tag->height() + 4)));
}

// Only the first colon separates: "assign:u1" has it at index 6, so the tag is everything from
// index 7, "u1". A value with no colon is ignored, and a prefix other than "assign:" counts as
// removal.
void KeywordBulkBar::chooseTagEntry(const QString& value, const QStringList& keywordUuids) {
  const qsizetype colon = value.indexOf(QLatin1Char(':'));
  if (colon < 0) return;
  const QString tagUuid = value.mid(colon + 1);
  const bool assign = value.startsWith(QStringLiteral("assign:"));
  const QPointer<KeywordBulkBar> self(this);
  guarded(PremiumFeature::assignTag, QStringLiteral("keywords_bulk_tag"), [self, keywordUuids, tagUuid, assign] {
    // The guard may take time, so the strip and its cubit are both checked again before the write.
    if (!self) return;
    if (const QPointer<KeywordsCubit> cubit = self->cubit())
      detach(cubit->setTagOnSelection(keywordUuids, tagUuid, assign));
  });
}

// ---- copy dialog

QList<MarketContextBo> keywordCopyDestinations(const KeywordsState& state) {
  QList<MarketContextBo> destinations;
  for (const MarketContextBo& context : state.destinations) {
    // With no current context every destination is kept. With contexts a, b, c and b current, the
    // result is a, c.
    if (!state.contextUuid || context.uuid != *state.contextUuid) destinations << context;
  }
  return destinations;
}

KeywordCopyChoices KeywordCopyChoices::sent() const {
  KeywordCopyChoices choices = *this;
  // Works on a copy: with tags unticked and "create missing" ticked, the result carries false
  // while the form's own tick stays true.
  choices.createMissingTags = copyTags && createMissingTags;
  return choices;
}

KeywordCopyForm::KeywordCopyForm(Params params, QWidget* parent) : QWidget(parent), m_params(std::move(params)) {
  setObjectName(QStringLiteral("keywordCopyForm"));
  // The first market is chosen in advance, so "Copiar" has a destination even if the user never
  // opens the selector.
  if (!m_params.destinations.isEmpty()) m_choices.destination = m_params.destinations.first().uuid;
  QVBoxLayout* column = keywordDialogColumn(this);
  column->addWidget(keywordDialogTitle(QStringLiteral("Copiar keywords"), this));

  std::vector<QString> uuids;
  for (const MarketContextBo& context : m_params.destinations) uuids.push_back(context.uuid);
  // Copied for the label function, which the selector keeps, so that it does not depend on the
  // form's members.
  const QList<MarketContextBo> destinations = m_params.destinations;
  // Only the fixed parts are set here; the value and the change handler come from render(). The
  // search box appears from the ninth destination on, as exactly 8 still counts as few.
  m_destination = new QvDropdownSelector<QString>(
      {.values = std::move(uuids),
       .labelOf =
           [destinations](const QString& uuid) {
             for (const MarketContextBo& context : destinations) {
               if (context.uuid == uuid) return bulkDestinationLabel(context);
             }
             // A uuid missing from the list is shown as it is.
             return uuid;
           },
       .placeholder = QStringLiteral("Seleccionar"),
       .fieldLabel = QStringLiteral("Mercado de destino"),
       .searchable = m_params.destinations.size() > kDestinationsWithoutSearch,
       .searchHint = QStringLiteral("Buscar…"),
       .emptyText = QStringLiteral("No hay opciones disponibles"),
       .expand = true},
      this);
  m_destination->setObjectName(QStringLiteral("keywordCopyDestination"));
  column->addWidget(m_destination);

  column->addWidget(bulkCheckRow(QStringLiteral("Copiar notas privadas"), QStringLiteral("keywordCopyNotes"), &m_notes, this));
  column->addWidget(
      bulkCheckRow(QStringLiteral("Copiar etiquetas por nombre"), QStringLiteral("keywordCopyTags"), &m_tags, this));
  // The row is kept as well as its box, since render() has to hide the caption along with it.
  m_createRow = bulkCheckRow(QStringLiteral("Crear etiquetas que falten"), QStringLiteral("keywordCopyCreateTags"),
                             &m_createTags, this);
  column->addWidget(m_createRow);
  QLabel* note = createQvTextLabel(tokens::bodySmall, QStringLiteral("No se copian métricas ni históricos."), this);
  note->setObjectName(QStringLiteral("keywordCopyNote"));
  column->addWidget(note);

  const QPointer<KeywordCopyForm> self(this);
  m_cancel = keywordDialogButton(QStringLiteral("Cancelar"), QvButtonTone::secondary, QStringLiteral("keywordCopyCancel"),
                                 [self] {
                                   if (!self) return;
                                   // A local copy, because answering may destroy the form that
                                   // holds the callback. An empty answer means cancelled.
                                   const auto onClose = self->m_params.onClose;
                                   if (onClose) onClose(std::nullopt);
                                 },
                                 this);
  m_copyButton = keywordDialogButton(QStringLiteral("Copiar"), QvButtonTone::primary, QStringLiteral("keywordCopyConfirm"),
                                     [self] {
                                       if (!self) return;
                                       const auto onClose = self->m_params.onClose;
                                       // Taken before onClose runs, for the same reason, and
                                       // through sent() so that a hidden option is not passed on.
                                       const KeywordCopyChoices choices = self->m_choices.sent();
                                       if (onClose) onClose(choices);
                                     },
                                     this);
  addKeywordDialogActions(column, m_cancel, m_copyButton);
  render();
}

// `m_choices` is the single source for the controls: a control reports a change, the handler
// stores it there, and render() writes all of them back.
void KeywordCopyForm::render() {
  const QPointer<KeywordCopyForm> self(this);
  // Starting from the present parameters keeps the list, labels and search settings made in the
  // constructor.
  QvDropdownSelector<QString>::Params destination = m_destination->params();
  destination.value = m_choices.destination;
  destination.onChanged = [self](const QString& uuid) {
    if (!self || uuid.isEmpty()) return;  // an empty choice keeps the destination
    self->m_choices.destination = uuid;
    self->render();
  };
  m_destination->setParams(std::move(destination));

  // A box that reports no value counts as unticked.
  const auto check = [self](bool KeywordCopyChoices::*field) {
    // The member pointer says which flag to write, so one handler serves all three boxes.
    // Rendering again afterwards is what shows or hides the "create missing" row when the tags box
    // changes.
    return [self, field](std::optional<bool> value) {
      if (!self) return;
      self->m_choices.*field = value.value_or(false);
      self->render();
    };
  };
  m_notes->setParams({.value = m_choices.copyNotes, .onChanged = check(&KeywordCopyChoices::copyNotes)});
  m_tags->setParams({.value = m_choices.copyTags, .onChanged = check(&KeywordCopyChoices::copyTags)});
  m_createTags->setParams(
      {.value = m_choices.createMissingTags, .onChanged = check(&KeywordCopyChoices::createMissingTags)});
  m_createRow->setVisible(m_choices.copyTags);
}

// ---- openers

Task<void> confirmDelete(QWidget* context, QStringList keywordUuids) {
  // `context` is needed again after the impact has been read, and the widget may be gone by then,
  // so it is held through a guarded pointer.
  const QPointer<QWidget> anchor(context);
  const QPointer<KeywordsCubit> cubit = context ? lookup<KeywordsCubit>(context) : nullptr;
  if (!cubit || cubit->isClosed() || keywordUuids.isEmpty()) co_return;
  Task<std::optional<KeywordDeleteImpactBo>> asking = cubit->selectedDeleteImpact(keywordUuids);
  const std::optional<KeywordDeleteImpactBo> impact = co_await std::move(asking);
  // Everything is tested again after the wait: the view, the answer and the cubit may each be
  // missing by now.
  if (!anchor || !impact || !cubit || cubit->isClosed()) co_return;
  // Nothing of them is tracked any more (a delete whose answer was lost may have landed since):
  // offering to stop tracking 0 keywords would remove nothing.
  if (impact->keywords <= 0) {
    detach(cubit->keywordsAlreadyGone(keywordUuids));
    co_return;
  }
  // The counts come from the impact and not from the list: with 5 keywords selected of which 3 are
  // still tracked, the title says 3.
  Task<bool> confirming = confirmKeywordAction(
      anchor, QStringLiteral("Dejar de seguir ") + QString::number(impact->keywords) + QStringLiteral(" keywords"),
      QStringLiteral("Se eliminarán ") + QString::number(impact->notes) + QStringLiteral(" notas y ") +
          QString::number(impact->tagRelations) +
          QStringLiteral(" relaciones de etiquetas. Las keywords globales y sus históricos no se borrarán."),
      QStringLiteral("Dejar de seguir"), QvButtonTone::danger);
  const bool confirmed = co_await std::move(confirming);
  // The cubit gets the full list from the press. The write is detached, so this task, and with it
  // the strip's dialog count, ends without waiting for the outcome.
  if (confirmed && cubit && !cubit->isClosed()) detach(cubit->deleteSelected(keywordUuids));
}

// `state` is taken by value so that the ids and destinations last until the dialog is answered,
// whatever the strip shows by then.
Task<void> showCopyDialog(QWidget* context, KeywordsState state) {
  const QPointer<KeywordsCubit> cubit = context ? lookup<KeywordsCubit>(context) : nullptr;
  if (!cubit || cubit->isClosed() || state.selectedIds.isEmpty()) co_return;
  const QList<MarketContextBo> destinations = keywordCopyDestinations(state);
  // With no other market the form would have nothing to choose from, so it is not built. If no
  // overlay host is found either, the call ends silently.
  if (destinations.isEmpty()) {
    if (GlobalOverlayHost* host = lookup<GlobalOverlayHost>(context)) {
      host->showToast({.id = QStringLiteral("keywords-copy-destination"),
                       .message = QStringLiteral("Esta app no tiene otro mercado al que copiar las keywords."),
                       .tone = QvToastTone::info});
    }
    co_return;
  }
  std::function<QWidget*(KeywordModalClose<KeywordCopyChoices>)> build =
      [destinations](KeywordModalClose<KeywordCopyChoices> close) {
        return new KeywordCopyForm({.destinations = destinations, .onClose = close});
      };
  Task<std::optional<KeywordCopyChoices>> shown =
      showKeywordModal<KeywordCopyChoices>(context, KeywordCopyForm::kWidth, true, std::move(build));
  const std::optional<KeywordCopyChoices> choices = co_await std::move(shown);
  // No choices means the form was closed without "Copiar".
  if (!choices || !cubit || cubit->isClosed()) co_return;
  // The ids are those of the snapshot, and the choices have already been through sent(), so the
  // flags can be passed on as they are.
  detach(cubit->copySelected(state.selectedIds, choices->destination, choices->copyNotes, choices->copyTags,
                             choices->createMissingTags));
}

Task<void> confirmClearNotes(QWidget* context, QStringList keywordUuids) {
  const QPointer<KeywordsCubit> cubit = context ? lookup<KeywordsCubit>(context) : nullptr;
  if (!cubit || cubit->isClosed() || keywordUuids.isEmpty()) co_return;
  // Unlike confirmDelete() this reads no impact first, so the text has no counts, and `context` is
  // not used after a wait and needs no guarded pointer.
  Task<bool> confirming = confirmKeywordAction(
      context, QStringLiteral("Borrar notas seleccionadas"),
      QStringLiteral("Esta acción eliminará las notas privadas de las keywords seleccionadas."), QStringLiteral("Borrar"),
      QvButtonTone::danger);
  const bool confirmed = co_await std::move(confirming);
  // The cubit may have closed while the question was open, so it is tested once more before the
  // notes are cleared.
  if (confirmed && cubit && !cubit->isClosed()) detach(cubit->clearSelectedNotes(keywordUuids));
}

}  // namespace qv
