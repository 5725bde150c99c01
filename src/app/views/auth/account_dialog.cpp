// Form, progress, reply and actions of the account access dialog, and its presentation.
#include "views/auth/account_dialog.h"

#include "l10n/app_localizations.h"
#include "l10n/app_localizations_context.h"
#include "state/auth/account_access_cubit.h"
#include "views/components/qv_button.h"
#include "views/components/qv_modal_presenter.h"
#include "views/components/qv_progress_bar.h"
#include "views/components/qv_style_sheet.h"
#include "views/components/qv_text_label.h"
#include "views/components/qv_tokens.h"
#include "views/navigation/view_scope.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <optional>

namespace qv {

namespace {

// QScrollArea caches its content's first size hint; this one asks for the height it is given.
class ColumnScrollArea final : public QScrollArea {
 public:
  using QScrollArea::QScrollArea;
  // render() calls this after every state change; returning early on an unchanged height avoids
  // asking for a new layout that would alter nothing.
  void setPreferredHeight(int height) {
    if (height == m_height) return;
    m_height = height;
    // The parent layout keeps the size hint it last read, so without this the dialog would stay at
    // its old height when rows appear or disappear.
    updateGeometry();
  }
  QSize sizeHint() const override { return {AccountDialog::kContentWidth, m_height}; }

 private:
  // Zero until render() has measured the column, which the constructor does before the dialog is
  // shown.
  int m_height = 0;
};

QLabel* caption(const QString& text, QWidget* parent) {
  QLabel* label = createQvTextLabel(tokens::labelLarge, parent);
  label->setText(text);
  return label;
}

// A caption above its input.
QWidget* block(QLabel* label, QLineEdit* input, QWidget* parent) {
  auto* widget = new QWidget(parent);
  auto* column = new QVBoxLayout(widget);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  column->addWidget(label);
  column->addWidget(input);
  label->setParent(widget);
  input->setParent(widget);
  return widget;
}

}  // namespace

// Builds the rows once and leaves visibility, enabled state and button commands to render().
// Whether this is a recovery or an e-mail change is settled here for the dialog's whole life.
// m_params is declared before m_cubit, so it is already filled when m_cubit is read from it; the
// parameter itself has been moved from by then.
AccountDialog::AccountDialog(Params params, QWidget* parent)
    : QWidget(parent), m_params(std::move(params)), m_cubit(m_params.cubit) {
  // Takes the opener's locale and sets it on this widget. This has to come before the first
  // of(this), which supplies the texts below.
  AppLocalizations::setScope(this, AppLocale::fromName(AppLocalizations::of(m_params.context).localeName()));
  const AppLocalizations& texts = AppLocalizations::of(this);
  const bool change = m_params.changeEmail;

  m_title = createQvTextLabel(tokens::headlineMedium, this);
  m_title->setText(change ? texts.accountChangeEmailTitle() : texts.accountRecoverPasswordTitle());

  m_scroll = new ColumnScrollArea(this);
  m_scroll->setFrameShape(QFrame::NoFrame);
  // The column follows the viewport's width, so with the horizontal bar off the wrapped labels
  // break to fit instead of running out of sight.
  m_scroll->setWidgetResizable(true);
  m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_scroll->setStyleSheet(qvThinScrollBarStyle(Qt::Vertical, 6));
  auto* column = new QWidget(m_scroll);
  m_column = column;
  auto* rows = new QVBoxLayout(column);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(12);

  m_email = new QLineEdit(column);
  m_email->setText(m_params.initialEmail);
  m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
  m_emailBlock =
      block(caption(change ? texts.accountNewEmailLabel() : texts.accountEmailLabel(), column), m_email, column);
  rows->addWidget(m_emailBlock);

  // A recovery has no password row: m_password and m_passwordBlock then stay null, and render()
  // tests for that before touching them.
  if (change) {
    m_password = new QLineEdit(column);
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 8226; }"));
    m_password->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    m_passwordBlock = block(caption(texts.accountCurrentPasswordLabel(), column), m_password, column);
    rows->addWidget(m_passwordBlock);
    connect(m_password, &QLineEdit::returnPressed, this, [this] { submit(); });
  }
  // Enter in the e-mail field sends only when it is the last field of the form.
  if (!change) connect(m_email, &QLineEdit::returnPressed, this, [this] { submit(); });

  m_note = createQvTextLabel(tokens::bodySmall, column);
  m_note->setWordWrap(true);
  m_note->setText(texts.accountLinkNote());
  rows->addWidget(m_note);

  m_progress = new QvProgressBar({}, column);
  rows->addWidget(m_progress);

  m_error = createQvTextLabel(tokens::bodySmall, tokens::danger, column);
  m_error->setWordWrap(true);
  rows->addWidget(m_error);

  m_message = createQvTextLabel(tokens::bodyMedium, column);
  m_message->setWordWrap(true);
  m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
  rows->addWidget(m_message);
  // Takes the spare height when the viewport is taller than the rows, which would otherwise be
  // spread apart.
  rows->addStretch(1);
  m_scroll->setWidget(column);
  // QScrollArea turns the column's background on; the frame's white shows through instead.
  column->setAutoFillBackground(false);
  m_scroll->viewport()->setAutoFillBackground(false);

  // Created without a label or command; both come from render(), because they depend on the state.
  m_closeButton =
      new QvButton({.tone = QvButtonTone::ghost, .size = QvButtonSize::medium, .variant = QvButtonVariant::text}, this);
  m_submitButton = new QvButton({.label = texts.accountSendLink(),
                                 .tone = QvButtonTone::primary,
                                 .size = QvButtonSize::medium,
                                 .variant = QvButtonVariant::text},
                                this);
  auto* actions = new QHBoxLayout();
  actions->setSpacing(8);
  actions->addStretch(1);
  actions->addWidget(m_closeButton);
  actions->addWidget(m_submitButton);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(16);
  outer->addWidget(m_title);
  outer->addWidget(m_scroll, 1);
  outer->addLayout(actions);

  m_built = true;
  // Connected after the rows exist, since render() writes to them. With the dialog as context, the
  // connection ends with the dialog although the cubit lives on.
  if (m_cubit) connect(m_cubit, &CubitBase::changed, this, [this] { render(); });
  render();
}

// A cubit that has gone counts as idle, so the dialog can still be closed.
bool AccountDialog::canDismiss() const { return !m_cubit || m_cubit->state().status != AccountAccessStatus::loading; }

// Derives the look from the cubit's state alone, so it can run any number of times. Loading keeps
// the form in view but disabled, with the progress bar; loaded hides the form and the send button;
// other statuses show the form ready for input. The error and message rows follow their own
// optionals, not the status.
void AccountDialog::render() {
  if (!m_cubit) return;
  const AccountAccessState& state = m_cubit->state();
  const AppLocalizations& texts = AppLocalizations::of(this);
  const bool loading = state.status == AccountAccessStatus::loading;
  const bool loaded = state.status == AccountAccessStatus::loaded;

  m_emailBlock->setVisible(!loaded);
  m_email->setEnabled(!loading);
  if (m_passwordBlock) {
    m_passwordBlock->setVisible(!loaded);
    m_password->setEnabled(!loading);
  }
  m_note->setVisible(!loaded);
  m_progress->setVisible(loading);
  m_error->setVisible(state.error.has_value());
  if (state.error) m_error->setText(localizedError(this, *state.error));
  m_message->setVisible(state.message.has_value());
  if (state.message) m_message->setText(*state.message);

  // The scroll area is as tall as the column, up to what a modal frame can hold, and gives way
  // (scrolling) when the window is shorter than the dialog.
  // Rows shown or hidden just now reach the layout's cached heights only on the next pass.
  m_column->layout()->invalidate();
  // Wrapped labels make the height depend on the width, so it is measured at the 420 px the dialog
  // gives its content. A 300 px column gets 300 as preferred and maximum height and 120 as
  // minimum; a 700 px one is held at 520 and scrolls; a 90 px one gets 90 for all three.
  const int columnHeight = std::min(m_column->layout()->totalHeightForWidth(kContentWidth), kMaxColumnHeight);
  static_cast<ColumnScrollArea*>(m_scroll)->setPreferredHeight(columnHeight);
  m_scroll->setMaximumHeight(columnHeight);
  m_scroll->setMinimumHeight(std::min(columnHeight, kMinColumnHeight));

  m_closeButton->setParams({.label = loaded ? texts.accountClose() : texts.accountCancel(),
                            .tone = QvButtonTone::ghost,
                            .size = QvButtonSize::medium,
                            .variant = QvButtonVariant::text,
                            .enabled = !loading,
                            .onPressed = [this] { close(); }});
  m_submitButton->setVisible(!loaded);
  m_submitButton->setParams({.label = texts.accountSendLink(),
                             .tone = QvButtonTone::primary,
                             .size = QvButtonSize::medium,
                             .variant = QvButtonVariant::text,
                             .enabled = !loading,
                             .onPressed = [this] { submit(); }});
}

// Reached from the send button and from Enter in the last field. The password is passed for an
// e-mail change and left empty as an optional for a recovery. The task runs detached, so its
// outcome is seen through the cubit's change signal and render().
void AccountDialog::submit() {
  if (!m_cubit) return;
  std::optional<QString> password;
  if (m_params.changeEmail) password = m_password->text();
  detach(m_cubit->submit(m_email->text(), std::move(password)));
}

// Does not hide or delete the widget itself; onClose leaves that to whoever presented the dialog.
// While a request runs it does nothing, the same rule Escape follows.
void AccountDialog::close() {
  if (!canDismiss()) return;
  // A copy: closing deletes the dialog.
  const auto onClose = m_params.onClose;
  if (onClose) onClose();
}

void AccountDialog::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // After the frame took the keyboard on showing.
  if (m_email->isVisible() && m_email->isEnabled()) m_email->setFocus(Qt::OtherFocusReason);
}

namespace {

// Kept out of the coroutine: GCC 12 mishandles braced initialisers inside coroutine bodies.
QvModalPresenter* presentAccountDialog(QWidget* context, AccountAccessCubit& cubit, bool changeEmail,
                                       const QString& email) {
  // The dialog needs a presenter to close, but the presenter is created from the finished dialog.
  // The shared slot breaks that circle: it is empty while the dialog is built, filled once
  // present() returns, and read when the button is pressed. The QPointer inside turns a press
  // after the presenter has gone into nothing.
  auto presenterSlot = std::make_shared<QPointer<QvModalPresenter>>();
  auto* dialog = new AccountDialog({.context = context,
                                    .cubit = &cubit,
                                    .changeEmail = changeEmail,
                                    .initialEmail = email,
                                    .onClose = [presenterSlot] {
                                      if (QvModalPresenter* presenter = *presenterSlot) presenter->closeModal();
                                    }});
  // The presenter holds the canDismiss callback and could ask it after the dialog was deleted; the
  // guard then answers that closing is allowed.
  const QPointer<AccountDialog> guard(dialog);
  // The frame is 420 + 2 * 20 = 460 px wide, which leaves the content its full 420 px.
  QvModalPresenter* presenter = QvModalPresenter::present(
      context, {.content = dialog, .width = AccountDialog::kContentWidth + 2 * 20, .canDismiss = [guard] {
                  return !guard || guard->canDismiss();
                }});
  *presenterSlot = presenter;
  dialog->emailInput()->setFocus(Qt::OtherFocusReason);
  return presenter;
}

}  // namespace

Task<void> showAccountAccess(QWidget* context, bool changeEmail, QString email) {
  AccountAccessCubit& cubit = read<AccountAccessCubit>(context);
  // Must come before the dialog is built: its constructor renders the cubit's state at once, and a
  // reply or error left from an earlier request would show.
  cubit.reset();
  QvModalPresenter* presenter = presentAccountDialog(context, cubit, changeEmail, email);
  co_await presenter->waitClosed();
}

}  // namespace qv
