// Painting of the decorative circle and its absence from the screen-reader tree.
#include "views/auth/auth_glow.h"

#include "views/components/qv_pressable_accessible.h"

#include <QAccessibleWidget>
#include <QPainter>

namespace qv {

namespace {

// Hidden from assistive technology: no role, no name, marked invisible.
class AuthGlowAccessible final : public QAccessibleWidget {
 public:
  explicit AuthGlowAccessible(QWidget* glow) : QAccessibleWidget(glow, QAccessible::NoRole) {}
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.invisible = true;
    return s;
  }
  QString text(QAccessible::Text) const override { return {}; }
};

}  // namespace

AuthGlow::AuthGlow(Params params, QWidget* parent) : QWidget(parent), m_params(std::move(params)) {
  installQvAccessibleFactory<AuthGlow, AuthGlowAccessible>();
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  resize(sizeHint());
}

void AuthGlow::setParams(Params params) {
  if (params == m_params) return;
  m_params = std::move(params);
  resize(sizeHint());
  update();
}

void AuthGlow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(m_params.color);
  painter.drawEllipse(QRectF(0, 0, m_params.diameter, m_params.diameter));
}

}  // namespace qv
