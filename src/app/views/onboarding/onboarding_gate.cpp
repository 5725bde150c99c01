// Reactions of the onboarding gate and the view it builds.
#include "views/onboarding/onboarding_gate.h"

#include "core/task.h"
#include "state/auth/global_cubit.h"
#include "state/onboarding/onboarding_cubit.h"
#include "views/auth/auth_page.h"
#include "views/navigation/view_scope.h"
#include "views/onboarding/onboarding_page.h"
#include "views/workspace/experience_loading.h"

#include <QVBoxLayout>

namespace qv {

namespace {

bool checkingSession(GlobalStatus status) {
  return status == GlobalStatus::initializing || status == GlobalStatus::sessionRestoreFailure;
}

}  // namespace

OnboardingGate::OnboardingGate(ContentBuilder content, QWidget* parent)
    : QWidget(parent),
      m_content(std::move(content)),
      m_session(read<GlobalCubit>(parent)),
      m_onboarding(lookup<OnboardingCubit>(parent)),
      m_status(m_session.state().status) {
  setObjectName(QStringLiteral("onboardingGate"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  connect(&m_session, &CubitBase::changed, this, &OnboardingGate::onSessionChanged);
  if (m_onboarding) connect(m_onboarding, &CubitBase::changed, this, &OnboardingGate::onOnboardingChanged);
  endGuideOnLastSlideWhenSignedIn();
  // The first view at once: the navigator shows the page as soon as it is built.
  m_view = wanted();
  m_current = build(m_view);
  layout->addWidget(m_current);
}

void OnboardingGate::onSessionChanged() {
  const GlobalState& session = m_session.state();
  if (session.status == m_status) return;
  m_status = session.status;
  if (m_onboarding && !checkingSession(m_status)) {
    if (m_onboarding->state().status == OnboardingStatus::initializing) {
      detach(m_onboarding->initialize(session.isAuthenticated()));
    } else if (session.isAuthenticated()) {
      detach(m_onboarding->dismissForExistingSession());
    }
  }
  scheduleRender();
}

void OnboardingGate::onOnboardingChanged() { scheduleRender(); }

void OnboardingGate::scheduleRender() {
  if (m_renderScheduled) return;
  m_renderScheduled = true;
  QMetaObject::invokeMethod(this, [this] { render(); }, Qt::QueuedConnection);
}

OnboardingGate::View OnboardingGate::wanted() const {
  if (checkingSession(m_session.state().status)) return View::sessionCheck;
  if (!m_onboarding) return View::content;
  switch (m_onboarding->state().status) {
    case OnboardingStatus::initializing:
      return View::deciding;
    case OnboardingStatus::visible:
      return View::guide;
    case OnboardingStatus::completed:
      return View::content;
  }
  return View::content;
}

void OnboardingGate::endGuideOnLastSlideWhenSignedIn() {
  if (!m_onboarding || !m_session.state().isAuthenticated()) return;
  const OnboardingState& guide = m_onboarding->state();
  if (guide.status == OnboardingStatus::visible && guide.currentStep == OnboardingState::kLastStep)
    detach(m_onboarding->dismissForExistingSession());
}

void OnboardingGate::render() {
  m_renderScheduled = false;
  // Here rather than at the change: the move to the last slide has already asked to be stored,
  // so the completion is stored after it.
  endGuideOnLastSlideWhenSignedIn();

  const View view = wanted();
  if (view == m_view && m_current) {
    if (auto* page = qobject_cast<OnboardingPage*>(m_current.data())) page->setState(m_onboarding->state());
    return;
  }
  if (m_current) {
    // Deleted later: a handler of the old view may be what changed the state.
    m_current->hide();
    m_current->deleteLater();
  }
  m_view = view;
  m_current = build(view);
  layout()->addWidget(m_current);
  m_current->show();
}

QWidget* OnboardingGate::build(View view) {
  switch (view) {
    case View::sessionCheck: {
      // The full sign-in page: it shows the session check or the restore failure with its retry.
      auto* page = new AuthPage(this);
      page->setObjectName(QStringLiteral("authPage"));
      return page;
    }
    case View::deciding:
      // The workspace's neutral wait: an indicator centred on the page background.
      return new ExperienceLoading(this);
    case View::guide: {
      QPointer<OnboardingCubit> guide = m_onboarding;
      return new OnboardingPage(
          m_onboarding->state(),
          [guide] {
            if (guide) detach(guide->previous());
          },
          [guide] {
            if (guide) detach(guide->next());
          },
          this);
    }
    case View::content:
      break;
  }
  QWidget* content = m_content ? m_content(this) : nullptr;
  return content ? content : new QWidget(this);
}

}  // namespace qv
