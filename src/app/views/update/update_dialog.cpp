// Layout and actions of the update dialog.
#include "views/update/update_dialog.h"

#include "core/task.h"
#include "state/update/update_cubit.h"
#include "views/components/qv_activity_indicator.h"
#include "views/components/qv_button.h"
#include "views/components/qv_progress_bar.h"
#include "views/components/qv_text_label.h"
#include "views/components/qv_tokens.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace qv {

namespace {

// Creates all the labels, bars and buttons once, then lets showState() fill, show or hide them for
// each update state. The state is first turned into a model, which is kept because the Enter and
// dismiss actions read it later. User actions end in calls on the cubit, which the dialog does not
// own and checks for before each use.
constexpr int kNotesMaxHeight = 160;

// The format is fixed to plain text, so markup in a text is shown as typed and not interpreted.
QLabel* updateDialogTextLabel(const tokens::TextStyle& style, const QString& name, QWidget* parent) {
  QLabel* label = createQvTextLabel(style, parent);
  label->setObjectName(name);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  return label;
}

// An empty line is hidden and not just blank, so the column gives it neither height nor spacing.
void setLine(QLabel* label, const QString& text) {
  label->setText(text);
  label->setVisible(!text.isEmpty());
}

}  // namespace

UpdateDialog::UpdateDialog(QPointer<UpdateCubit> cubit, QWidget* parent) : QWidget(parent), m_cubit(std::move(cubit)) {
  setObjectName(QStringLiteral("updateDialog"));
  // showState() measures the height of the notes at this same width, so the two have to change
  // together.
  setFixedWidth(kContentWidth);

  m_title = updateDialogTextLabel(tokens::titleMedium, QStringLiteral("updateDialogTitle"), this);
  m_subtitle = updateDialogTextLabel(tokens::headlineSmall, QStringLiteral("updateDialogSubtitle"), this);
  m_text = updateDialogTextLabel(tokens::bodyMedium, QStringLiteral("updateDialogText"), this);
  m_activity = new QvActivityIndicator(28, 4, this);
  m_activity->setObjectName(QStringLiteral("updateDialogActivity"));

  m_notesHeading = updateDialogTextLabel(tokens::labelLarge, QStringLiteral("updateDialogNotesHeading"), this);
  m_notesHeading->setText(QStringLiteral("Novedades"));
  // Release notes are not covered by the manifest's signature: plain text only, never links.
  m_notes = updateDialogTextLabel(tokens::bodySmall, QStringLiteral("updateDialogNotes"), this);
  m_notes->setTextInteractionFlags(Qt::TextSelectableByMouse);
  m_notesArea = new QScrollArea(this);
  m_notesArea->setObjectName(QStringLiteral("updateDialogNotesArea"));
  m_notesArea->setFrameShape(QFrame::NoFrame);
  // Lets the label follow the width of the viewport, so the notes wrap and need no horizontal
  // scroll bar.
  m_notesArea->setWidgetResizable(true);
  m_notesArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_notesArea->setMaximumHeight(kNotesMaxHeight);
  m_notesArea->setWidget(m_notes);
  m_notesArea->viewport()->setAutoFillBackground(false);
  // Has to follow setWidget(), which switches the label's background fill on. With both fills off,
  // the dialog's own background shows through.
  m_notes->setAutoFillBackground(false);

  m_size = updateDialogTextLabel(tokens::bodySmall, QStringLiteral("updateDialogSize"), this);
  m_progress = new QvProgressBar({.value = 0.0}, this);
  m_progress->setObjectName(QStringLiteral("updateDialogProgress"));
  m_status = updateDialogTextLabel(tokens::labelLarge, QStringLiteral("updateDialogStatus"), this);
  m_bytes = updateDialogTextLabel(tokens::bodySmall, QStringLiteral("updateDialogBytes"), this);
  m_error = createQvTextLabel(tokens::bodySmall, tokens::danger, this);
  m_error->setObjectName(QStringLiteral("updateDialogError"));
  m_error->setTextFormat(Qt::PlainText);
  m_error->setWordWrap(true);

  // Goes through requestDismiss(), so the button obeys the same condition as any other request to
  // dismiss.
  m_dismiss = new QvButton({.label = QStringLiteral("Ahora no"),
                            .tone = QvButtonTone::secondary,
                            .size = QvButtonSize::medium,
                            .variant = QvButtonVariant::text,
                            .onPressed = [this] { requestDismiss(); }},
                           this);
  m_dismiss->setObjectName(QStringLiteral("updateDialogDismiss"));
  // Has no label and no action until showState() supplies them.
  m_primary = new QvButton(
      {.tone = QvButtonTone::primary, .size = QvButtonSize::medium, .variant = QvButtonVariant::text}, this);
  m_primary->setObjectName(QStringLiteral("updateDialogPrimary"));
  m_exit = new QvButton({.label = QStringLiteral("Salir de Quorvanta"),
                         .tone = QvButtonTone::ghost,
                         .size = QvButtonSize::small,
                         .variant = QvButtonVariant::text,
                         .onPressed =
                             [cubit = m_cubit] {
                               if (cubit) cubit->exitApplication();
                             }},
                        this);
  m_exit->setObjectName(QStringLiteral("updateDialogExit"));

  // A widget of its own, so the whole row can be hidden at once while the dismiss button can also
  // be hidden alone.
  m_buttonRow = new QWidget(this);
  auto* buttons = new QHBoxLayout(m_buttonRow);
  buttons->setContentsMargins(0, 4, 0, 0);
  buttons->setSpacing(8);
  buttons->addStretch(1);
  buttons->addWidget(m_dismiss);
  buttons->addWidget(m_primary);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  column->addWidget(m_title);
  column->addWidget(m_subtitle);
  column->addSpacing(4);
  column->addWidget(m_text);
  column->addWidget(m_activity, 0, Qt::AlignHCenter);
  column->addSpacing(4);
  column->addWidget(m_notesHeading);
  column->addWidget(m_notesArea);
  column->addWidget(m_size);
  column->addWidget(m_progress);
  column->addWidget(m_status);
  column->addWidget(m_bytes);
  column->addWidget(m_error);
  column->addWidget(m_buttonRow);
  column->addWidget(m_exit, 0, Qt::AlignRight);
}

void UpdateDialog::showState(const UpdateState& state) {
  // Stored before the widgets are updated, so activateDefault() and requestDismiss() act on the
  // state being shown.
  m_model = UpdateDialogModel::of(state);
  m_title->setText(m_model.title);
  m_subtitle->setText(m_model.subtitle);
  m_text->setText(m_model.text);
  m_activity->setVisible(m_model.showsActivity);
  m_notesHeading->setVisible(!m_model.releaseNotes.isEmpty());
  // Set before the height is measured below: notes 90 high get an area of 90, while notes 400 high
  // get 160 and scroll.
  m_notes->setText(m_model.releaseNotes);
  m_notesArea->setVisible(!m_model.releaseNotes.isEmpty());
  // As tall as the notes, up to a limit past which they scroll.
  if (!m_model.releaseNotes.isEmpty())
    m_notesArea->setFixedHeight(std::clamp(m_notes->heightForWidth(kContentWidth), 0, kNotesMaxHeight));
  setLine(m_size, m_model.sizeLine);
  m_progress->setVisible(m_model.showsProgressBar);
  m_progress->setParams({.value = m_model.progress});
  setLine(m_status, m_model.statusLine);
  setLine(m_bytes, m_model.bytesLine);
  setLine(m_error, m_model.errorLine);

  m_buttonRow->setVisible(m_model.showsButtons);
  m_dismiss->setVisible(m_model.showsDismiss);
  // The parameters are read, changed and written back, so the label and the callback given in the
  // constructor are kept.
  QvButton::Params dismiss = m_dismiss->params();
  dismiss.enabled = m_model.buttonsEnabled;
  m_dismiss->setParams(std::move(dismiss));
  QvButton::Params primary = m_primary->params();
  primary.label = m_model.primaryLabel;
  primary.enabled = m_model.buttonsEnabled;
  // The action is captured by value and replaced with each state, so a press runs the action that
  // belongs to the label on the button.
  primary.onPressed = [this, action = m_model.primaryAction] { run(action); };
  m_primary->setParams(std::move(primary));
  m_exit->setVisible(m_model.showsExit);
}

// Enter has its own action in the model, which need not be that of the primary button.
void UpdateDialog::activateDefault() { run(m_model.enterAction); }

void UpdateDialog::requestDismiss() {
  if (m_model.escapeDismisses && m_cubit) m_cubit->dismissOptional();
}

void UpdateDialog::run(UpdateDialogAction action) {
  // The cubit may be gone while the dialog is still shown; the action is then dropped.
  if (!m_cubit) return;
  switch (action) {
    case UpdateDialogAction::download:
      // The task is detached, so the handler returns without waiting for the download; installing
      // and checking work the same way.
      detach(m_cubit->download());
      break;
    case UpdateDialogAction::install:
      detach(m_cubit->install());
      break;
    case UpdateDialogAction::forcedCheck:
      detach(m_cubit->check(UpdateChannelBo::production, true));
      break;
    // A state without a default action ends here, so Enter does nothing in it.
    case UpdateDialogAction::none:
      break;
  }
}

}  // namespace qv
