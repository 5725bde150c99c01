// What the window shows once start-up is ready, until the root view with its routes exists: the
// sign-in route's page background and the product logo.
#pragma once

#include <QWidget>

namespace qv {

class RootPlaceholderPage : public QWidget {
  Q_OBJECT

 public:
  // The route the root view opens first while no session is restored.
  static constexpr const char* kRoute = "/auth";

  explicit RootPlaceholderPage(QWidget* parent = nullptr);
};

}  // namespace qv
