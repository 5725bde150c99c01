// The demo write guard around a view's action.
#include "views/experience/guarded_action.h"

#include "state/experience/experience_cubit.h"

namespace qv {

Task<void> runGuardedAction(QPointer<QObject> owner, QPointer<ExperienceCubit> experience, PremiumFeature feature,
                            QString source, std::function<void()> action) {
  if (!experience) co_return;
  auto asking = experience->requestPremiumAction(feature, std::move(source));
  const PremiumActionDecision decision = co_await std::move(asking);
  // The owner is tested after the wait, since the view may be destroyed before the answer arrives.
  // Any answer other than execute drops the action without a call.
  if (decision != PremiumActionDecision::execute || !owner) co_return;
  if (action) action();
}

}  // namespace qv
