// One acceptance of the registration form: a checkbox and its text in a row that toggles as a
// whole. Screen readers meet one checkbox named by the text and "Obligatorio.".
#pragma once

#include "views/components/qv_pressable_widget.h"

#include <QString>

#include <functional>

class QLabel;

namespace qv {

class QvCheckbox;

class RegistrationConsent : public QvPressableWidget {
  Q_OBJECT

 public:
  struct Params {
    bool value;
    bool enabled;
    QString text;
    std::function<void(bool)> onChanged;
  };

  explicit RegistrationConsent(Params params, QWidget* parent = nullptr);

  const Params& params() const { return m_params; }
  void setParams(Params params);

  QvCheckbox* checkbox() const { return m_checkbox; }
  QLabel* textLabel() const { return m_text; }

 protected:
  bool canPress() const override { return m_params.enabled && bool(m_params.onChanged); }
  void press() override;
  void describeState(QAccessible::State& state) const override;
  void paintEvent(QPaintEvent* event) override;

 private:
  friend class RegistrationConsentAccessible;

  void apply();
  void report(bool value);

  Params m_params;
  QvCheckbox* m_checkbox;
  QLabel* m_text;
};

}  // namespace qv
