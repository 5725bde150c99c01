// Stands in front of the content of every route of the root view. While the session is being
// restored (or its restore failed) it shows the sign-in page's session check; then, by the guide's
// state: an activity indicator while it is decided, the guide while it is visible, else the
// route's content. Only what shows is built — the content from its builder each time it comes
// back — because every sign-in page moves the window on once signed in, so a hidden one must not
// exist. It starts the guide's decision when the session check ends, ends a visible guide when
// the session becomes signed in, and ends it too when a signed-in user reaches the last slide,
// whose form only a signed-out user can use. The view changes on the event loop, after every
// handler of the change that caused it (a sign-in page leaving for the workspace among them).
#pragma once

#include "state/auth/global_state.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace qv {

class GlobalCubit;
class OnboardingCubit;

class OnboardingGate final : public QWidget {
  Q_OBJECT

 public:
  using ContentBuilder = std::function<QWidget*(QWidget* parent)>;
  enum class View { sessionCheck, deciding, guide, content };

  // `parent` is inside the view tree that provides the session and onboarding state holders;
  // without an onboarding holder the content shows once the session check ends.
  OnboardingGate(ContentBuilder content, QWidget* parent);

  View view() const { return m_view; }
  // What shows now.
  QWidget* current() const { return m_current; }

 private:
  void onSessionChanged();
  void onOnboardingChanged();
  void scheduleRender();
  // A signed-in user on the last slide could only sign in again: the guide is over for them.
  void endGuideOnLastSlideWhenSignedIn();
  void render();
  View wanted() const;
  QWidget* build(View view);

  ContentBuilder m_content;
  GlobalCubit& m_session;
  QPointer<OnboardingCubit> m_onboarding;
  GlobalStatus m_status;
  View m_view = View::sessionCheck;
  QPointer<QWidget> m_current;
  bool m_renderScheduled = false;
};

}  // namespace qv
