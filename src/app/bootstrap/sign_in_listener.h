// Watches the session for the moment someone signs in (not yet signed in before, signed in now)
// and hands that state on; signing out, expiries and state changes while signed in pass by.
#pragma once

#include "state/auth/global_state.h"

#include <QObject>
#include <QPointer>

#include <functional>

namespace qv {

class GlobalCubit;

class SignInListener final : public QObject {
  Q_OBJECT

 public:
  using OnSignedIn = std::function<void(const GlobalState& signedIn)>;

  // The state at construction counts as the previous one.
  SignInListener(GlobalCubit* globalCubit, OnSignedIn onSignedIn, QObject* parent = nullptr);

 private:
  void stateChanged();

  QPointer<GlobalCubit> m_globalCubit;
  OnSignedIn m_onSignedIn;
  bool m_wasAuthenticated;
};

}  // namespace qv
