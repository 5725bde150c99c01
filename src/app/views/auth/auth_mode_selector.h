// The sign-in page's switch between "Iniciar sesión" and "Crear cuenta": two options of equal
// width on one track.
#pragma once

#include "views/auth/auth_mode.h"

#include <QWidget>

#include <functional>

namespace qv {

class AuthModeOption;

class AuthModeSelector : public QWidget {
  Q_OBJECT

 public:
  struct Params {
    AuthMode mode;
    bool enabled;
    std::function<void(AuthMode)> onChanged = {};  // none while disabled
  };

  explicit AuthModeSelector(Params params, QWidget* parent = nullptr);

  const Params& params() const { return m_params; }
  void setParams(Params params);

  AuthModeOption* loginOption() const { return m_login; }
  AuthModeOption* registerOption() const { return m_register; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void apply();
  void choose(AuthMode mode);

  Params m_params;
  AuthModeOption* m_login;
  AuthModeOption* m_register;
};

}  // namespace qv
