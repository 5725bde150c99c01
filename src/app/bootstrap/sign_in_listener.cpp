// The transition into a signed-in state.
#include "bootstrap/sign_in_listener.h"

#include "state/auth/global_cubit.h"

namespace qv {

// Remembers whether the last state was signed in and calls back when that flips to true; a
// sign-out re-arms it.
SignInListener::SignInListener(GlobalCubit* globalCubit, OnSignedIn onSignedIn, QObject* parent)
    : QObject(parent),
      m_globalCubit(globalCubit),
      m_onSignedIn(std::move(onSignedIn)),
      m_wasAuthenticated(globalCubit->state().isAuthenticated()) {
  connect(globalCubit, &CubitBase::changed, this, &SignInListener::stateChanged);
}

void SignInListener::stateChanged() {
  if (!m_globalCubit) return;
  const GlobalState state = m_globalCubit->state();
  const bool signedInNow = !m_wasAuthenticated && state.isAuthenticated();
  // Updated before the callback, so a state change made inside it is not taken for a second
  // sign-in.
  m_wasAuthenticated = state.isAuthenticated();
  if (signedInNow) m_onSignedIn(state);
}

}  // namespace qv
