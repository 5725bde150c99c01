// Layout and texts of the start-up screen for each start-up state.
#include "bootstrap/bootstrap_app.h"

#include "bootstrap/bootstrap_indicator.h"
#include "core/support_error_codes.h"
#include "views/components/qv_button.h"
#include "views/components/qv_text_label.h"
#include "views/components/qv_tokens.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace qv {
namespace {

// Builds the start-up screen's widgets once and afterwards only rewrites them. The constructor and
// setParams() both store the parameters and end in apply(), which derives the texts, the
// visibility of the code and the retry button, and the indicator's mode from m_params.state. A
// press on the button runs the onRetry of the latest parameters; nothing here starts a run by
// itself.
QLabel* makeLabel(const QString& name, const tokens::TextStyle& style, QWidget* parent) {
  auto* label = createQvTextLabel(style, parent);
  label->setObjectName(name);
  label->setAlignment(Qt::AlignHCenter);
  label->setWordWrap(true);
  return label;
}

QvButton::Params retryParams(std::function<void()> onRetry) {
  return {.label = QStringLiteral("Reintentar"),
          .tone = QvButtonTone::primary,
          .size = QvButtonSize::medium,
          .variant = QvButtonVariant::text,
          .onPressed = std::move(onRetry)};
}

}  // namespace

BootstrapApp::BootstrapApp(Params params, QWidget* parent) : QWidget(parent), m_params(std::move(params)) {
  // Without auto-fill a child widget lets its parent show through; with it, the palette's Window
  // colour set below is painted.
  setAutoFillBackground(true);
  QPalette page = palette();
  page.setColor(QPalette::Window, tokens::pageBackground);
  setPalette(page);

  auto* column = new QWidget(this);
  column->setMaximumWidth(kColumnWidth);
  m_indicator = new BootstrapIndicator({.failed = false}, column);
  m_indicator->setObjectName(QStringLiteral("bootstrapIndicator"));
  m_title = makeLabel(QStringLiteral("bootstrapTitle"), tokens::headlineSmall, column);
  m_code = makeLabel(QStringLiteral("bootstrapCode"), tokens::labelLarge, column);
  m_message = makeLabel(QStringLiteral("bootstrapMessage"), tokens::bodySmall, column);
  m_retry = new QvButton(retryParams({}), column);
  m_retry->setObjectName(QStringLiteral("bootstrapRetry"));

  auto* items = new QVBoxLayout(column);
  items->setContentsMargins(24, 24, 24, 24);
  items->setSpacing(8);
  items->addWidget(m_indicator, 0, Qt::AlignHCenter);
  items->addSpacing(8);
  items->addWidget(m_title);
  items->addWidget(m_code);
  items->addWidget(m_message);
  items->addSpacing(12);
  items->addWidget(m_retry, 0, Qt::AlignHCenter);

  // The column's stretch of 100 against 1 and 1 gives it nearly the whole width until its maximum
  // stops it: of 408 px it gets 400, of 1000 px it gets 420 with 290 left on each side.
  auto* centred = new QHBoxLayout;
  centred->addStretch(1);
  centred->addWidget(column, 100);
  centred->addStretch(1);
  auto* pageLayout = new QVBoxLayout(this);
  pageLayout->addStretch(1);
  pageLayout->addLayout(centred);
  pageLayout->addStretch(1);

  // Last, because it writes to every child created above and gives the button its real callback.
  apply();
}

void BootstrapApp::setParams(Params params) {
  m_params = std::move(params);
  apply();
}

void BootstrapApp::apply() {
  const BootstrapState& state = m_params.state;
  const bool failed = state.status == BootstrapStatus::failure;
  m_indicator->setParams({.failed = failed});
  m_title->setText(failed ? QStringLiteral("No hemos podido iniciar Quorvanta") : QStringLiteral("Preparando Quorvanta…"));
  m_code->setVisible(failed && state.error);
  if (failed && state.error)
    m_code->setText(QStringLiteral("Código ") +
                    SupportErrorCodes::forError(*state.error, sourceKey(BootstrapFailureStage::localServices)));
  m_message->setText(failed && state.error ? state.error->message()
                                           : QStringLiteral("Estamos preparando los servicios locales."));
  // The error is tested before it is read, as a failure may carry none. With the errors of
  // BootstrapCubit::failureError, localServices shows the button and configuration does not.
  const bool retryable = failed && state.error && state.error->retryable();
  m_retry->setParams(retryParams(m_params.onRetry));
  m_retry->setVisible(retryable);
}

}  // namespace qv
