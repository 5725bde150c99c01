// Layout of the keyword table's small dialogs and the confirmation they share.
#include "views/keyword_dashboard/keyword_dialog_parts.h"

#include "views/components/qv_text_label.h"
#include "views/components/qv_tokens.h"
#include "views/components/qv_trailing_click_guard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace qv {

namespace {

constexpr int kKeywordConfirmationWidth = 440;

}  // namespace

QLabel* keywordDialogTitle(const QString& text, QWidget* parent) {
  QLabel* title = createQvTextLabel(tokens::headlineMedium, text, parent);
  title->setObjectName(QStringLiteral("keywordDialogTitle"));
  title->setWordWrap(true);
  return title;
}

QVBoxLayout* keywordDialogColumn(QWidget* owner) {
  auto* column = new QVBoxLayout(owner);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  return column;
}

// The button belongs to `parent` through Qt's parent ownership, so the caller need not delete it.
// `objectName` is the handle by which the button can be found in the widget tree.
QvButton* keywordDialogButton(const QString& label, QvButtonTone tone, const QString& objectName,
                              std::function<void()> onPressed, QWidget* parent) {
  auto* button = new QvButton({.label = label,
                               .tone = tone,
                               .size = QvButtonSize::medium,
                               .variant = QvButtonVariant::text,
                               .onPressed = std::move(onPressed)},
                              parent);
  button->setObjectName(objectName);
  return button;
}

// Either button may be null and is then left out. The stretch goes in first, which is what pushes
// the buttons to the right edge.
void addKeywordDialogActions(QVBoxLayout* column, QvButton* cancel, QvButton* confirm) {
  auto* actions = new QHBoxLayout();
  actions->setSpacing(8);
  actions->addStretch(1);
  if (cancel) actions->addWidget(cancel);
  if (confirm) actions->addWidget(confirm);
  column->addSpacing(4);
  column->addLayout(actions);
}

// Takes over `content`, which arrives without a parent. With no anchor there is nothing to present
// over, so the content is deleted here instead of leaking and the caller gets null.
// showKeywordModal reads that null as a modal that closed without a value.
QvModalPresenter* presentKeywordModal(QWidget* anchor, QWidget* content, int width, bool dismissOnBackdrop,
                                      std::function<void()> onScopeGone) {
  if (!anchor) {
    delete content;
    return nullptr;
  }
  return QvModalPresenter::present(anchor, {.content = content,
                                            .width = width,
                                            .dismissOnBackdropPress = dismissOnBackdrop,
                                            .onScopeGone = std::move(onScopeGone)});
}

namespace {

// Builds the content without a parent; presentKeywordModal takes it from there. "Cancelar" closes
// with no value and the confirming button closes with true, so false is not sent from here: a
// refusal is the missing value.
QWidget* buildKeywordConfirmation(const QString& title, const QString& message, const QString& confirmLabel,
                                  QvButtonTone tone, const KeywordModalClose<bool>& close) {
  auto* content = new QWidget();
  content->setObjectName(QStringLiteral("keywordConfirmation"));
  QVBoxLayout* column = keywordDialogColumn(content);
  column->addWidget(keywordDialogTitle(title, content));
  QLabel* text = createQvTextLabel(tokens::bodyMedium, message, content);
  text->setObjectName(QStringLiteral("keywordConfirmationMessage"));
  text->setWordWrap(true);
  column->addWidget(text);
  addKeywordDialogActions(
      column,
      keywordDialogButton(QStringLiteral("Cancelar"), QvButtonTone::secondary, QStringLiteral("keywordConfirmationCancel"),
                          [close] { close(std::nullopt); }, content),
      keywordDialogButton(confirmLabel, tone, QStringLiteral("keywordConfirmationConfirm"), [close] { close(true); },
                          content));
  return content;
}

}  // namespace

// Every way out except the confirming button ends as false: "Cancelar", Escape, a press outside, a
// window that goes and a null anchor all leave the answer empty. The texts are taken by value
// because the coroutine outlives the caller's expression.
Task<bool> confirmKeywordAction(QWidget* anchor, QString title, QString message, QString confirmLabel,
                                QvButtonTone confirmTone) {
  std::function<QWidget*(KeywordModalClose<bool>)> build = [title, message, confirmLabel,
                                                            confirmTone](KeywordModalClose<bool> close) {
    return buildKeywordConfirmation(title, message, confirmLabel, confirmTone, close);
  };
  // Taken before the first wait and held weakly, since the window may go while the modal is up. It
  // is null when there is no anchor.
  const QPointer<QWidget> window = anchor ? anchor->window() : nullptr;
  // The task is kept in a variable instead of being awaited at once, so that the click guard can
  // be armed between showing the modal and waiting for its answer.
  Task<std::optional<bool>> shown = showKeywordModal<bool>(anchor, kKeywordConfirmationWidth, true, std::move(build));
  // Shown now, perhaps under the pointer of a double-click whose first click opened it: that
  // double-click's second press confirms nothing. A press of the user's own ends the guard.
  if (window) QvTrailingClickGuard::arm(window);
  const std::optional<bool> answer = co_await std::move(shown);
  co_return answer.value_or(false);
}

}  // namespace qv
