// Layout and button rules of the portfolio's small dialogs.
#include "views/home/portfolio_item_dialogs.h"

#include "state/portfolio/portfolio_state.h"
#include "views/components/async_state_panel.h"
#include "views/components/qv_activity_indicator.h"
#include "views/components/qv_button.h"
#include "views/components/qv_divider.h"
#include "views/components/qv_select.h"
#include "views/components/qv_text_label.h"
#include "views/components/qv_tokens.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace qv {

namespace {

constexpr int kPortfolioDialogSpacing = 12;

QLabel* portfolioDialogTitle(const QString& text, QWidget* parent) {
  QLabel* title = createQvTextLabel(tokens::headlineMedium, text, parent);
  title->setObjectName(QStringLiteral("portfolioDialogTitle"));
  title->setWordWrap(true);
  return title;
}

// A caption above its field.
QVBoxLayout* portfolioDialogCaptioned(const QString& caption, QWidget* field, QWidget* parent) {
  // Made without a parent: the caller has to add it to another layout, which then owns it. The
  // caption label belongs to the given parent widget from the start.
  auto* column = new QVBoxLayout();
  column->setSpacing(6);
  column->addWidget(createQvTextLabel(tokens::labelLarge, caption, parent));
  column->addWidget(field);
  return column;
}

// Installs the column as the owner's layout, so it may be called once for each widget.
QVBoxLayout* portfolioDialogColumn(QWidget* owner) {
  auto* column = new QVBoxLayout(owner);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(kPortfolioDialogSpacing);
  return column;
}

// The buttons at the foot of a dialog, on the right.
void addPortfolioDialogActions(QVBoxLayout* column, QvButton* cancel, QvButton* submit) {
  auto* actions = new QHBoxLayout();
  actions->setSpacing(8);
  // The stretch comes first and takes all the spare width, which pushes both buttons to the right
  // edge.
  actions->addStretch(1);
  actions->addWidget(cancel);
  actions->addWidget(submit);
  column->addSpacing(4);
  column->addLayout(actions);
}

// Bundles the whole state of one button, since setParams() is handed a complete Params at each
// render. A field left out here would fall back to its default instead of keeping its earlier
// value.
QvButton::Params portfolioDialogButtonParams(const QString& label, QvButtonTone tone, bool enabled, bool loading,
                                             std::function<void()> onPressed) {
  return {.label = label,
          .tone = tone,
          .size = QvButtonSize::medium,
          .variant = QvButtonVariant::text,
          .loading = loading,
          .enabled = enabled,
          .onPressed = std::move(onPressed)};
}

// Made inert; the view's render gives it its state and command.
QvButton* portfolioDialogButton(const QString& label, QvButtonTone tone, const QString& objectName, QWidget* parent) {
  auto* button = new QvButton(portfolioDialogButtonParams(label, tone, true, false, {}), parent);
  button->setObjectName(objectName);
  return button;
}

// The line edit every form here uses; its look comes from the theme.
QLineEdit* portfolioDialogField(const QString& objectName, QWidget* parent) {
  auto* field = new QLineEdit(parent);
  field->setObjectName(objectName);
  field->setMinimumHeight(36);
  return field;
}

// "Sin carpeta" (the empty value) and then the folders, in their order.
std::vector<QvSelectOption<QString>> portfolioFolderOptions(const QList<PortfolioFolderBo>& folders) {
  // The empty string stands for no folder inside the select; portfolioFolderOrNone() turns it back
  // into nullopt on the way out. Two folders give three options.
  std::vector<QvSelectOption<QString>> options{{.value = QString(), .label = QStringLiteral("Sin carpeta")}};
  for (const PortfolioFolderBo& folder : folders) options.push_back({.value = folder.uuid, .label = folder.name});
  return options;
}

// The form constructors pass an empty onChanged and let their render() supply the working one. The
// chosen value has to be empty or the uuid of one of the folders, or no option matches it.
QvSelect<QString>::Params portfolioFolderSelectParams(const QList<PortfolioFolderBo>& folders, const QString& chosen,
                                                      bool enabled, std::function<void(const QString&)> onChanged) {
  return {.value = chosen,
          .options = portfolioFolderOptions(folders),
          .enabled = enabled,
          .width = QvSelectWidth::fill,
          .onChanged = std::move(onChanged)};
}

std::optional<QString> portfolioFolderOrNone(const QString& chosen) {
  if (chosen.isEmpty()) return std::nullopt;
  return chosen;
}

// Runs a stored callback from a copy: it may close the dialog that holds it.
template <typename... Args>
void runPortfolioDialogCallback(const std::function<void(Args...)>& callback, Args... args) {
  // An empty callback is skipped. Args is deduced from the callback and from the arguments alike,
  // so the types must match exactly: a callback taking const QString& would not compile with a
  // QString argument.
  if (const auto copy = callback) copy(std::move(args)...);
}

}  // namespace

// ---- ImpactLine

ImpactLine::ImpactLine(const QString& label, int count, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("impactLine"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  // The label takes all the spare width, so the counts of stacked lines end at the same right
  // edge.
  row->addWidget(createQvTextLabel(tokens::bodyMedium, label, this), 1);
  m_count = createQvTextLabel(tokens::labelLarge, QString::number(count), this);
  m_count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  row->addWidget(m_count);
}

// ---- NameForm

NameForm::NameForm(Params params, QWidget* parent) : QWidget(parent), m_params(std::move(params)) {
  setObjectName(QStringLiteral("nameForm"));
  m_title = portfolioDialogTitle(m_params.title, this);
  m_field = portfolioDialogField(QStringLiteral("nameField"), this);
  // A longer initial text is cut to this limit, so the counter starts within its range too.
  m_field->setMaxLength(kMaxLength);
  // Set before textChanged is connected: render() writes to the counter and the buttons, which do
  // not exist yet at this point.
  m_field->setText(m_params.initialText);
  m_counter = createQvTextLabel(tokens::bodySmall, this);
  m_counter->setObjectName(QStringLiteral("nameCounter"));
  m_counter->setAlignment(Qt::AlignRight);
  m_cancel =
      portfolioDialogButton(QStringLiteral("Cancelar"), QvButtonTone::secondary, QStringLiteral("nameCancel"), this);
  m_submit = portfolioDialogButton(m_params.submitLabel, QvButtonTone::primary, QStringLiteral("nameSubmit"), this);

  QVBoxLayout* column = portfolioDialogColumn(this);
  column->addWidget(m_title);
  QVBoxLayout* field = portfolioDialogCaptioned(QStringLiteral("Nombre"), m_field, this);
  field->addWidget(m_counter);
  column->addLayout(field);
  addPortfolioDialogActions(column, m_cancel, m_submit);

  connect(m_field, &QLineEdit::textChanged, this, [this] { render(); });
  // Enter does not pass through the button, so it goes to submit(), which checks canSubmit() for
  // itself.
  connect(m_field, &QLineEdit::returnPressed, this, [this] { submit(); });
  // The buttons have no command until this first render, which also fills the counter and decides
  // whether the initial text may be sent.
  render();
}

void NameForm::setBusy(bool busy) {
  if (m_busy == busy) return;
  m_busy = busy;
  render();
}

// A name of three spaces trims to nothing and is refused, unless the form accepts blanks. While
// busy nothing can be sent, whatever the text, which stops a second send by Enter.
bool NameForm::canSubmit() const { return !m_busy && (m_params.acceptsBlank || !m_field->text().trimmed().isEmpty()); }

void NameForm::submit() {
  if (!canSubmit()) return;
  // The text goes out as typed: trimming serves the check alone, so " Mi app " arrives with its
  // spaces and the receiver decides what to do with them.
  runPortfolioDialogCallback(m_params.onSubmit, m_field->text());
}

void NameForm::render() {
  // size() counts UTF-16 units, so an emoji outside the basic plane adds two to the counter.
  m_counter->setText(QStringLiteral("%1/%2").arg(m_field->text().size()).arg(kMaxLength));
  // Cancel stays enabled while busy, so the form can still be left during a send.
  m_cancel->setParams(portfolioDialogButtonParams(QStringLiteral("Cancelar"), QvButtonTone::secondary, true, false,
                                                  [this] { runPortfolioDialogCallback(m_params.onCancel); }));
  m_submit->setParams(portfolioDialogButtonParams(m_params.submitLabel, QvButtonTone::primary, canSubmit(), m_busy,
                                                  [this] { submit(); }));
}

void NameForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A widget can be shown many times, for example after its window is restored. Focus is taken at
  // the first showing, and later ones leave the cursor and the selection where the user had them.
  if (m_focused) return;
  m_focused = true;
  m_field->setFocus(Qt::OtherFocusReason);
  // With the whole initial text selected, typing replaces it at once, while an arrow key keeps it
  // for editing.
  m_field->selectAll();
}

// ---- MoveForm

MoveForm::MoveForm(Params params, QWidget* parent) : QWidget(parent), m_params(std::move(params)) {
  setObjectName(QStringLiteral("moveForm"));
  // A folder that is gone meanwhile reads as "Sin carpeta".
  if (m_params.currentFolderUuid) {
    // m_chosen changes on a match alone: with folders a and b, a current folder b preselects b,
    // and a current folder c leaves the choice empty.
    for (const PortfolioFolderBo& folder : m_params.folders)
      if (folder.uuid == *m_params.currentFolderUuid) m_chosen = folder.uuid;
  }
  m_select = new QvSelect<QString>(portfolioFolderSelectParams(m_params.folders, m_chosen, true, {}), this);
  m_select->setObjectName(QStringLiteral("moveFolder"));
  m_cancel =
      portfolioDialogButton(QStringLiteral("Cancelar"), QvButtonTone::secondary, QStringLiteral("moveCancel"), this);
  m_submit =
      portfolioDialogButton(QStringLiteral("Guardar"), QvButtonTone::primary, QStringLiteral("moveSubmit"), this);

  QVBoxLayout* column = portfolioDialogColumn(this);
  column->addWidget(portfolioDialogTitle(QStringLiteral("Mover"), this));
  column->addWidget(m_select);
  addPortfolioDialogActions(column, m_cancel, m_submit);
  render();
}

void MoveForm::setBusy(bool busy) {
  if (m_busy == busy) return;
  m_busy = busy;
  render();
}

void MoveForm::render() {
  m_select->setParams(portfolioFolderSelectParams(m_params.folders, m_chosen, !m_busy, [this](const QString& uuid) {
    // The pick is stored before render(), because render() hands m_chosen back to the select as
    // its value. In the other order the select would be given the old folder again.
    m_chosen = uuid;
    render();
  }));
  m_cancel->setParams(portfolioDialogButtonParams(QStringLiteral("Cancelar"), QvButtonTone::secondary, true, false,
                                                  [this] { runPortfolioDialogCallback(m_params.onCancel); }));
  // Saving does not require a change: the button hands over whatever m_chosen holds, with nullopt
  // for "Sin carpeta". A running move shows as loading.
  m_submit->setParams(portfolioDialogButtonParams(
      QStringLiteral("Guardar"), QvButtonTone::primary, true, m_busy,
      [this] { runPortfolioDialogCallback(m_params.onSubmit, portfolioFolderOrNone(m_chosen)); }));
}

// ---- TemporaryAppForm

TemporaryAppForm::TemporaryAppForm(Params params, QWidget* parent) : QWidget(parent), m_params(std::move(params)) {
  setObjectName(QStringLiteral("temporaryAppForm"));
  m_name = portfolioDialogField(QStringLiteral("temporaryAppName"), this);
  m_select = new QvSelect<QString>(portfolioFolderSelectParams(m_params.folders, m_chosen, true, {}), this);
  m_select->setObjectName(QStringLiteral("temporaryAppFolder"));
  m_cancel = portfolioDialogButton(QStringLiteral("Cancelar"), QvButtonTone::secondary,
                                   QStringLiteral("temporaryAppCancel"), this);
  m_submit =
      portfolioDialogButton(QStringLiteral("Crear"), QvButtonTone::primary, QStringLiteral("temporaryAppSubmit"), this);

  QVBoxLayout* column = portfolioDialogColumn(this);
  column->addWidget(portfolioDialogTitle(QStringLiteral("Crear app temporal"), this));
  column->addLayout(portfolioDialogCaptioned(QStringLiteral("Nombre (opcional)"), m_name, this));
  column->addWidget(m_select);
  addPortfolioDialogActions(column, m_cancel, m_submit);
  // Gives the select its handler and the buttons their commands; until then all three are inert.
  render();
}

void TemporaryAppForm::setBusy(bool busy) {
  if (m_busy == busy) return;
  m_busy = busy;
  render();
}

// Typing a name does not lead here: the name is optional, so no button depends on it, and its text
// is read when "Crear" is pressed.
void TemporaryAppForm::render() {
  m_select->setParams(portfolioFolderSelectParams(m_params.folders, m_chosen, !m_busy, [this](const QString& uuid) {
    m_chosen = uuid;
    render();
  }));
  m_cancel->setParams(portfolioDialogButtonParams(QStringLiteral("Cancelar"), QvButtonTone::secondary, true, false,
                                                  [this] { runPortfolioDialogCallback(m_params.onCancel); }));
  m_submit->setParams(portfolioDialogButtonParams(QStringLiteral("Crear"), QvButtonTone::primary, true, m_busy, [this] {
    runPortfolioDialogCallback(m_params.onSubmit, m_name->text(), portfolioFolderOrNone(m_chosen));
  }));
}

void TemporaryAppForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Same rule as in NameForm: focus is taken at the first showing, so a later one does not pull it
  // away from the folder select.
  if (m_focused) return;
  m_focused = true;
  m_name->setFocus(Qt::OtherFocusReason);
}

// ---- DeleteAppDialog

DeleteAppDialog::DeleteAppDialog(Params params, QWidget* parent) : QWidget(parent), m_params(std::move(params)) {
  setObjectName(QStringLiteral("deleteAppDialog"));
  QLabel* explanation = createQvTextLabel(
      tokens::bodyMedium,
      QStringLiteral("La app global y sus históricos no se borrarán. Solo se eliminarán tus datos privados asociados."),
      this);
  explanation->setWordWrap(true);

  m_impactArea = new QWidget(this);
  m_impactArea->setObjectName(QStringLiteral("deleteAppImpact"));
  auto* impact = new QVBoxLayout(m_impactArea);
  impact->setContentsMargins(0, 0, 0, 0);
  // Visible from the start, so the dialog opens as loading; the first showState() decides whether
  // it stays.
  m_loading = new QvActivityIndicator(28, 8, m_impactArea);
  m_loading->setObjectName(QStringLiteral("deleteAppLoading"));
  impact->addWidget(m_loading, 0, Qt::AlignHCenter);

  m_prompt = createQvTextLabel(
      tokens::bodyMedium, QStringLiteral("Escribe “") + m_params.item.name + QStringLiteral("” para confirmar."), this);
  m_prompt->setObjectName(QStringLiteral("deleteAppPrompt"));
  m_prompt->setWordWrap(true);
  m_confirmation = portfolioDialogField(QStringLiteral("deleteAppConfirmation"), this);
  // Each keystroke compares the typed name again, which is what enables or disables the remove
  // button.
  connect(m_confirmation, &QLineEdit::textChanged, this, [this] { render(); });

  m_cancel =
      portfolioDialogButton(QStringLiteral("Cancelar"), QvButtonTone::ghost, QStringLiteral("deleteAppCancel"), this);
  m_remove = portfolioDialogButton(QStringLiteral("Quitar app"), QvButtonTone::danger,
                                   QStringLiteral("deleteAppRemove"), this);

  QVBoxLayout* column = portfolioDialogColumn(this);
  column->addWidget(portfolioDialogTitle(QStringLiteral("Quitar app del portfolio"), this));
  column->addWidget(explanation);
  column->addWidget(m_impactArea);
  column->addWidget(m_prompt);
  column->addWidget(m_confirmation);
  addPortfolioDialogActions(column, m_cancel, m_remove);
  m_prompt->hide();
  m_confirmation->hide();
  // No impact is known yet, so this render leaves the remove button disabled and the confirmation
  // hidden.
  render();
}

// Empty while no counts are shown. Otherwise it finds the five lines, the total included; the
// divider is a child of the same widget but not an ImpactLine.
QList<ImpactLine*> DeleteAppDialog::impactLines() const {
  if (!m_counts) return {};
  return m_counts->findChildren<ImpactLine*>(QString(), Qt::FindDirectChildrenOnly);
}

// Takes in a new portfolio state. The impact has to be rebuilt before render(), which reads
// m_shownImpact to decide on the confirmation field and the remove button.
void DeleteAppDialog::showState(const PortfolioState& state) {
  m_operationRunning = state.operationStatus == PortfolioOperationStatus::loading;
  rebuildImpact(state);
  render();
}

void DeleteAppDialog::rebuildImpact(const PortfolioState& state) {
  const bool loading = state.deleteImpactStatus == PortfolioOperationStatus::loading;
  const bool failed = state.deleteImpactStatus == PortfolioOperationStatus::error;
  // An impact kept from an earlier opening is not this one's until its own load answered.
  const std::optional<TrackedAppDeleteImpactBo> impact =
      state.deleteImpactStatus == PortfolioOperationStatus::loaded ? state.deleteImpact : std::nullopt;
  // The cast holds because the constructor gives m_impactArea a QVBoxLayout; change both together.
  auto* layout = static_cast<QVBoxLayout*>(m_impactArea->layout());
  m_loading->setVisible(loading);

  if (failed) {
    // The status can say error while the state carries none, so a general message stands in.
    const AppError error = state.error.value_or(AppError(
        AppErrorCode::unknown, QStringLiteral("No hemos podido completar la operación. Inténtalo de nuevo."), false));
    AsyncStatePanel::Params panel = AsyncStatePanel::forError(this, error);
    // The panel is made at the first failure and reused afterwards, so repeated failures update
    // one panel instead of stacking several in the layout.
    if (m_errorPanel) {
      m_errorPanel->setParams(std::move(panel));
    } else {
      m_errorPanel = new AsyncStatePanel(std::move(panel), m_impactArea);
      m_errorPanel->setObjectName(QStringLiteral("deleteAppError"));
      layout->addWidget(m_errorPanel);
    }
  }
  // After a later load or success the panel is hidden, not deleted, ready for the next failure.
  if (m_errorPanel) m_errorPanel->setVisible(failed);

  // The same answer keeps its lines, so a state change about something else, such as the removal
  // starting, does not rebuild them. A new load counts as a change: its impact is empty, and the
  // old lines go.
  if (impact == m_shownImpact) return;
  // Another answer: the lines are made again from it.
  delete m_counts;
  // Cleared because the return below may leave no replacement, and impactLines() tests this
  // pointer before using it.
  m_counts = nullptr;
  // Stored before the return, so that an impact which went away also disables the remove button in
  // the next render.
  m_shownImpact = impact;
  if (!impact) return;
  m_counts = new QWidget(m_impactArea);
  m_counts->setObjectName(QStringLiteral("deleteAppCounts"));
  auto* lines = new QVBoxLayout(m_counts);
  lines->setContentsMargins(0, 0, 0, 0);
  lines->setSpacing(6);
  lines->addWidget(new ImpactLine(QStringLiteral("Contextos"), impact->contexts, m_counts));
  lines->addWidget(new ImpactLine(QStringLiteral("Keywords"), impact->keywords, m_counts));
  lines->addWidget(new ImpactLine(QStringLiteral("Relaciones con tags"), impact->tagRelations, m_counts));
  lines->addWidget(new ImpactLine(QStringLiteral("Borradores"), impact->drafts, m_counts));
  lines->addWidget(new QvDivider({}, m_counts));
  lines->addWidget(new ImpactLine(QStringLiteral("Total privado"), impact->totalPrivateRecords, m_counts));
  layout->addWidget(m_counts);
}

void DeleteAppDialog::render() {
  // Without a shown impact nothing is asked for yet; the field appears once the answer demands the
  // name.
  const bool strong = m_shownImpact && m_shownImpact->requiresStrongConfirmation;
  m_prompt->setVisible(strong);
  m_confirmation->setVisible(strong);
  // Locked while the removal runs, so the name that was confirmed cannot change under it.
  m_confirmation->setEnabled(!m_operationRunning);
  // Exactly the name: letter case and spaces count.
  const bool confirmed = !strong || m_confirmation->text() == m_params.item.name;
  // Unlike in the forms above, cancel is disabled while the operation runs, so this button cannot
  // dismiss the dialog in the middle of a removal.
  m_cancel->setParams(portfolioDialogButtonParams(QStringLiteral("Cancelar"), QvButtonTone::ghost, !m_operationRunning,
                                                  false, [this] { runPortfolioDialogCallback(m_params.onCancel); }));
  // Enabled when the impact is shown, no operation runs and the name check passes. With a loaded
  // impact that needs no strong confirmation it is ready at once; with one that does, it waits for
  // the exact name.
  m_remove->setParams(portfolioDialogButtonParams(QStringLiteral("Quitar app"), QvButtonTone::danger,
                                                  m_shownImpact && !m_operationRunning && confirmed, m_operationRunning,
                                                  [this] { runPortfolioDialogCallback(m_params.onConfirm); }));
}

// ---- ConfirmationDialog

ConfirmationDialog::ConfirmationDialog(Params params, QWidget* parent) : QWidget(parent), m_params(std::move(params)) {
  setObjectName(QStringLiteral("confirmationDialog"));
  m_message = createQvTextLabel(tokens::bodyMedium, m_params.message, this);
  m_message->setObjectName(QStringLiteral("confirmationMessage"));
  m_message->setWordWrap(true);
  m_cancel = portfolioDialogButton(QStringLiteral("Cancelar"), QvButtonTone::secondary,
                                   QStringLiteral("confirmationCancel"), this);
  m_confirm = portfolioDialogButton(QStringLiteral("Eliminar"), QvButtonTone::danger,
                                    QStringLiteral("confirmationConfirm"), this);

  QVBoxLayout* column = portfolioDialogColumn(this);
  column->addWidget(portfolioDialogTitle(m_params.title, this));
  column->addWidget(m_message);
  addPortfolioDialogActions(column, m_cancel, m_confirm);
  // Both buttons were made without commands and get them here.
  render();
}

void ConfirmationDialog::setBusy(bool busy) {
  if (m_busy == busy) return;
  m_busy = busy;
  render();
}

void ConfirmationDialog::render() {
  // Cancel is blocked while busy, as in DeleteAppDialog, whereas the confirm button shows the same
  // moment as loading.
  m_cancel->setParams(portfolioDialogButtonParams(QStringLiteral("Cancelar"), QvButtonTone::secondary, !m_busy, false,
                                                  [this] { runPortfolioDialogCallback(m_params.onCancel); }));
  m_confirm->setParams(portfolioDialogButtonParams(QStringLiteral("Eliminar"), QvButtonTone::danger, true, m_busy,
                                                   [this] { runPortfolioDialogCallback(m_params.onConfirm); }));
}

}  // namespace qv
