// Texts, actions and presentation of the Twitch confirmation.
#include "views/auth/twitch_confirmation_dialog.h"

#include "views/components/qv_button.h"
#include "views/components/qv_modal_presenter.h"
#include "views/components/qv_text_label.h"
#include "views/components/qv_tokens.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include <memory>

namespace qv {

// Asks the user to confirm continuing with Twitch and hands the answer to a coroutine. The buttons
// and the Enter key all lead to answer, which calls the onAnswer callback; that callback stores
// the choice in a shared record and closes the modal presenter. showTwitchConfirmation waits for
// the presenter to close and then returns the stored choice, so closing without an answer counts
// as a refusal.
TwitchConfirmationDialog::TwitchConfirmationDialog(Params params, QWidget* parent)
    : QWidget(parent), m_params(std::move(params)) {
  QLabel* title = createQvTextLabel(tokens::headlineMedium, this);
  title->setText(QStringLiteral("Continuar con Twitch"));
  QLabel* text = createQvTextLabel(tokens::bodyMedium, this);
  text->setWordWrap(true);
  text->setText(
      QStringLiteral("Si es tu primera vez, al continuar aceptas las condiciones de uso, la política de "
                     "privacidad y el contacto por correo de Quorvanta."));
  m_cancel = new QvButton({.label = QStringLiteral("Cancelar"),
                           .tone = QvButtonTone::ghost,
                           .size = QvButtonSize::medium,
                           .variant = QvButtonVariant::text,
                           .onPressed = [this] { answer(false); }},
                          this);
  m_accept = new QvButton({.label = QStringLiteral("Aceptar y continuar"),
                           .tone = QvButtonTone::primary,
                           .size = QvButtonSize::medium,
                           .variant = QvButtonVariant::text,
                           .onPressed = [this] { answer(true); }},
                          this);
  auto* actions = new QHBoxLayout();
  actions->setSpacing(8);
  actions->addStretch(1);
  actions->addWidget(m_cancel);
  actions->addWidget(m_accept);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  column->addWidget(title);
  column->addWidget(text);
  column->addSpacing(8);
  column->addLayout(actions);
}

void TwitchConfirmationDialog::answer(bool accepted) {
  // A copy: answering closes and deletes the dialog.
  const auto onAnswer = m_params.onAnswer;
  if (onAnswer) onAnswer(accepted);
}

void TwitchConfirmationDialog::keyPressEvent(QKeyEvent* event) {
  // "Aceptar y continuar" is the default action: Enter takes it wherever the focus is in here,
  // unless a button with the focus used the key itself.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
    event->accept();
    answer(true);
    return;
  }
  // Other keys go to the base class, which ignores them so that they travel on to the parent
  // widget.
  QWidget::keyPressEvent(event);
}

void TwitchConfirmationDialog::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Focus starts on the accept button each time the dialog is shown.
  m_accept->setFocus(Qt::OtherFocusReason);
}

namespace {

// Shared by the dialog's callback and the waiting coroutine, so it outlives whichever ends first.
struct Answer {
  // Stays false unless the accept path sets it, which makes every other way of closing a refusal.
  bool accepted = false;
  // A QPointer turns null once the presenter is deleted, so the callback's check never meets a
  // dangling pointer.
  QPointer<QvModalPresenter> presenter;
};

// Kept out of the coroutine: GCC 12 mishandles braced initialisers inside coroutine bodies.
QvModalPresenter* presentTwitchConfirmation(QWidget* context, const std::shared_ptr<Answer>& answer) {
  auto* dialog = new TwitchConfirmationDialog({.onAnswer = [answer](bool accepted) {
    // Stored before closing, because the coroutine reads it once the presenter has closed.
    answer->accepted = accepted;
    if (QvModalPresenter* presenter = answer->presenter) presenter->closeModal();
  }});
  // The presenter exists only after the dialog is built, so the callback reaches it through the
  // shared record instead of capturing it.
  answer->presenter =
      QvModalPresenter::present(context, {.content = dialog, .width = TwitchConfirmationDialog::kWidth});
  dialog->acceptButton()->setFocus(Qt::OtherFocusReason);
  return answer->presenter;
}

}  // namespace

Task<bool> showTwitchConfirmation(QWidget* context) {
  auto answer = std::make_shared<Answer>();
  QvModalPresenter* presenter = presentTwitchConfirmation(context, answer);
  co_await presenter->waitClosed();
  // Read from the record, not from the dialog, which may already be deleted by now.
  co_return answer->accepted;
}

}  // namespace qv
