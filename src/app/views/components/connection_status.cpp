// The connection chip's badges, its tap and its pointer feedback.
#include "views/components/connection_status.h"

#include "views/components/qv_tokens.h"

#include <QPainter>
#include <QPainterPath>

namespace qv {

namespace {

// Laid under the badge's own light tint while the pointer or the keyboard is on the chip.
constexpr qreal kFeedbackTint = 0.10;

}  // namespace

// Screen readers see a button named by the state's label, pressable while a command is given.
ConnectionStatus::ConnectionStatus(Params params, QWidget* parent)
    : QvPressableWidget(QAccessible::Button, parent),
      m_params(std::move(params)),
      m_badge(new QvBadge(badgeParams(m_params.state), this)) {
  // Presses on the badge belong to the chip.
  m_badge->setAttribute(Qt::WA_TransparentForMouseEvents);
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  apply();
}

void ConnectionStatus::setParams(Params params) {
  const bool same = params.state == m_params.state && bool(params.onTap) == bool(m_params.onTap);
  m_params = std::move(params);
  if (same) return;
  apply();
}

void ConnectionStatus::apply() {
  const bool tappable = bool(m_params.onTap);
  setFocusPolicy(tappable ? Qt::TabFocus : Qt::NoFocus);
  setCursor(tappable ? Qt::PointingHandCursor : Qt::ArrowCursor);
  const QvBadge::Params badge = badgeParams(m_params.state);
  setAccessibleName(badge.label);
  m_badge->setParams(badge);
  updateGeometry();
  update();
}

QvBadge::Params ConnectionStatus::badgeParams(QvConnectionState state) {
  switch (state) {
    case QvConnectionState::connected:
      return {.label = QStringLiteral("Conectado"), .tone = QvBadgeTone::success, .icon = QvIcon::checkCircleFilled};
    case QvConnectionState::offline:
      return {.label = QStringLiteral("Sin conexión"), .tone = QvBadgeTone::neutral, .icon = QvIcon::circleFilled};
    case QvConnectionState::syncing:
      return {.label = QStringLiteral("Sincronizando"), .tone = QvBadgeTone::info, .icon = QvIcon::sync};
    case QvConnectionState::paused:
      return {.label = QStringLiteral("Pausado"), .tone = QvBadgeTone::neutral, .icon = QvIcon::pauseCircleFilled};
    case QvConnectionState::degraded:
      return {.label = QStringLiteral("Con incidencias"), .tone = QvBadgeTone::warning, .icon = QvIcon::warningFilled};
  }
  return {.label = QString(), .tone = QvBadgeTone::neutral};
}

QSize ConnectionStatus::sizeHint() const { return m_badge->sizeHint(); }

QSize ConnectionStatus::minimumSizeHint() const { return m_badge->minimumSizeHint(); }

void ConnectionStatus::resizeEvent(QResizeEvent*) { m_badge->setGeometry(rect()); }

void ConnectionStatus::press() {
  // A copy, because the command may replace the status bar.
  const auto onTap = m_params.onTap;
  if (onTap) onTap();
}

void ConnectionStatus::paintEvent(QPaintEvent*) {
  if (!canPress() || !(isHovered() || hasFocus())) return;
  QColor tint = QvBadge::toneColor(m_badge->params().tone);
  tint.setAlphaF(kFeedbackTint);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()), tokens::radiusSmall, tokens::radiusSmall);
  painter.fillPath(shape, tint);
}

}  // namespace qv
