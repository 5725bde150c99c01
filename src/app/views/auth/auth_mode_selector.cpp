// The two options on their track; every press reports its mode, the current one included.
#include "views/auth/auth_mode_selector.h"

#include "views/auth/auth_mode_option.h"
#include "views/components/qv_tokens.h"

#include <QHBoxLayout>
#include <QPainter>

namespace qv {

AuthModeSelector::AuthModeSelector(Params params, QWidget* parent)
    : QWidget(parent),
      m_params(std::move(params)),
      // Labels, selection and commands come from apply().
      m_login(new AuthModeOption({}, this)),
      m_register(new AuthModeOption({}, this)) {
  // The 4 px margins and gap let the track painted in paintEvent() show around both options.
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(4, 4, 4, 4);
  row->setSpacing(4);
  // Equal stretch and equal hints keep both halves the same width.
  row->addWidget(m_login, 1);
  row->addWidget(m_register, 1);
  apply();
}

void AuthModeSelector::setParams(Params params) {
  m_params = std::move(params);
  apply();
}

// Both options are compared with the same mode, so one is selected and the other is not. An option
// whose visible values are unchanged keeps its fade running.
void AuthModeSelector::apply() {
  const bool enabled = m_params.enabled;
  m_login->setParams({.label = QStringLiteral("Iniciar sesión"),
                      .selected = m_params.mode == AuthMode::login,
                      .enabled = enabled,
                      .onPressed = [this] { choose(AuthMode::login); }});
  m_register->setParams({.label = QStringLiteral("Crear cuenta"),
                         .selected = m_params.mode == AuthMode::register_,
                         .enabled = enabled,
                         .onPressed = [this] { choose(AuthMode::register_); }});
}

// Reports the press without switching the selection, which changes when the owner calls
// setParams() with the new mode. The local copy matters because the owner may do that from inside
// the callback, replacing the one stored in m_params.
void AuthModeSelector::choose(AuthMode mode) {
  const auto onChanged = m_params.onChanged;
  if (onChanged) onChanged(mode);
}

void AuthModeSelector::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(tokens::border, 1));
  painter.setBrush(tokens::disabledFill);
  // The half pixel inset puts the 1 px outline on pixel centres, so its straight edges stay sharp.
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), tokens::radiusMedium + 2,
                          tokens::radiusMedium + 2);
}

}  // namespace qv
