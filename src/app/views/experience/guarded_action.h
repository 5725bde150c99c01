// The demo write guard around a view's action: the action runs only when the experience holder
// answers execute and the view that asked is still there. In demo mode the answer is
// switchingToNormal, and the new workspace resumes what it can.
#pragma once

#include "core/task.h"
#include "entities/experience/premium_feature.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

namespace qv {

class ExperienceCubit;

Task<void> runGuardedAction(QPointer<QObject> owner, QPointer<ExperienceCubit> experience, PremiumFeature feature,
                            QString source, std::function<void()> action);

}  // namespace qv
