// Layout, texts and actions of the data-portability dialog and its restore confirmation.
#include "views/data/data_portability_dialog.h"

#include "state/data/data_portability_cubit.h"
#include "views/components/qv_badge.h"
#include "views/components/qv_button.h"
#include "views/components/qv_checkbox.h"
#include "views/components/qv_data_table.h"
#include "views/components/qv_dropdown_selector.h"
#include "views/components/qv_glyph.h"
#include "views/components/qv_modal_presenter.h"
#include "views/components/qv_progress_bar.h"
#include "views/components/qv_style_sheet.h"
#include "views/components/qv_text_label.h"
#include "views/components/qv_tokens.h"

#include <QFrame>
#include <QDir>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QVBoxLayout>

#include <memory>

namespace qv {

namespace {

// Builds the dialog that exports keywords, imports a CSV and creates or restores a backup, plus
// the form that asks for a typed word before a restore. The constructor lays out a fixed shell
// once; render() then fills it from the cubit's state and the user's choices, and runs again
// whenever either changes. Button handlers start cubit tasks, whose state changes come back
// through the changed signal. The results area is rebuilt only when its content differs. Confirmed
// imports and restores run in a free coroutine, so the opener's reload still happens after the
// dialog has closed.
constexpr int kDataDialogRestoreConfirmationWidth = 440;
constexpr int kDataDialogCardPadding = 16;
constexpr int kDataDialogSpacing = 12;

// These strings are both the dropdown's values and the scope argument handed to the cubit's
// export, so exportKeywords() and scopeLabel() compare against the same constants.
const QString kDataScopeCurrentStore = QStringLiteral("current_store");
const QString kDataScopeAllStores = QStringLiteral("all_stores");
const QString kDataScopeAllApps = QStringLiteral("all_apps");
const QString kDataScopeSelection = QStringLiteral("selection");

// Only "replace" gets the replacing label; every other value reads as combining, so a new strategy
// needs its own case here.
QString dataStrategyLabel(const QString& strategy) {
  return strategy == QLatin1String("replace") ? QStringLiteral("Restaurar reemplazando")
                                              : QStringLiteral("Restaurar combinando");
}

// Word wrap is on by default because most of these texts are sentences in a narrow space. A caller
// that needs a single line turns it off afterwards, as the CSV summary does.
QLabel* dataDialogText(const tokens::TextStyle& style, const QString& text, const QString& name, QWidget* parent) {
  QLabel* label = createQvTextLabel(style, text, parent);
  label->setObjectName(name);
  label->setWordWrap(true);
  return label;
}

// The button comes without a handler and does nothing yet. setDataDialogButton() attaches the
// action and the enabled flag later, on each render. A nullopt icon gives a button with its label
// only.
QvButton* dataDialogButton(const QString& label, QvButtonTone tone, std::optional<QvIcon> icon, const QString& name,
                           QWidget* parent) {
  auto* button = new QvButton(
      {.label = label, .tone = tone, .size = QvButtonSize::medium, .variant = QvButtonVariant::text, .icon = icon},
      parent);
  button->setObjectName(name);
  return button;
}

void setDataDialogButton(QvButton* button, bool enabled, std::function<void()> onPressed) {
  // The buttons of the results area exist only for some outcomes, so a null button is an ordinary
  // case and is skipped. Callers can therefore update all of them without checking which were
  // built.
  if (!button) return;
  // Starts from the button's current parameters and changes two of them, so label, tone, size and
  // icon stay as they were at creation.
  QvButton::Params params = button->params();
  params.enabled = enabled;
  params.onPressed = std::move(onPressed);
  button->setParams(std::move(params));
}

// A bordered card headed by its title; the caller fills the column it answers.
QVBoxLayout* dataDialogCard(const QString& title, const QString& name, QHBoxLayout* row, QWidget* parent) {
  auto* card = new QFrame(parent);
  card->setObjectName(name);
  card->setProperty("qvCard", true);
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(kDataDialogCardPadding, kDataDialogCardPadding, kDataDialogCardPadding,
                             kDataDialogCardPadding);
  column->setSpacing(10);
  column->addWidget(createQvTextLabel(tokens::headlineSmall, title, card));
  // Each card enters the row with the same stretch factor, so the cards share spare width evenly.
  row->addWidget(card, 1);
  return column;
}

// A line of an icon and texts, used by the saved file and the two results.
QHBoxLayout* dataDialogIconLine(QvIcon icon, const QColor& color, const QString& iconName, QWidget* parent) {
  auto* line = new QHBoxLayout();
  line->setSpacing(8);
  auto* glyph = new QvGlyph({.icon = icon, .size = 20, .color = color}, parent);
  glyph->setObjectName(iconName);
  // Aligned to the top, the icon stays beside the first line when the texts next to it wrap or
  // stack up.
  line->addWidget(glyph, 0, Qt::AlignTop);
  return line;
}

// The two lines of an import or a restore whose answer never came: it may have been applied, and
// what was reloaded. Named `<prefix>Result` and `<prefix>Reload`.
void addDataDialogUnknownOutcome(QVBoxLayout* texts, const QString& prefix, const QString& operation,
                                 const QString& reloaded, QWidget* area) {
  // The operation comes with its article, because it lands in the middle of the sentence: "la
  // importación" gives "Puede que la importación se haya aplicado".
  texts->addWidget(dataDialogText(
      tokens::bodyMedium,
      QStringLiteral("Puede que %1 se haya aplicado: no se pudo leer la respuesta del servidor.").arg(operation),
      prefix + QStringLiteral("Result"), area));
  texts->addWidget(dataDialogText(tokens::bodySmall, reloaded, prefix + QStringLiteral("Reload"), area));
}

// The outcome fields alone, to tell whether the outcome area shows them already.
DataPortabilityState dataDialogOutcomeOf(const DataPortabilityState& state) {
  // Setting the status to one fixed value makes two states that differ in status alone compare
  // equal. Without it, going from loading to idle would rebuild the area and lose the table's
  // scroll position and selection.
  DataPortabilityState outcome = state.copyWith({.status = DataPortabilityStatus::initial});
  return outcome;
}

// A free coroutine that takes its arguments by value: its frame owns the callback and a weak
// pointer to the cubit, so nothing in it refers to the dialog, which may be destroyed while the
// server answers.
Task<void> runDataDialogConfirmation(QPointer<DataPortabilityCubit> cubit, Task<bool> confirming,
                                     std::function<void()> onChanged) {
  // False means there is nothing to reload, and the coroutine ends without calling the opener.
  const bool changed = co_await std::move(confirming);
  // The data changed: the opener reloads it, also when the dialog has gone meanwhile.
  if (!changed || !onChanged) co_return;
  // The first reload runs before the wait for a possible later one, so the opener is told at once.
  // The same callback is then passed on for the second read, provided the cubit still exists after
  // the first.
  onChanged();
  // An outcome left unknown may still land after this read: read again a little later.
  if (cubit) co_await cubit->rereadAfterUnknownOutcome(onChanged);
}

}  // namespace

// ---- DataPortabilityDialog

DataPortabilityDialog::DataPortabilityDialog(Params params, DataPortabilityCubit* cubit, QWidget* parent)
    : QWidget(parent), m_params(std::move(params)), m_cubit(cubit) {
  // The constructor creates the permanent widgets with empty or placeholder parameters. Values,
  // enabled flags and handlers are set in render(), which is why the selectors start without
  // options here.
  setObjectName(QStringLiteral("dataPortabilityDialog"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);
  column->addWidget(dataDialogText(tokens::headlineMedium, QStringLiteral("Importar, exportar y proteger datos"),
                                   QStringLiteral("dataPortabilityTitle"), this));

  auto* body = new QWidget(this);
  body->setObjectName(QStringLiteral("dataPortabilityBody"));
  // The frame's whole width (at least the body's own), at its fixed height.
  body->setMinimumWidth(kBodyWidth);
  body->setFixedHeight(kBodyHeight);
  auto* bodyColumn = new QVBoxLayout(body);
  bodyColumn->setContentsMargins(0, 0, 0, 0);
  bodyColumn->setSpacing(kDataDialogSpacing);

  m_progress = new QvProgressBar({.value = 0.0}, body);
  m_progress->setObjectName(QStringLiteral("dataPortabilityProgress"));
  bodyColumn->addWidget(m_progress);

  m_banner = new QFrame(body);
  m_banner->setObjectName(QStringLiteral("dataPortabilityErrorBanner"));
  // The rule names the banner by its object name, so background and border apply to the frame
  // alone. Without the selector, the labels inside would inherit the border too. Renaming the
  // object means changing the rule as well.
  m_banner->setStyleSheet(QStringLiteral("#dataPortabilityErrorBanner { background: #FDECEC; border: 1px solid "
                                         "#F3C4C4; border-radius: 8px; }"));
  auto* bannerRow = new QHBoxLayout(m_banner);
  bannerRow->setContentsMargins(12, 6, 6, 6);
  bannerRow->setSpacing(8);
  auto* bannerIcon = new QvGlyph({.icon = QvIcon::error, .size = 18, .color = tokens::danger}, m_banner);
  bannerRow->addWidget(bannerIcon);
  m_bannerText = createQvTextLabel(tokens::bodyMedium, tokens::danger, m_banner);
  m_bannerText->setObjectName(QStringLiteral("dataPortabilityErrorText"));
  m_bannerText->setWordWrap(true);
  bannerRow->addWidget(m_bannerText, 1);
  m_dismissError = dataDialogButton(QStringLiteral("Cerrar aviso"), QvButtonTone::ghost, std::nullopt,
                                    QStringLiteral("dataPortabilityDismissError"), m_banner);
  bannerRow->addWidget(m_dismissError);
  bodyColumn->addWidget(m_banner);

  auto* cards = new QHBoxLayout();
  cards->setSpacing(kDataDialogSpacing);
  QVBoxLayout* exportCard = dataDialogCard(QStringLiteral("Exportar keywords"), QStringLiteral("dataExportCard"), cards, body);
  m_scope = new QvDropdownSelector<QString>({.values = {}, .labelOf = {}, .expand = true}, body);
  m_scope->setObjectName(QStringLiteral("dataExportScope"));
  exportCard->addWidget(m_scope);
  m_export = dataDialogButton(QStringLiteral("Exportar CSV"), QvButtonTone::primary, QvIcon::download,
                              QStringLiteral("dataExportButton"), body);
  exportCard->addWidget(m_export, 0, Qt::AlignLeft);
  exportCard->addStretch(1);

  QVBoxLayout* importCard = dataDialogCard(QStringLiteral("Importar CSV"), QStringLiteral("dataImportCard"), cards, body);
  m_notes = addQvCaptionedCheckbox(QStringLiteral("Importar notas"), QStringLiteral("dataImportNotes"), importCard, body);
  m_tags = addQvCaptionedCheckbox(QStringLiteral("Crear/mapear tags"), QStringLiteral("dataImportTags"), importCard, body);
  m_pickCsv = dataDialogButton(QStringLiteral("Elegir CSV"), QvButtonTone::primary, QvIcon::upload,
                               QStringLiteral("dataPickCsvButton"), body);
  importCard->addWidget(m_pickCsv, 0, Qt::AlignLeft);
  importCard->addStretch(1);

  QVBoxLayout* backupCard = dataDialogCard(QStringLiteral("Backup privado"), QStringLiteral("dataBackupCard"), cards, body);
  backupCard->addWidget(dataDialogText(
      tokens::bodySmall,
      QStringLiteral("Incluye portfolio, contextos, keywords, notas, tags, borradores y preferencias. No incluye tokens."),
      QStringLiteral("dataBackupText"), body));
  m_backup = dataDialogButton(QStringLiteral("Crear backup"), QvButtonTone::primary, QvIcon::shield,
                              QStringLiteral("dataBackupButton"), body);
  backupCard->addWidget(m_backup, 0, Qt::AlignLeft);
  m_strategy = new QvDropdownSelector<QString>({.values = {}, .labelOf = {}, .expand = true}, body);
  m_strategy->setObjectName(QStringLiteral("dataRestoreStrategy"));
  backupCard->addWidget(m_strategy);
  m_pickBackup = dataDialogButton(QStringLiteral("Elegir backup"), QvButtonTone::secondary, QvIcon::history,
                                  QStringLiteral("dataPickBackupButton"), body);
  backupCard->addWidget(m_pickBackup, 0, Qt::AlignLeft);
  backupCard->addStretch(1);
  bodyColumn->addLayout(cards);

  m_outcomeColumn = new QVBoxLayout();
  m_outcomeColumn->setContentsMargins(0, 0, 0, 0);
  // The results column is the one part of the body with a stretch factor, so it takes the height
  // left under the cards. That height grows when the progress bar and the banner are hidden, since
  // hidden widgets take no room in a layout.
  bodyColumn->addLayout(m_outcomeColumn, 1);
  column->addWidget(body);

  auto* actions = new QHBoxLayout();
  actions->addStretch(1);
  m_close = dataDialogButton(QStringLiteral("Cerrar"), QvButtonTone::secondary, std::nullopt,
                             QStringLiteral("dataPortabilityClose"), this);
  actions->addWidget(m_close);
  column->addLayout(actions);

  // With the dialog as the connection's context, Qt drops the connection when the dialog is
  // destroyed, so a longer-lived cubit can't call render() on a deleted object.
  if (m_cubit) connect(m_cubit, &CubitBase::changed, this, [this] { render(); });
  // The first render is called by hand: the signal reports only later changes, and without a cubit
  // there is none to wait for.
  render();
}

DataPortabilityDialog::~DataPortabilityDialog() {
  // The confirmation is a modal of its own, so it is closed here explicitly. Otherwise it could
  // stay on screen asking about a dialog that no longer exists. The weak pointer covers the case
  // where it went first.
  if (m_confirmation) m_confirmation->closeModal();
}

QvModalPresenter* DataPortabilityDialog::restoreConfirmation() const {
  // A presenter that is closed but not yet deleted counts as absent, so callers get either an open
  // confirmation or null.
  return m_confirmation && !m_confirmation->isClosed() ? m_confirmation.data() : nullptr;
}

QStringList DataPortabilityDialog::offeredScopes() const {
  QStringList scopes{kDataScopeCurrentStore, kDataScopeAllStores, kDataScopeAllApps};
  // The selection scope is offered only when the opener passed selected keywords; with none, the
  // list ends at the whole portfolio.
  if (!m_params.selectedKeywordIds.isEmpty()) scopes << kDataScopeSelection;
  return scopes;
}

QString DataPortabilityDialog::scopeLabel(const QString& scope, qsizetype selectedCount) {
  if (scope == kDataScopeAllStores) return QStringLiteral("Todos los stores de esta app");
  if (scope == kDataScopeAllApps) return QStringLiteral("Portfolio completo");
  // With three selected keywords this reads "Selección (3)". The count is a parameter because the
  // function is static and sees no dialog.
  if (scope == kDataScopeSelection) return QStringLiteral("Selección (%1)").arg(selectedCount);
  // The current store is the fallback, so an unknown scope also gets this label.
  return QStringLiteral("Store actual");
}

QString DataPortabilityDialog::rowVerdict(bool valid, bool duplicate, const QStringList& errors) {
  // Errors take precedence over the duplicate mark. An invalid row with errors "a" and "b" shows
  // "a, b" even if it is also a duplicate; a valid duplicate shows "Duplicada".
  if (!valid) return errors.join(QStringLiteral(", "));
  return duplicate ? QStringLiteral("Duplicada") : QStringLiteral("Válida");
}

void DataPortabilityDialog::render() {
  // Everything below is derived from this one copy of the state, so a render stays consistent
  // within itself. Without a cubit a default state is used, and the idle flag below stays false,
  // which disables the actions.
  const DataPortabilityState state = m_cubit ? m_cubit->state() : DataPortabilityState();
  const bool busy = state.status == DataPortabilityStatus::loading;
  const bool idle = !busy && m_cubit;
  // The handlers below capture weak pointers instead of this, and check them when pressed, because
  // the widgets keep the handlers and the dialog or the cubit may have gone by then.
  const QPointer<DataPortabilityDialog> self(this);
  const QPointer<DataPortabilityCubit> cubit = m_cubit;

  m_progress->setVisible(busy);
  // The value is touched only while the bar is visible. A loading state that carries no progress
  // yet shows an empty bar.
  if (busy) m_progress->setParams({.value = state.progress.value_or(0.0)});

  const bool failed = state.status == DataPortabilityStatus::error;
  m_banner->setVisible(failed);
  // The text is set even while the banner is hidden, which does no harm. The general sentence
  // covers an error status that arrives without an error object.
  m_bannerText->setText(state.error ? state.error->message() : QStringLiteral("No se pudo completar la operación."));
  setDataDialogButton(m_dismissError, true, [cubit] {
    if (cubit) cubit->clear();
  });

  const qsizetype selected = m_params.selectedKeywordIds.size();
  const QStringList scopes = offeredScopes();
  // The whole parameter set is passed again on each render, so options, value and disabled flag
  // can't drift apart. The choice itself lives in m_choices; the selector only reports a new one,
  // and the render that follows shows it.
  m_scope->setParams({.values = std::vector<QString>(scopes.begin(), scopes.end()),
                      .value = m_choices.scope,
                      .onChanged =
                          [self](const QString& scope) {
                            if (!self) return;
                            self->m_choices.scope = scope;
                            self->render();
                          },
                      .labelOf = [selected](const QString& scope) { return scopeLabel(scope, selected); },
                      .placeholder = QStringLiteral("Seleccionar"),
                      .disabled = !idle,
                      .searchHint = QStringLiteral("Buscar…"),
                      .emptyText = QStringLiteral("No hay opciones disponibles"),
                      .expand = true});
  setDataDialogButton(m_export, idle, [self] {
    if (self) self->exportKeywords();
  });

  // One factory serves both checkboxes: the pointer to member says which flag to flip. If
  // includeNotes is true, a press makes it false and renders, whatever value the box itself
  // reported.
  const auto checkChanged = [self](bool DataPortabilityDialogState::*field) {
    // The box would cycle through an indeterminate value; here it is only on or off.
    return [self, field](std::optional<bool>) {
      if (!self) return;
      self->m_choices.*field = !(self->m_choices.*field);
      self->render();
    };
  };
  m_notes->setParams({.value = m_choices.includeNotes,
                      .enabled = idle,
                      .onChanged = checkChanged(&DataPortabilityDialogState::includeNotes)});
  m_tags->setParams(
      {.value = m_choices.includeTags, .enabled = idle, .onChanged = checkChanged(&DataPortabilityDialogState::includeTags)});
  setDataDialogButton(m_pickCsv, idle, [self, cubit] {
    if (!self || !cubit) return;
    // Both flags are read at the moment of the press, not when the handler was made. Ticking a box
    // after a file was picked only renders again; it does not ask the cubit for a new preview.
    detach(cubit->pickCsv(self->m_params.contextUuid, self->m_choices.includeNotes, self->m_choices.includeTags));
  });
  setDataDialogButton(m_backup, idle, [cubit] {
    if (cubit) detach(cubit->createBackup());
  });
  // The two values are the strategy names passed to pickBackup(); the user sees the Spanish labels
  // from dataStrategyLabel().
  m_strategy->setParams({.values = {QStringLiteral("merge"), QStringLiteral("replace")},
                         .value = m_choices.strategy,
                         .onChanged =
                             [self](const QString& strategy) {
                               if (!self) return;
                               self->m_choices.strategy = strategy;
                               self->render();
                             },
                         .labelOf = dataStrategyLabel,
                         .placeholder = QStringLiteral("Seleccionar"),
                         .disabled = !idle,
                         .searchHint = QStringLiteral("Buscar…"),
                         .emptyText = QStringLiteral("No hay opciones disponibles"),
                         .expand = true});
  setDataDialogButton(m_pickBackup, idle, [self, cubit] {
    // The strategy goes along when the file is picked, so a later change in the dropdown reaches
    // the cubit only with the next pick.
    if (self && cubit) detach(cubit->pickBackup(self->m_choices.strategy));
  });

  renderOutcome(state, busy);

  // Closing by this button waits until the running operation ends, because closeDialog() also
  // clears the cubit's state.
  setDataDialogButton(m_close, !busy, [self] {
    if (self) self->closeDialog();
  });
}

void DataPortabilityDialog::renderOutcome(const DataPortabilityState& state, bool busy) {
  const DataPortabilityState outcome = dataDialogOutcomeOf(state);
  // The comparison leaves out the busy flag, so this part runs only for new content, and on the
  // first call, when nothing has been shown yet. The buttons are updated below on every call,
  // since being busy changes whether they can be pressed.
  if (!m_outcomeShown || *m_outcomeShown != outcome) {
    m_outcomeShown = outcome;
    // The old area may hold the button being pressed: it goes once control is back in the loop.
    if (m_outcome) {
      // Deletion is deferred, so the old area is hidden and taken out of the layout first.
      // Otherwise it would share the space with its replacement until the event loop deletes it.
      m_outcome->hide();
      m_outcomeColumn->removeWidget(m_outcome);
      m_outcome->deleteLater();
    }
    m_outcome = buildOutcome(state);
    // buildOutcome() returns a widget without a parent; adding it to this layout makes it a child
    // of the body, which then owns it.
    m_outcomeColumn->addWidget(m_outcome);
  }

  const QPointer<DataPortabilityDialog> self(this);
  const QPointer<DataPortabilityCubit> cubit = m_cubit;
  const bool idle = !busy && m_cubit;
  // This one stays enabled while an operation runs: it opens a folder and starts no change of
  // data.
  setDataDialogButton(m_openFolder, true, [cubit] {
    if (cubit) detach(cubit->openFolder());
  });
  // Needs a preview with at least one valid row. A file of 10 rows with 0 valid ones shows its
  // table, but the confirm button stays disabled.
  const bool importable = state.csvPreview && state.csvPreview->valid != 0;
  // Copied out of the parameters so that the handler can pass it to the coroutine without going
  // through the dialog.
  const std::function<void()> onChanged = m_params.onChanged;
  setDataDialogButton(m_confirmImport, idle && importable, [cubit, onChanged] {
    if (cubit) detach(runDataDialogConfirmation(cubit, cubit->importPreview(), onChanged));
  });
  // A restore opens the typed confirmation first, unlike the import above, which starts directly
  // from its button.
  setDataDialogButton(m_confirmRestore, idle, [self] {
    if (self) self->confirmRestore();
  });
  setDataDialogButton(m_saveSafety, idle, [cubit] {
    if (cubit) detach(cubit->saveSafetyBackup());
  });
}

// Builds the area afresh from the state, one section for each result present, top to bottom. The
// buttons it creates are left without handlers, which renderOutcome() attaches right after, so the
// two have to be called together.
QWidget* DataPortabilityDialog::buildOutcome(const DataPortabilityState& state) {
  auto* area = new QWidget();
  area->setObjectName(QStringLiteral("dataPortabilityOutcome"));
  auto* column = new QVBoxLayout(area);
  column->setContentsMargins(0, 4, 0, 0);
  column->setSpacing(10);
  // The previous buttons belong to the area about to be deleted. Clearing the pointers first means
  // a section that isn't built this time leaves null, which setDataDialogButton() skips, instead
  // of a button from the old area.
  m_confirmImport = nullptr;
  m_confirmRestore = nullptr;
  m_openFolder = nullptr;
  m_saveSafety = nullptr;
  // Remembers whether a table was added, since a table takes the spare height itself and the
  // closing stretch is then not needed.
  bool tableShown = false;

  if (state.savedFile) {
    QHBoxLayout* line = dataDialogIconLine(QvIcon::checkCircle, tokens::success, QStringLiteral("dataSavedIcon"), area);
    line->addWidget(dataDialogText(tokens::bodyMedium, state.savedFile->fileName + QStringLiteral(" guardado"),
                                   QStringLiteral("dataSavedFile"), area),
                    1);
    m_openFolder = dataDialogButton(QStringLiteral("Abrir carpeta"), QvButtonTone::ghost, QvIcon::folderOpen,
                                    QStringLiteral("dataOpenFolder"), area);
    line->addWidget(m_openFolder);
    column->addLayout(line);
  }

  if (state.csvPreview) {
    const CsvImportPreviewBo& preview = *state.csvPreview;
    auto* line = new QHBoxLayout();
    line->setSpacing(10);
    QLabel* summary = dataDialogText(tokens::labelLarge,
                                     QStringLiteral("%1 filas · %2 válidas · %3 duplicadas · %4 rechazadas")
                                         .arg(preview.total)
                                         .arg(preview.valid)
                                         .arg(preview.duplicate)
                                         .arg(preview.rejected),
                                     QStringLiteral("dataCsvSummary"), area);
    // The summary shares its row with the chip, a stretch and the button. Unwrapped, it keeps its
    // full width on one line instead of giving way to the stretch.
    summary->setWordWrap(false);
    line->addWidget(summary);
    auto* chip = new QvBadge({.label = preview.multiStore ? QStringLiteral("Multi-store") : QStringLiteral("Single-store"),
                              .tone = QvBadgeTone::info},
                             area);
    chip->setObjectName(QStringLiteral("dataCsvStoreChip"));
    line->addWidget(chip);
    line->addStretch(1);
    m_confirmImport = dataDialogButton(QStringLiteral("Confirmar importación"), QvButtonTone::primary, QvIcon::check,
                                       QStringLiteral("dataConfirmImport"), area);
    line->addWidget(m_confirmImport);
    column->addLayout(line);

    QTableWidget* table = createQvDataTable({QStringLiteral("Fila"), QStringLiteral("Keyword"), QStringLiteral("Store"),
                                           QStringLiteral("Estado")},
                                          QStringLiteral("dataCsvTable"), area);
    // The row count comes before the cells, because a QTableWidget holds items only in rows that
    // already exist.
    table->setRowCount(static_cast<int>(preview.rows.size()));
    for (int i = 0; i < preview.rows.size(); ++i) {
      const CsvPreviewRowBo& row = preview.rows.at(i);
      setQvDataTableCell(table, i, 0, QString::number(row.rowNumber));
      setQvDataTableCell(table, i, 1, row.keyword);
      // A row without a storefront of its own is shown as going to the current destination.
      setQvDataTableCell(table, i, 2, row.storefront.value_or(QStringLiteral("Destino actual")));
      setQvDataTableCell(table, i, 3, rowVerdict(row.valid, row.duplicate, row.errors));
    }
    table->setColumnWidth(0, 70);
    table->setColumnWidth(1, 320);
    table->setColumnWidth(2, 160);
    column->addWidget(table, 1);
    tableShown = true;
  }

  if (state.backupPreview) {
    const BackupRestorePreviewBo& preview = *state.backupPreview;
    auto* line = new QHBoxLayout();
    line->setSpacing(10);
    // The strategy comes from the preview, not from the dropdown, which may have been changed
    // since the file was picked. The text has stretch 1, so it wraps if needed and pushes the
    // button to the right.
    line->addWidget(dataDialogText(tokens::labelLarge,
                                   QStringLiteral("%1 registros · %2 conflictos · %3")
                                       .arg(preview.totalIncoming)
                                       .arg(preview.totalConflicts)
                                       .arg(preview.strategy),
                                   QStringLiteral("dataBackupSummary"), area),
                    1);
    m_confirmRestore = dataDialogButton(QStringLiteral("Confirmar restauración"), QvButtonTone::primary, QvIcon::history,
                                        QStringLiteral("dataConfirmRestore"), area);
    line->addWidget(m_confirmRestore);
    column->addLayout(line);

    QTableWidget* table = createQvDataTable({QStringLiteral("Sección"), QStringLiteral("Nuevos"),
                                           QStringLiteral("Actualiza"), QStringLiteral("Elimina")},
                                          QStringLiteral("dataBackupTable"), area);
    table->setRowCount(static_cast<int>(preview.sections.size()));
    for (int i = 0; i < preview.sections.size(); ++i) {
      const BackupSectionPreviewBo& section = preview.sections.at(i);
      setQvDataTableCell(table, i, 0, section.section);
      setQvDataTableCell(table, i, 1, QString::number(section.creates));
      setQvDataTableCell(table, i, 2, QString::number(section.updates));
      setQvDataTableCell(table, i, 3, QString::number(section.deletes));
    }
    table->setColumnWidth(0, 380);
    table->setColumnWidth(1, 160);
    table->setColumnWidth(2, 160);
    column->addWidget(table, 1);
    tableShown = true;
  }

  // The unknown outcome is tested first: with no readable answer there are no counts to report, so
  // the warning lines replace them.
  if (state.importResult && state.importResult->outcomeUnknown) {
    QHBoxLayout* line =
        dataDialogIconLine(QvIcon::warning, tokens::warning, QStringLiteral("dataImportResultIcon"), area);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    addDataDialogUnknownOutcome(texts, QStringLiteral("dataImport"), QStringLiteral("la importación"),
                                QStringLiteral("Las keywords se han recargado y se volverán a cargar en unos segundos. "
                                               "Revisa la tabla y, para importar de nuevo, elige el CSV otra vez."),
                                area);
    line->addLayout(texts, 1);
    column->addLayout(line);
  } else if (state.importResult) {
    const CsvImportResultBo& result = *state.importResult;
    // Only failed rows turn the icon amber. A result of 5 added, 3 rejected and 0 failed still
    // shows the green mark.
    const bool someFailed = result.failed != 0;
    QHBoxLayout* line = dataDialogIconLine(someFailed ? QvIcon::warning : QvIcon::checkCircle,
                                           someFailed ? tokens::warning : tokens::success,
                                           QStringLiteral("dataImportResultIcon"), area);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    texts->addWidget(dataDialogText(tokens::bodyMedium,
                                    QStringLiteral("%1 añadidas · %2 duplicadas · %3 rechazadas · %4 fallidas")
                                        .arg(result.added)
                                        .arg(result.duplicate)
                                        .arg(result.rejected)
                                        .arg(result.failed),
                                    QStringLiteral("dataImportResult"), area));
    // This number is the length of the list of detailed errors, which is separate from the failed
    // count in the line above.
    if (!result.failures.isEmpty()) {
      texts->addWidget(dataDialogText(tokens::bodySmall,
                                      QStringLiteral("Hay %1 filas con detalle de error.").arg(result.failures.size()),
                                      QStringLiteral("dataImportFailures"), area));
    }
    line->addLayout(texts, 1);
    column->addLayout(line);
  }

  if (state.restoreResult) {
    const BackupRestoreResultBo& result = *state.restoreResult;
    // Steps that failed here after the backend restored (the cache, the safety backup) turn the
    // mark amber and are listed; an unsaved safety backup can be saved again.
    const bool warned = !result.warnings.isEmpty() || result.outcomeUnknown || result.safetyBackupUnusable;
    QHBoxLayout* line = dataDialogIconLine(warned ? QvIcon::warning : QvIcon::checkCircle,
                                           warned ? tokens::warning : tokens::success,
                                           QStringLiteral("dataRestoreResultIcon"), area);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    // As with the import, an unknown outcome has no counts to show. The notes on the safety backup
    // below are added in either case.
    if (result.outcomeUnknown) {
      addDataDialogUnknownOutcome(texts, QStringLiteral("dataRestore"), QStringLiteral("la restauración"),
                                  QStringLiteral("Los datos locales se han recargado y se volverán a cargar en unos "
                                                 "segundos. Revisa tus datos y, para restaurar de nuevo, elige el "
                                                 "backup otra vez."),
                                  area);
    } else {
      texts->addWidget(dataDialogText(tokens::bodyMedium,
                                      QStringLiteral("%1 restaurados · %2 omitidos").arg(result.restored).arg(result.skipped),
                                      QStringLiteral("dataRestoreResult"), area));
      texts->addWidget(dataDialogText(tokens::bodySmall,
                                      QStringLiteral("Los datos locales se recargarán al cerrar este diálogo."),
                                      QStringLiteral("dataRestoreReload"), area));
    }
    if (result.keptSafetyBackup) {
      // The folder is held as a URL; it is turned into a local path with the platform's own
      // separators, so the user can recognise it.
      const QString folder = QDir::toNativeSeparators(result.keptSafetyBackup->folderUri.toLocalFile());
      // The two sentences use the placeholders in different orders, which is why they are
      // numbered: %1 is the file name and %2 the folder in both. The call with two arguments fills
      // them in one pass, so a file name that happens to contain "%2" is left as it is.
      const QString kept =
          result.safetyBackupUnusable
              ? QStringLiteral("El backup de seguridad recibido no supera la verificación y no se puede usar. Se ha "
                               "apartado como %1 en %2.")
              : QStringLiteral("El backup de seguridad se guarda en %2 (%1).");
      texts->addWidget(dataDialogText(tokens::bodySmall, kept.arg(result.keptSafetyBackup->fileName, folder),
                                      QStringLiteral("dataSafetyBackupKept"), area));
    } else if (result.safetyBackupUnusable) {
      texts->addWidget(dataDialogText(tokens::bodySmall,
                                      QStringLiteral("El backup de seguridad recibido no supera la verificación y no "
                                                     "se puede usar."),
                                      QStringLiteral("dataSafetyBackupKept"), area));
    }
    for (const AppError& warning : result.warnings) {
      texts->addWidget(dataDialogText(tokens::bodySmall, warning.message(), QStringLiteral("dataRestoreWarning"), area));
    }
    line->addLayout(texts, 1);
    // The button appears only while the result still carries a safety backup that has not been
    // saved.
    if (result.unsavedSafetyBackup) {
      m_saveSafety = dataDialogButton(QStringLiteral("Guardar backup de seguridad"), QvButtonTone::secondary,
                                      QvIcon::shield, QStringLiteral("dataSaveSafetyBackup"), area);
      line->addWidget(m_saveSafety, 0, Qt::AlignTop);
    }
    column->addLayout(line);
  }

  const bool anything = state.savedFile || state.csvPreview || state.backupPreview || state.importResult ||
                        state.restoreResult;
  // The hint fills the empty area before the first operation. Its stretch factor and centred
  // alignment put it in the middle of the space that results would take.
  if (!anything) {
    QLabel* hint = dataDialogText(tokens::bodySmall,
                                  QStringLiteral("El preview no modifica datos. La importación se confirma en un segundo paso."),
                                  QStringLiteral("dataPortabilityHint"), area);
    hint->setAlignment(Qt::AlignCenter);
    column->addWidget(hint, 1);
  } else if (!tableShown) {
    // Without a table nothing else absorbs the spare height, so a stretch keeps the result lines
    // at the top.
    column->addStretch(1);
  }
  return area;
}

// Translates the chosen scope into the filter for the cubit; at most one of the three is set. The
// current store sends the context, all stores the app, the selection its keyword ids. The whole
// portfolio sends none of them and is told apart by the scope string.
void DataPortabilityDialog::exportKeywords() {
  if (!m_cubit) return;
  const QString& scope = m_choices.scope;
  std::optional<QString> app;
  std::optional<QString> context;
  QStringList keywords;
  if (scope == kDataScopeCurrentStore) context = m_params.contextUuid;
  if (scope == kDataScopeAllStores) app = m_params.app.uuid;
  if (scope == kDataScopeSelection) keywords = m_params.selectedKeywordIds;
  detach(m_cubit->exportKeywords(app, context, keywords, scope));
}

void DataPortabilityDialog::confirmRestore() {
  // One confirmation at a time: a second press while one is open does nothing. A closed one that
  // still awaits deletion does not block a new one.
  if (m_confirmation && !m_confirmation->isClosed()) return;
  const QPointer<DataPortabilityCubit> cubit = m_cubit;
  const std::function<void()> onChanged = m_params.onChanged;
  // The form needs a callback that closes the presenter, but the presenter is created from the
  // form. This shared slot is captured while still empty and filled once present() returns. The
  // weak pointer inside turns null if the presenter is deleted by other means.
  auto presenter = std::make_shared<QPointer<QvModalPresenter>>();
  const auto closeConfirmation = [presenter] {
    if (QvModalPresenter* shown = *presenter) shown->closeModal();
  };
  auto* form = new RestoreConfirmationForm(
      {.onCancel = closeConfirmation, .onRestore = [closeConfirmation, cubit, onChanged](bool confirmed) {
         // The confirmation closes before the restore starts, whether or not the word was right.
         // With a wrong word it simply goes away and nothing is restored, so the user has to open
         // it again.
         closeConfirmation();
         if (confirmed && cubit) detach(runDataDialogConfirmation(cubit, cubit->restoreBackup(), onChanged));
       }});
  *presenter = QvModalPresenter::present(
      this, {.content = form, .width = kDataDialogRestoreConfirmationWidth, .dismissOnBackdropPress = true});
  m_confirmation = *presenter;
}

void DataPortabilityDialog::closeDialog() {
  // The cubit is cleared first, while the dialog's members still exist. The close callback comes
  // last, and nothing may touch the dialog after it.
  if (m_cubit) m_cubit->clear();
  // A copy: closing deletes this dialog.
  if (const auto onClose = m_params.onClose) onClose();
}

// ---- RestoreConfirmationForm

RestoreConfirmationForm::RestoreConfirmationForm(Params params, QWidget* parent)
    : QWidget(parent), m_params(std::move(params)) {
  setObjectName(QStringLiteral("restoreConfirmation"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(kDataDialogSpacing);
  column->addWidget(
      dataDialogText(tokens::headlineMedium, QStringLiteral("Confirmación fuerte"), QStringLiteral("restoreTitle"), this));
  column->addWidget(dataDialogText(tokens::bodyMedium,
                                   QStringLiteral("Escribe RESTORE para aplicar el backup. La operación es transaccional."),
                                   QStringLiteral("restoreMessage"), this));
  m_field = new QLineEdit(this);
  m_field->setObjectName(QStringLiteral("restoreField"));
  m_field->setMinimumHeight(36);
  column->addWidget(m_field);

  auto* actions = new QHBoxLayout();
  actions->setSpacing(8);
  actions->addStretch(1);
  m_cancel = dataDialogButton(QStringLiteral("Cancelar"), QvButtonTone::secondary, std::nullopt,
                              QStringLiteral("restoreCancel"), this);
  m_restore = dataDialogButton(QStringLiteral("Restaurar"), QvButtonTone::danger, std::nullopt,
                               QStringLiteral("restoreConfirm"), this);
  actions->addWidget(m_cancel);
  actions->addWidget(m_restore);
  column->addSpacing(4);
  column->addLayout(actions);

  const QPointer<RestoreConfirmationForm> self(this);
  setDataDialogButton(m_cancel, true, [self] {
    if (!self) return;
    if (const auto onCancel = self->m_params.onCancel) onCancel();
  });
  // Shared by the button and the Enter key, so both apply the same check. The form doesn't act on
  // the result itself but passes it to onRestore.
  const auto restore = [self] {
    if (!self) return;
    const bool confirmed = confirms(self->m_field->text());
    // The callback is copied before it is called, because it closes the modal that holds this
    // form, and the function must outlive the member it came from.
    if (const auto onRestore = self->m_params.onRestore) onRestore(confirmed);
  };
  setDataDialogButton(m_restore, true, restore);
  connect(m_field, &QLineEdit::returnPressed, this, restore);
}

// Surrounding spaces are ignored but case matters: " RESTORE " is accepted, while "restore" is
// not.
bool RestoreConfirmationForm::confirms(const QString& typed) { return typed.trimmed() == QLatin1String("RESTORE"); }

void RestoreConfirmationForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Asks for the focus at once; the queued call below repeats the request after the current events
  // have been handled.
  m_field->setFocus(Qt::OtherFocusReason);
  // Again once the dialog stands, whatever else showed after it; a window nobody activated yet
  // (no window manager) is activated, so the typing reaches it.
  const QPointer<RestoreConfirmationForm> self(this);
  QMetaObject::invokeMethod(
      this,
      [self] {
        // The form may have been hidden between queueing and running, and then it must not pull
        // the window to the front.
        if (!self || !self->isVisible()) return;
        if (!self->window()->isActiveWindow()) self->window()->activateWindow();
        self->takeFocus();
      },
      Qt::QueuedConnection);
}

void RestoreConfirmationForm::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // When the user returns to the window, the focus goes back to the form. Other change events,
  // such as a new font or style, are ignored.
  if (event->type() == QEvent::ActivationChange && isVisible() && isActiveWindow()) takeFocus();
}

void RestoreConfirmationForm::takeFocus() {
  // Takes the focus only if no child of the form has it. A user who moved on to "Cancelar" with
  // the Tab key therefore keeps that place when the window is activated again.
  const QWidget* focused = window()->focusWidget();
  if (!focused || !isAncestorOf(focused)) m_field->setFocus(Qt::OtherFocusReason);
}

// ---- opener

QvModalPresenter* showDataPortabilityDialog(QWidget* anchor, DataPortabilityCubit* cubit,
                                            DataPortabilityDialog::Params params) {
  // The same shared slot as in confirmRestore(): the dialog's close callback has to reach a
  // presenter that exists only after the dialog has been built.
  auto presenter = std::make_shared<QPointer<QvModalPresenter>>();
  // The opener's callback is copied before it is replaced. The new one closes the modal first and
  // then calls the original, so the opener is told once closing has been requested. The wrapping
  // must come before the parameters are moved into the dialog.
  const std::function<void()> onClose = params.onClose;
  params.onClose = [presenter, onClose] {
    if (QvModalPresenter* shown = *presenter) shown->closeModal();
    if (onClose) onClose();
  };
  auto* dialog = new DataPortabilityDialog(std::move(params), cubit);
  *presenter = QvModalPresenter::present(anchor, {.content = dialog, .width = DataPortabilityDialog::kModalWidth});
  // The caller gets a plain pointer to a presenter that may be deleted once it closes, so one who
  // keeps it should hold it weakly, as m_confirmation does.
  return *presenter;
}

}  // namespace qv
