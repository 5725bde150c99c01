// Layout, painting and announcement of the guide's storage notice.
#include "views/onboarding/onboarding_banner.h"

#include "views/components/qv_glyph.h"
#include "views/components/qv_pressable_accessible.h"
#include "views/components/qv_rounded_box.h"
#include "views/components/qv_text_label.h"
#include "views/components/qv_tokens.h"
#include "views/components/qv_transition.h"

#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace qv {

namespace {

// Draws a rounded notice with a warning glyph and wrapped text, hidden until it is given a
// message. setMessage() keeps the text in the label, shows or hides the widget and raises the
// alert. The label is where the message is stored, so message() and the accessible name both read
// it from there.
constexpr QColor kAmberText{0x7A, 0x4B, 0x00};

class OnboardingBannerAccessible final : public QAccessibleWidget {
 public:
  explicit OnboardingBannerAccessible(QWidget* banner) : QAccessibleWidget(banner, QAccessible::AlertMessage) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return static_cast<OnboardingBanner*>(widget())->message();
    return QAccessibleWidget::text(t);
  }
};

}  // namespace

OnboardingBanner::OnboardingBanner(QWidget* parent) : QWidget(parent) {
  installQvAccessibleFactory<OnboardingBanner, OnboardingBannerAccessible>();
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(14, 10, 14, 10);
  row->setSpacing(10);
  row->addWidget(new QvGlyph({.icon = QvIcon::warning, .size = 18, .color = tokens::warning.darker(115)}, this), 0,
                 Qt::AlignTop);
  m_text = createQvTextLabel(tokens::bodyMedium, kAmberText, this);
  m_text->setObjectName(QStringLiteral("onboardingBannerText"));
  m_text->setWordWrap(true);
  row->addWidget(m_text, 1);
  hide();
}

void OnboardingBanner::setMessage(const QString& message) {
  // Compared before setText() overwrites the old text.
  const bool changed = message != m_text->text();
  m_text->setText(message);
  // Read before setVisible() changes it. isHidden() tells whether the banner itself was hidden, so
  // one already shown inside a parent that is not yet on screen counts as visible, and repeating
  // its text raises no second alert.
  const bool wasVisible = !isHidden();
  setVisible(!message.isEmpty());
  if (!message.isEmpty() && (changed || !wasVisible)) announce();
}

QString OnboardingBanner::message() const { return m_text->text(); }

void OnboardingBanner::announce() {
  QAccessibleEvent event(this, QAccessible::Alert);
  QAccessible::updateAccessibility(&event);
}

void OnboardingBanner::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  paintQvRoundedBox(painter, QRectF(rect()), tokens::radiusMedium, qvWithAlpha(tokens::warning, 34),
                    qvWithAlpha(tokens::warning, 110), 1);
}

}  // namespace qv
