// The empty portfolio's card.
#include "views/home/onboarding_content.h"

#include "views/components/qv_button.h"
#include "views/components/qv_glyph.h"
#include "views/components/qv_text_label.h"
#include "views/components/qv_tokens.h"
#include "views/components/qv_wrap_layout.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace qv {

namespace {

constexpr int kOnboardingContentPadding = 32;
constexpr int kOnboardingContentIconSize = 40;

}  // namespace

OnboardingContent::OnboardingContent(Params params, QWidget* parent) : QFrame(parent), m_params(std::move(params)) {
  setObjectName(QStringLiteral("onboardingContent"));
  setProperty("qvCard", true);
  // The padding counts on both sides, 580 + 2 * 32 = 644, so that the text inside still gets its
  // full 580.
  setMaximumWidth(kTextMaxWidth + 2 * kOnboardingContentPadding);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(kOnboardingContentPadding, kOnboardingContentPadding, kOnboardingContentPadding,
                             kOnboardingContentPadding);
  column->setSpacing(12);
  column->addWidget(new QvGlyph({.icon = QvIcon::rocket, .size = kOnboardingContentIconSize, .color = tokens::primary}, this),
                    0, Qt::AlignHCenter);

  m_title = createQvTextLabel(tokens::headlineLarge, QStringLiteral("Añade tu primera app"), this);
  m_title->setObjectName(QStringLiteral("onboardingContentTitle"));
  // Centres the lines inside the label, while the alignment given to addWidget() below centres the
  // label itself in the column.
  m_title->setAlignment(Qt::AlignHCenter);
  column->addWidget(m_title, 0, Qt::AlignHCenter);

  m_text = createQvTextLabel(
      tokens::bodyMedium,
      QStringLiteral("Construye un portfolio para analizar keywords, rankings y oportunidades sin datos inventados."), this);
  m_text->setObjectName(QStringLiteral("onboardingContentText"));
  m_text->setAlignment(Qt::AlignHCenter);
  m_text->setWordWrap(true);
  // The card is no wider than the text's measure, so the label fills it and wraps at its width.
  column->addWidget(m_text);
  column->addSpacing(8);

  // Each button runs the callback given last, read when it is pressed.
  const QPointer<OnboardingContent> self(this);
  // Takes a pointer to a member of Params, not the callback itself, so one lambda serves three
  // buttons. The button made with &Params::onAddApp looks up m_params.onAddApp at each press, and
  // a callback replaced through setParams() takes effect without touching the button.
  const auto pressing = [self](std::function<void()> Params::*callback) {
    return [self, callback] {
      if (!self) return;
      // Runs a local copy, because the callback may call setParams() or delete the card, and
      // either would destroy the function while it is still running. An empty callback makes the
      // press do nothing.
      if (const std::function<void()> run = self->m_params.*callback) run();
    };
  };
  auto* buttons = new QWidget(this);
  // The buttons sit in a widget of their own, so the wrap layout can break them over several rows
  // while the column centres them as one block.
  auto* row = new QvWrapLayout(kButtonGap, buttons);
  row->setContentsMargins(0, 0, 0, 0);
  m_addApp = new QvButton({.label = QStringLiteral("Añadir app"),
                           .tone = QvButtonTone::primary,
                           .size = QvButtonSize::medium,
                           .variant = QvButtonVariant::text,
                           .onPressed = pressing(&Params::onAddApp)},
                          buttons);
  m_temporaryApp = new QvButton({.label = QStringLiteral("Crear app temporal"),
                                 .tone = QvButtonTone::secondary,
                                 .size = QvButtonSize::medium,
                                 .variant = QvButtonVariant::text,
                                 .onPressed = pressing(&Params::onCreateTemporaryApp)},
                                buttons);
  m_documentation = new QvButton({.label = QStringLiteral("Abrir documentación"),
                                  .tone = QvButtonTone::ghost,
                                  .size = QvButtonSize::medium,
                                  .variant = QvButtonVariant::text,
                                  .onPressed = pressing(&Params::onOpenDocumentation)},
                                 buttons);
  m_addApp->setObjectName(QStringLiteral("onboardingAddApp"));
  m_temporaryApp->setObjectName(QStringLiteral("onboardingTemporaryApp"));
  m_documentation->setObjectName(QStringLiteral("onboardingDocumentation"));
  // The order of this list is the order on screen; keep it in step with the tab order set below.
  for (QvButton* button : {m_addApp, m_temporaryApp, m_documentation}) row->addWidget(button);
  column->addWidget(buttons, 0, Qt::AlignHCenter);
  // The three buttons are one group for the keyboard: Tab goes from one to the next.
  QWidget::setTabOrder(m_addApp, m_temporaryApp);
  // setTabOrder() links one pair at a time, so the chain needs the first pair set before this one.
  QWidget::setTabOrder(m_temporaryApp, m_documentation);
}

// Storing is enough: labels and tones are fixed in the constructor, and the buttons read their
// callbacks from m_params when pressed.
void OnboardingContent::setParams(Params params) { m_params = std::move(params); }

}  // namespace qv
