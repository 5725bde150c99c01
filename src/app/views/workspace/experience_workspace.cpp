// Mode start after the first frame and the per-mode subtree swap.
#include "views/workspace/experience_workspace.h"

#include "state/auth/global_cubit.h"
#include "state/experience/experience_cubit.h"
#include "views/navigation/view_scope.h"
#include "views/workspace/experience_loading.h"

#include <QTimer>
#include <QVBoxLayout>

namespace qv {

ExperienceWorkspace::ExperienceWorkspace(GlobalCubit* globalCubit, ModeBuilder modeBuilder, QWidget* parent)
    : QWidget(parent),
      m_globalCubit(globalCubit),
      m_modeBuilder(std::move(modeBuilder)),
      m_experience(&read<ExperienceCubit>(this)) {
  setObjectName(QStringLiteral("experienceWorkspace"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  connect(m_experience, &CubitBase::changed, this, &ExperienceWorkspace::rebuild);
  rebuild();
  // After the first frame, and only while this is still on the screen: a workspace route that is
  // built and dropped at once starts nothing.
  QTimer::singleShot(0, this, &ExperienceWorkspace::initializeMode);
}

void ExperienceWorkspace::initializeMode() {
  if (m_globalCubit && m_globalCubit->state().isAuthenticated()) {
    m_experience->initializeFromCache();
  } else {
    m_experience->initializeGuestDemo();
  }
}

void ExperienceWorkspace::rebuild() {
  const ExperienceState& state = m_experience->state();
  const Shown next{state.initialized, state.mode};
  if (m_shown == next) return;
  m_shown = next;

  // The old subtree may hold the control whose press led here: it goes, with the holders its
  // scope created, once that event is handled.
  if (QWidget* old = m_content) {
    layout()->removeWidget(old);
    old->hide();
    old->setObjectName(QString());
    old->deleteLater();
  }
  QWidget* content = next.initialized ? m_modeBuilder(next.mode, this) : new ExperienceLoading(this);
  if (!content) content = new QWidget(this);
  m_content = content;
  layout()->addWidget(content);
  content->show();
}

}  // namespace qv
