// The start-up view: the start-up screen for every state of the start-up state holder until it
// is ready, then the root view in its place.
#pragma once

#include "core/service_locator.h"

#include <QWidget>

namespace qv {

class BootstrapApp;
class BootstrapCubit;

class QuorvantaBootstrap : public QWidget {
  Q_OBJECT

 public:
  // `cubit` must outlive the view; the view never closes it. The root view takes its services
  // from `locator`, the one the start-up loader filled.
  explicit QuorvantaBootstrap(BootstrapCubit* cubit, QWidget* parent = nullptr,
                              ServiceLocator& locator = serviceLocator());

  BootstrapCubit* cubit() const { return m_cubit; }
  // The start-up screen, or null while the root is shown.
  BootstrapApp* startupScreen() const;
  // What is shown: the start-up screen or the root.
  QWidget* content() const { return m_content; }

 private:
  void rebuild();

  BootstrapCubit* m_cubit;
  ServiceLocator& m_locator;
  QWidget* m_content = nullptr;
};

}  // namespace qv
