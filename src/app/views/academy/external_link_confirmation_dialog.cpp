// Texts, layout and presentation of the external-link alert.
#include "views/academy/external_link_confirmation_dialog.h"

#include "views/academy/academy_pdf_view_labels.h"
#include "views/components/qv_button.h"
#include "views/components/qv_modal_presenter.h"
#include "views/components/qv_text_label.h"
#include "views/components/qv_tokens.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

namespace qv {

// Asks whether to open a link outside the application and passes on the yes or no; opening the
// link is left to the caller. Both buttons go through answer(), which calls the onAnswer given in
// the params. When present() builds the dialog, that callback records the choice in a shared state
// and closes the presenter, whose onClosed then hands the recorded choice to the caller.
ExternalLinkConfirmationDialog::ExternalLinkConfirmationDialog(Params params, QWidget* parent)
    : QWidget(parent), m_params(std::move(params)) {
  QLabel* title = createQvTextLabel(tokens::headlineMedium, this);
  title->setObjectName(QStringLiteral("external-link-title"));
  title->setAlignment(Qt::AlignHCenter);
  title->setText(QStringLiteral("Abrir enlace externo"));
  QLabel* message = createQvTextLabel(tokens::bodyMedium, this);
  message->setObjectName(QStringLiteral("external-link-message"));
  message->setAlignment(Qt::AlignHCenter);
  // A long question breaks into several lines instead of demanding the width of one.
  message->setWordWrap(true);
  message->setText(academyPdfLinkQuestion(m_params.url));
  m_cancel = new QvButton({.label = QStringLiteral("Cancelar"),
                           .tone = QvButtonTone::secondary,
                           .size = QvButtonSize::medium,
                           .variant = QvButtonVariant::text,
                           .onPressed = [this] { answer(false); }},
                          this);
  m_cancel->setObjectName(QStringLiteral("external-link-cancel"));
  m_open = new QvButton({.label = QStringLiteral("Abrir"),
                         .tone = QvButtonTone::primary,
                         .size = QvButtonSize::medium,
                         .variant = QvButtonVariant::text,
                         .onPressed = [this] { answer(true); }},
                        this);
  m_open->setObjectName(QStringLiteral("external-link-open"));
  // Side by side and equally wide, as platform alerts lay out two actions.
  auto* actions = new QHBoxLayout();
  actions->setSpacing(8);
  actions->addWidget(m_cancel, 1);
  actions->addWidget(m_open, 1);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  column->addWidget(title);
  column->addWidget(message);
  column->addSpacing(12);
  column->addLayout(actions);
}

void ExternalLinkConfirmationDialog::answer(bool open) {
  // A copy: answering closes and deletes the dialog.
  const auto onAnswer = m_params.onAnswer;
  // Calling an empty std::function throws, so a dialog built without a callback ignores the press.
  if (onAnswer) onAnswer(open);
}

QvModalPresenter* ExternalLinkConfirmationDialog::present(QWidget* anchor, const QUrl& url,
                                                          std::function<void(bool)> onAnswer) {
  // Shared by the dialog's callback and onClosed, so it lives as long as either lambda does. Since
  // open starts as false, a close without a button press reports the same as Cancelar.
  struct Answer {
    bool open = false;
    QPointer<QvModalPresenter> presenter;
  };
  auto state = std::make_shared<Answer>();
  auto* dialog = new ExternalLinkConfirmationDialog({.url = url, .onAnswer = [state](bool open) {
                                                       // Stored before closing, because onClosed reads it:
                                                       // in the other order, a close that reports at once
                                                       // would turn Abrir into false.
                                                       state->open = open;
                                                       if (QvModalPresenter* presenter = state->presenter) presenter->closeModal();
                                                     }});
  // Filled in only now, since the presenter needs the finished dialog as its content; the callback
  // reaches it through the shared state.
  state->presenter = QvModalPresenter::present(
      anchor, {.content = dialog,
               .width = kWidth,
               .onClosed = [state, onAnswer = std::move(onAnswer)] {
                 if (onAnswer) onAnswer(state->open);
               }});
  // Keyboard focus goes to Abrir, not Cancelar.
  dialog->openButton()->setFocus(Qt::OtherFocusReason);
  return state->presenter;
}

}  // namespace qv
