// Geometry and painting of the guide's header and its step dots.
#include "views/onboarding/onboarding_header.h"

#include "views/components/qv_brand.h"
#include "views/components/qv_pressable_accessible.h"
#include "views/components/qv_tokens.h"

#include <QAccessibleWidget>
#include <QPainter>

#include <algorithm>

namespace qv {

namespace {

// Lays out the guide's brand and step dots, side by side when the width allows and otherwise
// stacked with this gap. No layout object is involved: heightForWidth() reports the height needed
// and place() positions both children whenever the header is resized. A new step goes straight to
// the dots, which repaint and report a changed accessible name.
constexpr int kStackGap = 14;

class OnboardingStepDotsAccessible final : public QAccessibleWidget {
 public:
  explicit OnboardingStepDotsAccessible(QWidget* dots) : QAccessibleWidget(dots, QAccessible::StaticText) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return static_cast<OnboardingStepDots*>(widget())->accessibleText();
    return QAccessibleWidget::text(t);
  }
};

}  // namespace

OnboardingStepDots::OnboardingStepDots(int step, QWidget* parent) : QWidget(parent), m_step(step) {
  installQvAccessibleFactory<OnboardingStepDots, OnboardingStepDotsAccessible>();
  setFixedSize(sizeHint());
}

void OnboardingStepDots::setStep(int step) {
  if (step == m_step) return;
  m_step = step;
  update();
  // Sent after m_step is set, so a screen reader that asks for the name in response gets the new
  // step.
  QAccessibleEvent event(this, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&event);
}

QString OnboardingStepDots::accessibleText() const {
  // Steps count from zero in the code and from one in the text: step 0 is read as 1.
  return QStringLiteral("Paso %1 de %2").arg(m_step + 1).arg(kSteps);
}

// One pill plus a dot and a gap for each other step. The total is the same whichever step is the
// pill, so the size fixed in the constructor holds when the step changes.
QSize OnboardingStepDots::sizeHint() const { return QSize(kPillWidth + (kSteps - 1) * (kDot + kGap), kDot); }

void OnboardingStepDots::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  qreal left = 0;
  for (int i = 0; i < kSteps; ++i) {
    const qreal width = i == m_step ? kPillWidth : kDot;
    // With m_step at 2, items 0 to 2 get the primary colour, but only item 2 is drawn as the wide
    // pill.
    painter.setBrush(i <= m_step ? tokens::primary : tokens::strongBorder);
    painter.drawRoundedRect(QRectF(left, 0, width, kDot), kDot / 2.0, kDot / 2.0);
    left += width + kGap;
  }
}

OnboardingHeader::OnboardingHeader(int step, QWidget* parent)
    : QWidget(parent),
      m_brand(new QvBrand({.size = kBrandSize}, this)),
      m_dots(new OnboardingStepDots(step, this)) {
  m_brand->setObjectName(QStringLiteral("onboardingBrand"));
  m_dots->setObjectName(QStringLiteral("onboardingStepDots"));
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // Without this flag a parent layout would not ask heightForWidth() and the stacked form could be
  // cut off.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void OnboardingHeader::setStep(int step) { m_dots->setStep(step); }

int OnboardingHeader::heightForWidth(int width) const {
  const int brand = m_brand->sizeHint().height();
  const int dots = m_dots->sizeHint().height();
  // A brand 40 high and dots 8 high would need 40 on one line, but 40 + 14 + 8 = 62 stacked.
  return width >= kOneLineMinWidth ? std::max(brand, dots) : brand + kStackGap + dots;
}

QSize OnboardingHeader::sizeHint() const {
  return QSize(kOneLineMinWidth, heightForWidth(kOneLineMinWidth));
}

QSize OnboardingHeader::minimumSizeHint() const { return QSize(m_dots->width(), heightForWidth(0)); }

void OnboardingHeader::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
}

void OnboardingHeader::place() {
  const QSize brand = m_brand->sizeHint();
  const QSize dots = m_dots->size();
  if (isOneLine()) {
    m_brand->setGeometry(0, (height() - brand.height()) / 2, brand.width(), brand.height());
    m_dots->move(width() - dots.width(), (height() - dots.height()) / 2);
  } else {
    // Stacked, both centred; the brand shrinks as a whole when even its line is too narrow.
    const int brandWidth = std::min(brand.width(), width());
    m_brand->setGeometry((width() - brandWidth) / 2, 0, brandWidth, brand.height());
    m_dots->move((width() - dots.width()) / 2, brand.height() + kStackGap);
  }
}

}  // namespace qv
