// The experience-mode switch of the top bar: a pill with the options "DEMO" and "NORMAL", the
// current mode highlighted. A plain view: it shows the mode it is given and reports taps.
#pragma once

#include "entities/experience/experience_mode.h"
#include "views/experience/mode_option.h"

#include <QWidget>

#include <functional>

namespace qv {

class ExperienceModeSelector : public QWidget {
  Q_OBJECT

 public:
  struct Params {
    ExperienceMode mode;
    // Called with the tapped option's mode, also when it is the current one.
    std::function<void(ExperienceMode)> onChanged;
  };

  explicit ExperienceModeSelector(Params params, QWidget* parent = nullptr);

  const Params& params() const { return m_params; }
  void setParams(Params params);

  // The option of a mode, for tests and focus handling.
  ModeOption* option(ExperienceMode mode) const;

  static constexpr int kHeight = 34;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ModeOption::Params optionParams(ExperienceMode mode);

  Params m_params;
  ModeOption* m_demo = nullptr;
  ModeOption* m_normal = nullptr;
};

}  // namespace qv
