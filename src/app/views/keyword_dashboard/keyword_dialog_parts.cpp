// Layout of the keyword table's small dialogs and the confirmation they share.
#include "views/keyword_dashboard/keyword_dialog_parts.h"

#include "views/components/qv_text_label.h"
#include "views/components/qv_tokens.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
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

void addKeywordDialogActions(QVBoxLayout* column, QvButton* cancel, QvButton* confirm) {
  auto* actions = new QHBoxLayout();
  actions->setSpacing(8);
  actions->addStretch(1);
  if (cancel) actions->addWidget(cancel);
  if (confirm) actions->addWidget(confirm);
  column->addSpacing(4);
  column->addLayout(actions);
}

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

// Keeps a confirming button from taking the second press of a double-click. Its first press was
// made before the confirmation stood under the pointer (a click of the double-click on what it
// covers now, or on the dialog this one replaced): a click begun on the button itself has already
// confirmed with its first release. The release that follows goes nowhere either.
class FirstClickOnly final : public QObject {
 public:
  explicit FirstClickOnly(QWidget* button) : QObject(button) { button->installEventFilter(this); }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonDblClick) {
      m_swallowing = true;
      return true;
    }
    if (event->type() == QEvent::MouseButtonRelease && m_swallowing) {
      m_swallowing = false;
      return true;
    }
    return false;
  }

 private:
  bool m_swallowing = false;
};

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
  QvButton* confirm = keywordDialogButton(confirmLabel, tone, QStringLiteral("keywordConfirmationConfirm"),
                                         [close] { close(true); }, content);
  new FirstClickOnly(confirm);
  addKeywordDialogActions(
      column,
      keywordDialogButton(QStringLiteral("Cancelar"), QvButtonTone::secondary, QStringLiteral("keywordConfirmationCancel"),
                          [close] { close(std::nullopt); }, content),
      confirm);
  return content;
}

}  // namespace

Task<bool> confirmKeywordAction(QWidget* anchor, QString title, QString message, QString confirmLabel,
                                QvButtonTone confirmTone) {
  std::function<QWidget*(KeywordModalClose<bool>)> build = [title, message, confirmLabel,
                                                            confirmTone](KeywordModalClose<bool> close) {
    return buildKeywordConfirmation(title, message, confirmLabel, confirmTone, close);
  };
  Task<std::optional<bool>> shown = showKeywordModal<bool>(anchor, kKeywordConfirmationWidth, true, std::move(build));
  const std::optional<bool> answer = co_await std::move(shown);
  co_return answer.value_or(false);
}

}  // namespace qv
