// The panel shown while the backend computes another app's data and cannot start on the
// selected app's yet: a loading card naming the other app while it runs, then a card offering
// to retry.
#pragma once

#include "views/components/async_state_panel.h"

#include <QString>

#include <functional>
#include <optional>

namespace qv {

class CalculationWaitPanel : public AsyncStatePanel {
  Q_OBJECT

 public:
  // Every caller says whether the other calculation still runs and what retrying does.
  struct Params {
    bool busy;
    std::optional<QString> otherAppName = {};  // "otra app" when unknown
    std::optional<int> etaSeconds = {};        // the backend's estimate of the time left
    std::function<void()> onRetry;
  };

  explicit CalculationWaitPanel(Params params, QWidget* parent = nullptr);

  void setParams(Params params);

  // The state panel these parameters show.
  static AsyncStatePanel::Params panelParams(Params params);
};

}  // namespace qv
