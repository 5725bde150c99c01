// Layout and rendering of the first-run guide.
#include "views/onboarding/onboarding_page.h"

#include "views/auth/auth_page.h"
#include "views/components/qv_button.h"
#include "views/components/qv_glyph.h"
#include "views/components/qv_rounded_box.h"
#include "views/components/qv_scroll_list.h"
#include "views/components/qv_shadow.h"
#include "views/components/qv_style_sheet.h"
#include "views/components/qv_text_label.h"
#include "views/components/qv_tokens.h"
#include "views/onboarding/onboarding_banner.h"
#include "views/onboarding/onboarding_header.h"
#include "views/onboarding/onboarding_visual.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QShowEvent>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>

#include <array>
#include <cmath>

namespace qv {

namespace {

constexpr int kCardPadding = 32;
constexpr int kCardGap = 32;
constexpr int kSectionGap = 24;
// In a short window: the last slide's form with its buttons fits 820 high without scrolling.
constexpr int kCompactCardPadding = 20;
constexpr int kCompactSectionGap = 16;
constexpr tokens::Shadow kCardShadow = tokens::shadowMedium;

template <typename W>
W* named(W* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

QLabel* wrapped(const tokens::TextStyle& style, const QColor& color, QWidget* parent) {
  QLabel* label = createQvTextLabel(style, color, parent);
  label->setWordWrap(true);
  return label;
}

OnboardingVisualKind visualOf(int step) {
  switch (step) {
    case 1:
      return OnboardingVisualKind::competition;
    case 2:
      return OnboardingVisualKind::growth;
    default:
      return OnboardingVisualKind::opportunity;
  }
}

QMargins shadowMargins() {
  const QMarginsF m = qvShadowMargins(kCardShadow);
  return QMargins(std::ceil(m.left()), std::ceil(m.top()), std::ceil(m.right()), std::ceil(m.bottom()));
}

}  // namespace

// The white card of the slide. It lays its two halves side by side from 760 wide and stacks them
// below that; the direction follows the width alone, so a change never feeds back into it.
class OnboardingPage::Card final : public QWidget {
 public:
  explicit Card(QWidget* parent) : QWidget(parent), m_layout(new QBoxLayout(QBoxLayout::LeftToRight, this)) {
    setPadding(kCardPadding);
    m_layout->setSpacing(kCardGap);
  }

  void setPadding(int padding) {
    m_layout->setContentsMargins(shadowMargins() + QMargins(padding, padding, padding, padding));
  }

  QBoxLayout* boxLayout() const { return m_layout; }
  bool isSideBySide() const { return m_layout->direction() == QBoxLayout::LeftToRight; }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    const auto direction = width() >= kSideBySideMinWidth ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (direction != m_layout->direction()) m_layout->setDirection(direction);
  }

  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).marginsRemoved(QMarginsF(shadowMargins()));
    paintQvShadow(painter, box, tokens::radiusLarge + 4, kCardShadow);
    paintQvRoundedBox(painter, box, tokens::radiusLarge + 4, tokens::white, tokens::border, 1);
  }

 private:
  QBoxLayout* m_layout;
};

OnboardingSlide OnboardingPage::slide(int step) {
  static const std::array<OnboardingSlide, 4> slides{{
      {QStringLiteral("Encuentra dónde crecer"),
       QStringLiteral("Descubre búsquedas relacionadas con tu app y prioriza las que combinan mayor demanda con una "
                      "dificultad asumible."),
       QStringLiteral("Invierte tu tiempo en oportunidades con más opciones de generar visibilidad y descargas.")},
      {QStringLiteral("Entiende a tu competencia"),
       QStringLiteral("Compara quién ocupa las primeras posiciones, su fortaleza y los mercados donde existe espacio "
                      "para competir."),
       QStringLiteral("Detecta huecos antes de invertir en cambios o en desarrollar una nueva app.")},
      {QStringLiteral("Decide, cambia y mide"),
       QStringLiteral("Mejora tu ficha con contexto y comprueba en los históricos cómo evolucionan tu visibilidad, "
                      "keywords y rankings."),
       QStringLiteral("Toma decisiones orientadas a conseguir más usuarios y rentabilizar mejor cada app, sin promesas "
                      "ni suposiciones.")},
      {QStringLiteral("Guarda tu progreso"),
       QStringLiteral("Crea tu cuenta o inicia sesión para conservar tus apps, mercados y oportunidades en un espacio "
                      "privado."),
       QStringLiteral("Con tu cuenta, lo que prepares te esperará la próxima vez que entres.")},
  }};
  return slides[static_cast<std::size_t>(std::clamp(step, 0, OnboardingState::kLastStep))];
}

OnboardingPage::OnboardingPage(OnboardingState state, std::function<void()> onPrevious, std::function<void()> onNext,
                               QWidget* parent)
    : QWidget(parent), m_state(std::move(state)), m_onPrevious(std::move(onPrevious)), m_onNext(std::move(onNext)) {
  setObjectName(QStringLiteral("onboardingPage"));
  // It holds the keys when shown and when clicked; Tab stops only at controls that show focus.
  setFocusPolicy(Qt::ClickFocus);
  setAutoFillBackground(true);
  QPalette ground = palette();
  ground.setColor(QPalette::Window, tokens::pageBackground);
  setPalette(ground);

  const QvScrollList list = createQvScrollList(Qt::Vertical, 6, this);
  named(list.area, "onboardingScroll");
  // A key left unused by the focused control rises through the scroll area, which would scroll
  // with the arrows instead of moving the slides.
  list.area->installEventFilter(this);
  QWidget* canvas = list.content;
  QBoxLayout* canvasColumn = list.layout;
  m_canvasColumn = canvasColumn;
  canvasColumn->setContentsMargins(kPageMargin, kPageMargin, kPageMargin, kPageMargin);
  // A stretch above and the list's own below centre the guide in a tall window.
  canvasColumn->insertStretch(0, 1);

  // At most 1040 wide, centred by stretches: an aligned item would be asked its height for the
  // whole row's width, and the wrapped texts would be measured too wide.
  auto* column = named(new QWidget(canvas), "onboardingColumn");
  column->setMaximumWidth(kMaxWidth);
  QSizePolicy columnPolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  columnPolicy.setHeightForWidth(true);
  column->setSizePolicy(columnPolicy);
  auto* row = new QHBoxLayout();
  row->setContentsMargins(0, 0, 0, 0);
  row->addStretch(1);
  row->addWidget(column, 1000);
  row->addStretch(1);
  canvasColumn->insertLayout(1, row);

  auto* layout = new QVBoxLayout(column);
  m_sections = layout;
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(kSectionGap);
  // The card's shadow reaches past its white box: the header and the banner line up with the box.
  const QMargins shadow = shadowMargins();
  const auto alignedWithCard = [&](QWidget* widget) {
    auto* row = new QHBoxLayout();
    row->setContentsMargins(shadow.left(), 0, shadow.right(), 0);
    row->addWidget(widget);
    layout->addLayout(row);
  };
  m_header = named(new OnboardingHeader(m_state.currentStep, column), "onboardingHeader");
  alignedWithCard(m_header);

  m_card = named(new Card(column), "onboardingCard");
  layout->addWidget(m_card);

  m_visualSlot = named(new QWidget(m_card), "onboardingVisualSlot");
  auto* visualColumn = new QVBoxLayout(m_visualSlot);
  visualColumn->setContentsMargins(0, 0, 0, 0);
  m_visual = named(new OnboardingVisual(visualOf(m_state.currentStep), m_visualSlot), "onboardingVisual");
  visualColumn->addWidget(m_visual);

  auto* copy = named(new QWidget(m_card), "onboardingCopy");
  auto* copyColumn = new QVBoxLayout(copy);
  copyColumn->setContentsMargins(0, 0, 0, 0);
  copyColumn->setSpacing(14);
  copyColumn->addStretch(1);
  m_title = named(wrapped(tokens::display, tokens::text, copy), "onboardingTitle");
  copyColumn->addWidget(m_title);
  m_body = named(wrapped(tokens::bodyLarge, tokens::secondaryText, copy), "onboardingBody");
  copyColumn->addWidget(m_body);
  auto* noteBox = named(new QWidget(copy), "onboardingNoteBox");
  noteBox->setAttribute(Qt::WA_StyledBackground);
  noteBox->setStyleSheet(QStringLiteral("QWidget#onboardingNoteBox { background: %1; border-radius: 10px; }")
                             .arg(qvCss(tokens::selectedFill)));
  auto* noteRow = new QHBoxLayout(noteBox);
  noteRow->setContentsMargins(14, 12, 14, 12);
  noteRow->setSpacing(10);
  noteRow->addWidget(new QvGlyph({.icon = QvIcon::sparkle, .size = 18, .color = tokens::primary}, noteBox), 0,
                     Qt::AlignTop);
  m_note = named(wrapped(tokens::bodyMedium, tokens::text, noteBox), "onboardingNote");
  noteRow->addWidget(m_note, 1);
  copyColumn->addWidget(noteBox);
  copyColumn->addStretch(1);

  // Two equal halves whatever their contents ask for.
  for (QWidget* half : {m_visualSlot, copy}) {
    half->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    half->layout()->setSizeConstraint(QLayout::SetNoConstraint);
  }
  m_card->boxLayout()->addWidget(m_visualSlot, 1);
  m_card->boxLayout()->addWidget(copy, 1);

  m_banner = named(new OnboardingBanner(column), "onboardingBanner");
  alignedWithCard(m_banner);

  auto* footer = named(new QWidget(column), "onboardingFooter");
  auto* buttons = new QHBoxLayout(footer);
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->setSpacing(12);
  buttons->addStretch(1);
  m_back = named(new QvButton({.label = QStringLiteral("Atrás"),
                               .tone = QvButtonTone::secondary,
                               .size = QvButtonSize::medium,
                               .variant = QvButtonVariant::text},
                              footer),
                 "onboardingBack");
  buttons->addWidget(m_back);
  m_next = named(new QvButton({.label = QStringLiteral("Siguiente"),
                               .tone = QvButtonTone::primary,
                               .size = QvButtonSize::medium,
                               .variant = QvButtonVariant::text},
                              footer),
                 "onboardingNext");
  buttons->addWidget(m_next);
  buttons->addStretch(1);
  layout->addWidget(footer);

  auto* pageLayout = new QVBoxLayout(this);
  pageLayout->setContentsMargins(0, 0, 0, 0);
  pageLayout->addWidget(list.area);
  render();
}

void OnboardingPage::setState(OnboardingState state) {
  if (state == m_state) return;
  m_state = std::move(state);
  render();
}

bool OnboardingPage::isSideBySide() const { return m_card->isSideBySide(); }

void OnboardingPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // By the page's own height only, so the spacing never feeds back into it, and the same on
  // every slide, so moving between them does not shift the layout.
  const bool compact = height() < kCompactBelowHeight;
  if (compact == m_compact) return;
  m_compact = compact;
  const int margin = compact ? kCompactPageMargin : kPageMargin;
  m_canvasColumn->setContentsMargins(margin, margin, margin, margin);
  m_sections->setSpacing(compact ? kCompactSectionGap : kSectionGap);
  m_card->setPadding(compact ? kCompactCardPadding : kCardPadding);
}

void OnboardingPage::render() {
  const int step = std::clamp(m_state.currentStep, 0, OnboardingState::kLastStep);
  const bool last = step == OnboardingState::kLastStep;
  const OnboardingSlide text = slide(step);
  m_header->setStep(step);
  m_title->setText(text.title);
  m_body->setText(text.body);
  m_note->setText(text.note);

  if (last) {
    m_visual->hide();
    // Built only while it shows: the form moves the window to the workspace once signed in.
    if (!m_authPage) {
      m_authPage = named(new AuthPage(m_visualSlot, /*embedded=*/true, /*startInRegistration=*/true),
                         "onboardingAuthPage");
      m_visualSlot->layout()->addWidget(m_authPage);
    }
  } else {
    if (m_authPage) {
      // Its own handlers may still be on the stack (a key in one of its fields).
      m_authPage->hide();
      m_authPage->deleteLater();
      m_authPage = nullptr;
    }
    m_visual->setKind(visualOf(step));
    m_visual->show();
  }

  m_banner->setMessage(m_state.error ? m_state.error->message() : QString());

  const auto previous = [this] { runCommand(m_onPrevious); };
  const auto next = [this] { runCommand(m_onNext); };
  m_back->setParams({.label = QStringLiteral("Atrás"),
                     .tone = QvButtonTone::secondary,
                     .size = QvButtonSize::medium,
                     .variant = QvButtonVariant::text,
                     .enabled = step != 0 && !m_state.saving,
                     .onPressed = previous});
  m_next->setParams({.label = QStringLiteral("Siguiente"),
                     .tone = QvButtonTone::primary,
                     .size = QvButtonSize::medium,
                     .variant = QvButtonVariant::text,
                     // Loading alone keeps it from being pressed, in its primary look.
                     .loading = m_state.saving,
                     .onPressed = next});
  m_next->setVisible(!last);
}

void OnboardingPage::runCommand(const std::function<void()>& command) {
  // A copy: the command may replace this page's state, or the page itself.
  const std::function<void()> run = command;
  if (run) run();
}

bool OnboardingPage::moveByKey(const QKeyEvent& event) {
  const int step = m_state.currentStep;
  switch (event.key()) {
    case Qt::Key_Left:
      if (step > 0) {
        runCommand(m_onPrevious);
        return true;
      }
      return false;
    case Qt::Key_Right:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (step < OnboardingState::kLastStep) {
        runCommand(m_onNext);
        return true;
      }
      return false;
    default:
      return false;
  }
}

void OnboardingPage::keyPressEvent(QKeyEvent* event) {
  if (moveByKey(*event)) return;
  QWidget::keyPressEvent(event);
}

bool OnboardingPage::eventFilter(QObject* watched, QEvent* event) {
  // Only keys that no control inside used get here: a text field keeps its arrows.
  if (event->type() == QEvent::KeyPress && moveByKey(static_cast<const QKeyEvent&>(*event))) {
    event->accept();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void OnboardingPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The keys work as soon as the guide shows; a window shown again keeps the focus it had.
  if (!event->spontaneous()) setFocus(Qt::OtherFocusReason);
}

}  // namespace qv
