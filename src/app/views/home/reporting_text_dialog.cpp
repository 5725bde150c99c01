// Layout, growth, length limit and sending of the reporting dialogs' form.
#include "views/home/reporting_text_dialog.h"

#include "l10n/app_localizations_context.h"
#include "state/reporting/reporting_cubit.h"
#include "views/components/qv_button.h"
#include "views/components/qv_style_sheet.h"
#include "views/components/qv_text_label.h"
#include "views/components/qv_text_limit.h"
#include "views/components/qv_tokens.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// A caption above its field.
QVBoxLayout* captioned(const QString& caption, QWidget* field, QWidget* parent) {
  auto* column = new QVBoxLayout();
  column->setSpacing(6);
  column->addWidget(createQvTextLabel(tokens::labelLarge, caption, parent));
  column->addWidget(field);
  return column;
}

}  // namespace

ReportingTextDialog::ReportingTextDialog(Params params, QWidget* parent)
    : QWidget(parent), m_params(std::move(params)), m_reporting(m_params.reporting) {
  if (m_reporting) m_openedState = m_reporting->state();

  QLabel* title = createQvTextLabel(tokens::headlineMedium, m_params.title, this);
  title->setObjectName(QStringLiteral("reportingTitle"));
  title->setWordWrap(true);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  column->addWidget(title);
  if (m_params.subtitle) {
    QLabel* subtitle = createQvTextLabel(tokens::bodySmall, *m_params.subtitle, this);
    subtitle->setObjectName(QStringLiteral("reportingSubtitle"));
    subtitle->setTextInteractionFlags(Qt::TextSelectableByMouse);  // the code is read out to support
    column->addWidget(subtitle);
  }
  if (m_params.email) {
    m_email = new QLineEdit(this);
    m_email->setObjectName(QStringLiteral("reportingEmail"));
    m_email->setText(*m_params.email);
    m_email->setReadOnly(true);
    m_email->setFocusPolicy(Qt::ClickFocus);
    column->addLayout(captioned(QStringLiteral("Email"), m_email, this));
  }

  m_text = new QPlainTextEdit(this);
  m_text->setObjectName(QStringLiteral("reportingText"));
  m_text->setPlaceholderText(m_params.fieldHint);
  m_text->setTabChangesFocus(true);
  m_text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  m_text->verticalScrollBar()->setStyleSheet(qvThinScrollBarStyle(Qt::Vertical, 6));
  m_text->installEventFilter(this);
  column->addLayout(captioned(m_params.fieldLabel, m_text, this));

  m_error = createQvTextLabel(tokens::bodySmall, tokens::danger, this);
  m_error->setObjectName(QStringLiteral("reportingError"));
  m_error->setTextFormat(Qt::PlainText);
  m_error->setWordWrap(true);
  column->addWidget(m_error);

  m_cancel = new QvButton({.label = QStringLiteral("Cancelar"),
                           .tone = QvButtonTone::ghost,
                           .size = QvButtonSize::medium,
                           .variant = QvButtonVariant::text},
                          this);
  m_cancel->setObjectName(QStringLiteral("reportingCancel"));
  m_submit = new QvButton({.label = m_params.submitLabel,
                           .tone = QvButtonTone::primary,
                           .size = QvButtonSize::medium,
                           .variant = QvButtonVariant::text},
                          this);
  m_submit->setObjectName(QStringLiteral("reportingSubmit"));
  auto* actions = new QHBoxLayout();
  actions->setSpacing(8);
  actions->addStretch(1);
  actions->addWidget(m_cancel);
  actions->addWidget(m_submit);
  column->addSpacing(4);
  column->addLayout(actions);

  connect(m_text, &QPlainTextEdit::textChanged, this, [this] {
    limitLength();
    fitHeight();
    render();
  });
  if (m_reporting) connect(m_reporting, &CubitBase::changed, this, [this] { render(); });
  fitHeight();
  render();
}

bool ReportingTextDialog::sending() const {
  return m_reporting && m_reporting->state().status() == ReportingStatus::loading;
}

bool ReportingTextDialog::canSubmit() const {
  return m_reporting && !sending() && !m_text->toPlainText().trimmed().isEmpty();
}

void ReportingTextDialog::render() {
  const bool busy = sending();
  m_cancel->setParams({.label = QStringLiteral("Cancelar"),
                       .tone = QvButtonTone::ghost,
                       .size = QvButtonSize::medium,
                       .variant = QvButtonVariant::text,
                       .enabled = !busy,
                       .onPressed =
                           [this] {
                             if (const auto onClose = m_params.onClose) onClose();
                           }});
  m_submit->setParams({.label = busy ? QStringLiteral("Enviando…") : m_params.submitLabel,
                       .tone = QvButtonTone::primary,
                       .size = QvButtonSize::medium,
                       .variant = QvButtonVariant::text,
                       .enabled = canSubmit(),
                       .onPressed = [this] { submit(); }});

  std::optional<QString> failure;
  if (m_reporting) {
    const ReportingState& state = m_reporting->state();
    if (state.status() == ReportingStatus::error && state.error() && state != m_openedState) {
      failure = state.error()->message().isEmpty() ? localizedError(this, *state.error()) : state.error()->message();
    }
  }
  m_error->setVisible(failure.has_value());
  m_error->setText(failure.value_or(QString()));
}

void ReportingTextDialog::submit() {
  if (!canSubmit()) return;
  if (const auto onSubmit = m_params.onSubmit) onSubmit(m_text->toPlainText());
}

void ReportingTextDialog::limitLength() { qvLimitPlainText(m_text, kMaxLength); }

void ReportingTextDialog::fitHeight() {
  // The document counts wrapped lines; the field shows between its limits and scrolls beyond.
  const int lines = std::clamp(int(m_text->document()->documentLayout()->documentSize().height()),
                               m_params.minLines, m_params.maxLines);
  // The field's border and padding come from the style sheet: whatever the widget holds around
  // its viewport, known once it was laid out (a resize fits it again).
  const int chrome = m_text->isVisible() ? m_text->height() - m_text->viewport()->height() : m_text->frameWidth() * 2;
  // The field counts a line as visible only when it ends a pixel above the bottom margin.
  const int margin = int(std::ceil(m_text->document()->documentMargin() * 2)) + 1;
  const int lineHeight = int(std::ceil(QFontMetricsF(m_text->font()).lineSpacing()));
  m_text->setFixedHeight(lines * lineHeight + margin + chrome);
}

bool ReportingTextDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_text && event->type() == QEvent::KeyPress && m_params.ctrlEnterSends) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
        key->modifiers().testFlag(Qt::ControlModifier)) {
      submit();
      return true;
    }
  }
  if (watched == m_text && event->type() == QEvent::Resize) QTimer::singleShot(0, this, [this] { fitHeight(); });
  return QWidget::eventFilter(watched, event);
}

void ReportingTextDialog::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (m_focused) return;
  m_focused = true;
  m_text->setFocus(Qt::OtherFocusReason);
}

}  // namespace qv
