// The start-up screen: progress while the services are prepared, or the failure with its support
// code and, when the failure can be retried, "Reintentar".
#pragma once

#include "bootstrap/bootstrap_state.h"

#include <QWidget>

#include <functional>

class QLabel;

namespace qv {

class BootstrapIndicator;
class QvButton;

class BootstrapApp : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kColumnWidth = 420;

  struct Params {
    BootstrapState state;
    std::function<void()> onRetry = {};
  };

  explicit BootstrapApp(Params params, QWidget* parent = nullptr);

  const Params& params() const { return m_params; }
  void setParams(Params params);

 private:
  void apply();

  Params m_params;
  BootstrapIndicator* m_indicator;
  QLabel* m_title;
  QLabel* m_code;
  QLabel* m_message;
  QvButton* m_retry;
};

}  // namespace qv
