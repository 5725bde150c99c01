// Provides the workspace's research holders to content shown outside the workspace's tree.
#include "views/research/research_dialog_scope.h"

#include "state/research/app_context_cubit.h"
#include "state/experience/experience_cubit.h"
#include "state/insights/market_insights_cubit.h"
#include "state/keywords/keyword_discovery_cubit.h"
#include "state/keywords/keywords_cubit.h"
#include "state/portfolio/portfolio_cubit.h"
#include "views/navigation/view_scope.h"

#include <QVBoxLayout>

namespace qv {

namespace {

// Looks the holder up from `context` and provides that same instance on the scope. A holder that
// `context` does not see is skipped without an error, so the scope may carry fewer than six.
template <typename Holder>
void lendResearchHolder(QWidget* scope, QWidget* context) {
  if (auto* holder = lookup<Holder>(context)) provideBorrowed<Holder>(scope, holder);
}

}  // namespace

QWidget* researchDialogScope(QWidget* context, QWidget* child) {
  auto* scope = new QWidget();
  lendResearchHolder<AppContextCubit>(scope, context);
  lendResearchHolder<ExperienceCubit>(scope, context);
  lendResearchHolder<KeywordDiscoveryCubit>(scope, context);
  lendResearchHolder<KeywordsCubit>(scope, context);
  lendResearchHolder<MarketInsightsCubit>(scope, context);
  lendResearchHolder<PortfolioCubit>(scope, context);
  auto* layout = new QVBoxLayout(scope);
  layout->setContentsMargins(0, 0, 0, 0);
  // Adding the child to the layout makes the scope its parent, so deleting the scope deletes the
  // child too. A null child gives a scope with no content.
  if (child) layout->addWidget(child);
  return scope;
}

}  // namespace qv
