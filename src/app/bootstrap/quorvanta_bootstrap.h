// The start-up view: the start-up screen for every state of the start-up state holder until it
// is ready, then the root of the application in its place.
#pragma once

#include <QWidget>

namespace qv {

class BootstrapApp;
class BootstrapCubit;

class QuorvantaBootstrap : public QWidget {
  Q_OBJECT

 public:
  // `cubit` must outlive the view; the view never closes it.
  explicit QuorvantaBootstrap(BootstrapCubit* cubit, QWidget* parent = nullptr);

  BootstrapCubit* cubit() const { return m_cubit; }
  // The start-up screen, or null while the root is shown.
  BootstrapApp* startupScreen() const;
  // What is shown: the start-up screen or the root.
  QWidget* content() const { return m_content; }

 private:
  void rebuild();

  BootstrapCubit* m_cubit;
  QWidget* m_content = nullptr;
};

}  // namespace qv
