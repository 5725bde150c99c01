// Layout, choices and actions of the keyword migration dialog, and its opener.
#include "views/keyword_dashboard/keyword_migration_dialog.h"

#include "state/keywords/keywords_cubit.h"
#include "state/research/app_context_cubit.h"
#include "views/components/qv_button.h"
#include "views/components/qv_checkbox.h"
#include "views/components/qv_modal_presenter.h"
#include "views/components/qv_progress_bar.h"
#include "views/components/qv_scroll_list.h"
#include "views/components/qv_style_sheet.h"
#include "views/components/qv_text_label.h"
#include "views/components/qv_tokens.h"
#include "views/keyword_dashboard/keyword_update_dialog.h"
#include "views/navigation/view_scope.h"
#include "views/research/published_app_picker.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>

namespace qv {

namespace {

// Draws the dialog that copies keywords between apps from KeywordsCubit's state, and opens it. The
// constructor builds the fixed widgets once; render then runs at construction, on each change the
// cubit signals and after each choice the user makes, and pushes state and choices into the
// widgets. It fills in the first selection, then has rebuildRows renew the market rows when their
// data or lock changed. Presses either alter m_choices and render again, or start a cubit task
// whose outcome comes back as a state change. The opener picks a destination, starts the preview,
// shows the dialog in a modal and waits until that closes.
constexpr int kMigrationDialogMaxBodyHeight = 460;

// The name becomes the label's object name, and word wrap lets a long Spanish sentence grow
// downwards within the fixed dialog width.
QLabel* migrationDialogText(const tokens::TextStyle& style, const QString& text, const QString& name, QWidget* parent) {
  QLabel* label = createQvTextLabel(style, text, parent);
  label->setObjectName(name);
  label->setWordWrap(true);
  return label;
}

QvButton* migrationDialogButton(const QString& label, QvButtonTone tone, const QString& name, QWidget* parent) {
  auto* button = new QvButton(
      {.label = label, .tone = tone, .size = QvButtonSize::medium, .variant = QvButtonVariant::text}, parent);
  button->setObjectName(name);
  return button;
}

// Starts from the button's current parameters, so label, tone and size survive and just the
// enabled flag and handler change. render calls it on every pass, which also swaps in a handler
// with fresh captures. A null button is ignored.
void setMigrationDialogButton(QvButton* button, bool shown, bool enabled, std::function<void()> onPressed) {
  if (!button) return;
  button->setVisible(shown);
  QvButton::Params params = button->params();
  params.enabled = enabled;
  params.onPressed = std::move(onPressed);
  button->setParams(std::move(params));
}

// Storefront "es" with 12 keywords gives "ES · 12 keywords". The same text serves as the row's
// title and as its checkbox's accessible name.
QString migrationRowTitle(const MigrationContextPreviewBo& context) {
  return context.storefront.toUpper() + QStringLiteral(" · ") + QString::number(context.keywordCount) +
         QStringLiteral(" keywords");
}

// The parameters are taken by value so that they live in the coroutine's frame while it is
// suspended; the dialog or the cubit may be destroyed in the meantime, hence the QPointers. The
// market is ticked only if its creation reported true and the dialog still exists after the wait.
Task<void> createMigrationMarketAndTick(QPointer<MigrationDialog> dialog, QPointer<KeywordsCubit> cubit,
                                        QString sourceContextUuid, std::function<void(QString)> tick) {
  if (!cubit) co_return;
  Task<bool> creating = cubit->createMigrationMarket(sourceContextUuid);
  const bool ready = co_await std::move(creating);
  if (ready && dialog) tick(sourceContextUuid);
}

}  // namespace

MigrationDialog::MigrationDialog(Params params, KeywordsCubit* cubit, QWidget* parent)
    : QWidget(parent), m_params(std::move(params)), m_cubit(cubit) {
  setObjectName(QStringLiteral("keywordMigrationDialog"));
  setFixedWidth(kContentWidth);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  column->addWidget(migrationDialogText(tokens::headlineMedium, QStringLiteral("Copiar investigación"),
                                        QStringLiteral("migrationTitle"), this));

  const QvScrollList scroll = createQvScrollList(Qt::Vertical, 8, this);
  scroll.area->setObjectName(QStringLiteral("migrationBody"));
  scroll.area->setMaximumHeight(kMigrationDialogMaxBodyHeight);
  auto* body = new QWidget(scroll.content);
  auto* bodyColumn = new QVBoxLayout(body);
  bodyColumn->setContentsMargins(0, 0, 0, 0);
  bodyColumn->setSpacing(10);
  bodyColumn->addWidget(migrationDialogText(tokens::labelLarge,
                                            m_params.source.name + QStringLiteral(" → ") + m_params.destination.name,
                                            QStringLiteral("migrationApps"), body));
  bodyColumn->addWidget(migrationDialogText(
      tokens::bodySmall,
      QStringLiteral("La app temporal se conserva. No se copian históricos propios ni se sobrescriben notas existentes."),
      QStringLiteral("migrationNote"), body));
  // Created without a value; render only shows it while the status is loading and hides it
  // otherwise.
  m_progress = new QvProgressBar({.value = std::nullopt}, body);
  m_progress->setObjectName(QStringLiteral("migrationProgress"));
  bodyColumn->addWidget(m_progress);
  m_status = migrationDialogText(tokens::bodyMedium, QString(), QStringLiteral("migrationStatus"), body);
  bodyColumn->addWidget(m_status);
  // Holds the place between the status text and the two option boxes. rebuildRows puts one
  // container widget in it and swaps that container as a whole.
  m_rowsColumn = new QVBoxLayout();
  m_rowsColumn->setContentsMargins(0, 0, 0, 0);
  bodyColumn->addLayout(m_rowsColumn);
  m_notes = addQvCaptionedCheckbox(QStringLiteral("Copiar notas"), QStringLiteral("migrationCopyNotes"), bodyColumn, body);
  m_tags = addQvCaptionedCheckbox(QStringLiteral("Copiar etiquetas"), QStringLiteral("migrationCopyTags"), bodyColumn, body);
  scroll.layout->insertWidget(0, body);
  column->addWidget(scroll.area);

  auto* actions = new QHBoxLayout();
  actions->setSpacing(8);
  actions->addStretch(1);
  m_close = migrationDialogButton(QStringLiteral("Cancelar"), QvButtonTone::secondary, QStringLiteral("migrationClose"), this);
  m_retry = migrationDialogButton(QStringLiteral("Reintentar"), QvButtonTone::secondary, QStringLiteral("migrationRetry"), this);
  m_copy = migrationDialogButton(QStringLiteral("Copiar keywords"), QvButtonTone::primary, QStringLiteral("migrationCopy"), this);
  actions->addWidget(m_close);
  actions->addWidget(m_retry);
  actions->addWidget(m_copy);
  column->addLayout(actions);

  // With this dialog as the context object, the connection ends when either side is destroyed.
  // Without a cubit the dialog is still drawn once, from a default state.
  if (m_cubit) connect(m_cubit, &CubitBase::changed, this, [this] { render(); });
  // Needed even if the cubit stays quiet: the buttons have no handlers, and the option boxes no
  // values from m_choices, until the first render.
  render();
}

// The question was presented as its own modal, so it is closed explicitly here. The QPointer is
// null if that modal has already gone.
MigrationDialog::~MigrationDialog() {
  if (m_question) m_question->closeModal();
}

// The cubit can still hold a preview made for another destination. If it holds one for app A while
// this dialog is for app B, the result is false: no rows appear, nothing gets ticked and
// "Reintentar" is offered.
bool MigrationDialog::previewMatches() const {
  if (!m_cubit) return false;
  const auto& preview = m_cubit->state().migrationPreview;
  return preview && preview->destinationTrackedAppUuid == m_params.destination.uuid;
}

bool MigrationDialog::loading() const {
  return m_cubit && m_cubit->state().migrationStatus == KeywordMigrationStatus::loading;
}

// Searches only inside the current container, so rows of a replaced container that still await
// deletion are not returned. Direct children come in the order of their creation, which is the
// order of the preview's contexts.
QList<QWidget*> MigrationDialog::contextRows() const {
  QList<QWidget*> rows;
  if (!m_rows) return rows;
  for (QWidget* row : m_rows->findChildren<QWidget*>(QStringLiteral("migrationContextRow"), Qt::FindDirectChildrenOnly))
    rows << row;
  return rows;
}

// Relies on the object name that rebuildRows gives the box, so both places must use the same
// prefix. Null before the rows exist, for an unknown uuid and for an incompatible context, which
// gets a button instead.
QvCheckbox* MigrationDialog::contextCheckbox(const QString& sourceContextUuid) const {
  return m_rows ? m_rows->findChild<QvCheckbox*>(QStringLiteral("migrationContextCheck_") + sourceContextUuid) : nullptr;
}

QvButton* MigrationDialog::createMarketButton(const QString& sourceContextUuid) const {
  return m_rows ? m_rows->findChild<QvButton*>(QStringLiteral("migrationCreateMarket_") + sourceContextUuid) : nullptr;
}

// Works on one copy of the cubit's state, so every widget is drawn from the same values during the
// pass. It must stay repeatable, as it runs again after every tick and every state change.
void MigrationDialog::render() {
  const KeywordsState state = m_cubit ? m_cubit->state() : KeywordsState();
  const bool busy = state.migrationStatus == KeywordMigrationStatus::loading;
  const bool finished = state.migrationStatus == KeywordMigrationStatus::loaded;
  const bool failed = state.migrationStatus == KeywordMigrationStatus::error;
  // After a finished copy the choices stay locked, whereas after an error they open up again so
  // that the user can adjust them and copy once more.
  const bool locked = busy || finished;
  const bool matches = previewMatches();

  // An absent selection and an empty one mean different things. If the preview holds A
  // (compatible) and B (not), the first pass stores {A}; when the user then unticks A, the set is
  // empty but present, so the next render does not tick A again.
  if (matches && !m_choices.selected) {
    QSet<QString> compatible;
    for (const auto& context : state.migrationPreview->contexts)
      if (context.compatible) compatible.insert(context.sourceContextUuid);
    m_choices.selected = compatible;
  }

  m_progress->setVisible(busy);
  if (failed) {
    m_status->setText(state.error ? state.error->message() : QStringLiteral("No se pudo completar la copia."));
    m_status->setStyleSheet(QStringLiteral("color: %1;").arg(qvCss(tokens::danger)));
  } else if (finished) {
    m_status->setText(state.operationMessage.value_or(QStringLiteral("Copia terminada.")));
    m_status->setStyleSheet(QStringLiteral("color: %1;").arg(qvCss(tokens::success)));
  }
  // Outside these two states the label may still carry an earlier text, so it is hidden rather
  // than cleared.
  m_status->setVisible(failed || finished);

  // Has to follow the seeding of the selection above, because the ticks are read from
  // m_choices.selected.
  rebuildRows(state, locked);

  const QPointer<MigrationDialog> self(this);
  // Makes the handler for either option box: the member pointer says which flag to flip, and the
  // render that follows writes the new value back into the box.
  const auto toggle = [self](bool MigrationDialogState::*field) {
    // The box would cycle through an indeterminate value; here it is only on or off.
    return [self, field](std::optional<bool>) {
      if (!self) return;
      self->m_choices.*field = !(self->m_choices.*field);
      self->render();
    };
  };
  m_notes->setParams(
      {.value = m_choices.copyNotes, .enabled = !locked, .onChanged = toggle(&MigrationDialogState::copyNotes)});
  m_tags->setParams({.value = m_choices.copyTags, .enabled = !locked, .onChanged = toggle(&MigrationDialogState::copyTags)});

  // The label is set separately because setMigrationDialogButton leaves it as it finds it.
  QvButton::Params closeParams = m_close->params();
  closeParams.label = finished ? QStringLiteral("Cerrar") : QStringLiteral("Cancelar");
  m_close->setParams(std::move(closeParams));
  setMigrationDialogButton(m_close, true, !busy, [self] {
    if (self) self->close();
  });
  const QPointer<KeywordsCubit> cubit = m_cubit;
  const QString destination = m_params.destination.uuid;
  // Offered as long as no preview for this destination is there. Once one is, a failed copy is
  // repeated with the copy button instead.
  setMigrationDialogButton(m_retry, !matches, !busy, [cubit, destination] {
    if (cubit) detach(cubit->previewMigration(destination));
  });
  const bool selectable = m_choices.selected && !m_choices.selected->isEmpty();
  // Needs at least one ticked market, so it stays disabled both before the first preview and after
  // the last box is unticked. The choices are read when the button is pressed, not when this
  // handler was made.
  setMigrationDialogButton(m_copy, !finished, !busy && selectable, [self, cubit] {
    if (!self || !cubit) return;
    const MigrationDialogState choices = self->m_choices;
    detach(cubit->migratePreview(choices.copyNotes, choices.copyTags, choices.selected));
  });
}

// Compares the preview and the lock with what the rows were last built from. Ticking a box changes
// neither, so the rows stay and only the loop at the end runs; a copy that starts turns the lock
// from false to true, so all rows are built again with disabled buttons.
void MigrationDialog::rebuildRows(const KeywordsState& state, bool locked) {
  std::optional<KeywordMigrationPreviewBo> preview;
  if (previewMatches()) preview = state.migrationPreview;
  const auto shown = std::make_pair(preview, locked);
  const QPointer<MigrationDialog> self(this);
  if (!m_rowsShown || *m_rowsShown != shown) {
    m_rowsShown = shown;
    // The old rows may hold the pressed control: they go once control is back in the event loop.
    if (m_rows) {
      m_rows->hide();
      // Takes the old container out of the layout at once, so it leaves no gap beside its
      // successor while it waits for deletion.
      m_rowsColumn->removeWidget(m_rows);
      m_rows->deleteLater();
    }
    // Made without a parent; adding it to m_rowsColumn at the end of this block gives it one, and
    // with it an owner.
    m_rows = new QWidget();
    m_rows->setObjectName(QStringLiteral("migrationContexts"));
    auto* column = new QVBoxLayout(m_rows);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(8);
    for (const MigrationContextPreviewBo& context : preview ? preview->contexts : QList<MigrationContextPreviewBo>()) {
      auto* row = new QFrame(m_rows);
      row->setObjectName(QStringLiteral("migrationContextRow"));
      row->setProperty("sourceContextUuid", context.sourceContextUuid);
      // The id selector keeps the border on the frame itself; a plain rule would also reach the
      // labels inside it.
      row->setStyleSheet(QStringLiteral("#migrationContextRow { border: 1px solid %1; border-radius: 8px; }")
                             .arg(qvCss(tokens::border)));
      auto* line = new QHBoxLayout(row);
      line->setContentsMargins(10, 8, 10, 8);
      line->setSpacing(8);
      if (context.compatible) {
        // Starts unticked and without a handler; the loop below sets its value, lock and handler
        // within the same call.
        auto* box = new QvCheckbox({.value = false}, row);
        box->setObjectName(QStringLiteral("migrationContextCheck_") + context.sourceContextUuid);
        box->setAccessibleName(migrationRowTitle(context));
        line->addWidget(box);
      }
      auto* texts = new QVBoxLayout();
      texts->setSpacing(2);
      QLabel* title = migrationDialogText(tokens::labelLarge, migrationRowTitle(context),
                                          QStringLiteral("migrationContextTitle"), row);
      texts->addWidget(title);
      if (!context.compatible) {
        texts->addWidget(migrationDialogText(tokens::bodySmall,
                                             QStringLiteral("Este mercado aún no existe en el destino."),
                                             QStringLiteral("migrationContextSubtitle"), row));
      }
      line->addLayout(texts, 1);
      if (!context.compatible) {
        QvButton* create = migrationDialogButton(QStringLiteral("Crear mercado"), QvButtonTone::secondary,
                                                 QStringLiteral("migrationCreateMarket_") + context.sourceContextUuid, row);
        // Copied for the handler, since context refers to an element of a list that is gone by the
        // time the button is pressed.
        const QString uuid = context.sourceContextUuid;
        const QString storefront = context.storefront;
        setMigrationDialogButton(create, true, !locked, [self, uuid, storefront] {
          if (self) self->askToCreateMarket(uuid, storefront);
        });
        line->addWidget(create);
      }
      column->addWidget(row);
    }
    m_rowsColumn->addWidget(m_rows);
  }

  // The boxes follow the choices without a rebuild.
  if (!preview) return;
  for (const MigrationContextPreviewBo& context : preview->contexts) {
    QvCheckbox* box = contextCheckbox(context.sourceContextUuid);
    if (!box) continue;
    const QString uuid = context.sourceContextUuid;
    // A market that was just created may be in the selection while its row still has the button.
    // Its tick then appears as soon as a newer preview brings the row back with a box.
    const bool ticked = m_choices.selected && m_choices.selected->contains(uuid);
    // Flips membership in the selection as it is at the time of the press: with {A, B} stored,
    // pressing A leaves {B}, and pressing it again restores both.
    box->setParams({.value = ticked, .enabled = !locked, .onChanged = [self, uuid](std::optional<bool>) {
                      if (!self) return;
                      QSet<QString> selected = self->m_choices.selected.value_or(QSet<QString>());
                      if (selected.contains(uuid)) selected.remove(uuid);
                      else selected.insert(uuid);
                      self->m_choices.selected = selected;
                      self->render();
                    }});
  }
}

// Allows one question at a time; further presses are ignored until the open one has closed.
void MigrationDialog::askToCreateMarket(QString sourceContextUuid, QString storefront) {
  if (m_question && !m_question->isClosed()) return;
  const QPointer<MigrationDialog> self(this);
  const QPointer<KeywordsCubit> cubit = m_cubit;
  // The form's handler is made before the modal that shows it exists. Both share this pointer,
  // which is filled in once present has returned.
  auto presenter = std::make_shared<QPointer<QvModalPresenter>>();
  const auto tick = [self](QString uuid) {
    if (!self) return;
    QSet<QString> selected = self->m_choices.selected.value_or(QSet<QString>());
    selected.insert(uuid);
    self->m_choices.selected = selected;
    self->render();
  };
  auto* form = new KeywordConfirmationForm(
      {.title = QStringLiteral("Añadir mercado al destino"),
       .message = QStringLiteral("¿Añadir ") + storefront.toUpper() + QStringLiteral(" a ") +
                  m_params.destination.name + QStringLiteral("? Aún no se copiarán keywords."),
       .confirmLabel = QStringLiteral("Añadir mercado"),
       .onAnswer = [presenter, self, cubit, sourceContextUuid, tick](bool confirmed) {
         // Either answer closes the question, but only a yes starts the creation.
         if (QvModalPresenter* shown = *presenter) shown->closeModal();
         if (confirmed) detach(createMigrationMarketAndTick(self, cubit, sourceContextUuid, tick));
       }});
  *presenter = QvModalPresenter::present(
      this, {.content = form, .width = KeywordConfirmationForm::kWidth, .dismissOnBackdropPress = true});
  m_question = *presenter;
}

// Hides QWidget::close, so the button leads to the opener's handler, which closes the surrounding
// modal. Without a handler it does nothing.
void MigrationDialog::close() {
  // A copy: closing deletes this dialog.
  if (const auto onClose = m_params.onClose) onClose();
}

// ---- opener

Task<void> showKeywordMigrationDialog(QWidget* anchor, PortfolioItemBo temporaryApp) {
  if (!anchor) co_return;
  // Guards the anchor across the wait for the picker, during which the view may be destroyed.
  const QPointer<QWidget> view(anchor);
  AppContextCubit* contexts = lookup<AppContextCubit>(anchor);
  if (!contexts || !contexts->state().active) co_return;
  // A copy, because the active context may change while the picker is open. It is compared with
  // the cubit's context after the wait.
  const MarketContextBo active = *contexts->state().active;

  Task<std::optional<PortfolioItemBo>> picking = showPublishedAppPicker(anchor, active.storefront);
  const std::optional<PortfolioItemBo> destination = co_await std::move(picking);
  if (!destination || !view) co_return;
  const QPointer<KeywordsCubit> cubit = lookup<KeywordsCubit>(view);
  // If the keywords shown now belong to another market than the one the picker was opened for, the
  // opener stops before any preview is requested.
  if (!cubit || cubit->state().contextUuid != active.uuid) co_return;

  // Started before the dialog exists. Nothing gets lost by that: the constructor renders whatever
  // state has been reached, and later changes arrive through its connection.
  detach(cubit->previewMigration(destination->uuid));
  auto presenter = std::make_shared<QPointer<QvModalPresenter>>();
  auto* dialog = new MigrationDialog({.destination = *destination, .source = temporaryApp, .onClose = [presenter] {
                                        if (QvModalPresenter* shown = *presenter) shown->closeModal();
                                      }},
                                     cubit);
  // Lets the modal ask whether it may be dismissed: no while a migration is loading, yes once the
  // dialog itself is gone.
  const QPointer<MigrationDialog> shownDialog(dialog);
  *presenter = QvModalPresenter::present(view, {.content = dialog,
                                                .width = MigrationDialog::kModalWidth,
                                                .canDismiss = [shownDialog] { return !shownDialog || !shownDialog->loading(); }});
  const QPointer<QvModalPresenter> shown = *presenter;
  if (!shown) co_return;
  Task<void> closing = shown->waitClosed();
  co_await std::move(closing);
}

}  // namespace qv
