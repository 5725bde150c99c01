// The consent row: its checkbox, the tap on the whole row and the single screen-reader element.
#include "views/auth/registration_consent.h"

#include "views/components/qv_checkbox.h"
#include "views/components/qv_pressable_accessible.h"
#include "views/components/qv_text_label.h"
#include "views/components/qv_tokens.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace qv {

// The row is the checkbox for screen readers; the drawn box and the label inside are not
// announced again as elements of their own.
class RegistrationConsentAccessible final : public QvPressableAccessible {
 public:
  explicit RegistrationConsentAccessible(RegistrationConsent* row)
      : QvPressableAccessible(row, QAccessible::CheckBox) {}

  QAccessible::State state() const override {
    QAccessible::State s = QvPressableAccessible::state();
    row()->describeState(s);
    return s;
  }
  int childCount() const override { return 0; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }

 protected:
  bool canPress() const override { return row()->canPress(); }
  void press() override {
    if (row()->canPress()) row()->press();
  }

 private:
  RegistrationConsent* row() const { return static_cast<RegistrationConsent*>(widget()); }
};

RegistrationConsent::RegistrationConsent(Params params, QWidget* parent)
    : QvPressableWidget(QAccessible::CheckBox, parent),
      m_params(std::move(params)),
      m_checkbox(new QvCheckbox({.value = false}, this)),
      m_text(createQvTextLabel(tokens::bodySmall, this)) {
  // Installed after the base class's factory, so Qt, which asks the newest factory first, builds
  // this view for consent rows.
  installQvAccessibleFactory<RegistrationConsent, RegistrationConsentAccessible>();
  m_text->setWordWrap(true);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 2, 0, 2);
  row->setSpacing(6);
  row->addWidget(m_checkbox, 0, Qt::AlignTop);
  // The first line of the text sits level with the box.
  m_text->setContentsMargins(0, (QvCheckbox::kSize - tokens::bodySmall.lineHeight) / 2, 0, 0);
  row->addWidget(m_text, 1, Qt::AlignTop);
  apply();
}

void RegistrationConsent::setParams(Params params) {
  const bool same =
      params.value == m_params.value && params.enabled == m_params.enabled && params.text == m_params.text;
  m_params = std::move(params);
  if (!same) apply();
}

void RegistrationConsent::apply() {
  // The checkbox reports its own presses; the row turns them into the plain acceptance value.
  m_checkbox->setParams({.value = m_params.value,
                         .enabled = m_params.enabled,
                         .onChanged = [this](std::optional<bool>) { report(!m_params.value); }});
  // One Tab stop: the row.
  m_checkbox->setFocusPolicy(Qt::NoFocus);
  m_text->setText(m_params.text);
  setAccessibleName(m_params.text + QStringLiteral(" Obligatorio."));
  setPressable(m_params.enabled);
  update();
}

void RegistrationConsent::press() { report(!m_params.value); }

void RegistrationConsent::report(bool value) {
  // A copy: the callback may rebuild the form and with it this row.
  const auto onChanged = m_params.onChanged;
  if (onChanged) onChanged(value);
}

void RegistrationConsent::describeState(QAccessible::State& state) const {
  state.checkable = true;
  state.checked = m_params.value;
}

void RegistrationConsent::paintEvent(QPaintEvent*) {
  if (!hasFocus()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(tokens::focus, 1.5));
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), tokens::radiusSmall, tokens::radiusSmall);
}

}  // namespace qv
