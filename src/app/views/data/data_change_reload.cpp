// The reload both openers of the data dialog run after a successful import or restore.
#include "views/data/data_change_reload.h"

#include "core/task.h"
#include "state/insights/market_insights_cubit.h"
#include "state/keywords/keywords_cubit.h"
#include "state/portfolio/portfolio_cubit.h"
#include "state/research/app_context_cubit.h"
#include "state/settings/settings_cubit.h"
#include "views/navigation/view_scope.h"

#include <QPointer>

namespace qv {

namespace {

struct DataReloadHolders {
  QPointer<PortfolioCubit> portfolio;
  QPointer<AppContextCubit> markets;
  QPointer<KeywordsCubit> keywords;
  QPointer<MarketInsightsCubit> insights;
  QPointer<SettingsCubit> settings;
};

bool open(const CubitBase* holder) { return holder && !holder->isClosed(); }

Task<void> reloadChangedData(DataReloadHolders holders) {
  if (open(holders.portfolio)) {
    Task<void> refreshing = holders.portfolio->refresh();
    co_await std::move(refreshing);
  }
  // The app selected now: the restore may have removed the one selected before.
  const std::optional<PortfolioItemBo> item =
      open(holders.portfolio) ? holders.portfolio->state().selectedItem() : std::nullopt;
  if (item && open(holders.markets) && holders.markets->state().ownerItemUuid == item->uuid) {
    // Loading the markets again shows the active one anew, and the workspace loads every tab's
    // holder for it, as after any change of market.
    Task<void> loading = holders.markets->loadFor(*item);
    co_await std::move(loading);
  } else {
    if (open(holders.keywords)) detach(holders.keywords->refresh());
    if (open(holders.insights)) detach(holders.insights->refresh());
  }
  if (open(holders.settings)) {
    Task<void> loading = holders.settings->load();
    co_await std::move(loading);
  }
}

}  // namespace

std::function<void()> dataChangeReload(QWidget* context) {
  const DataReloadHolders holders{.portfolio = context ? lookup<PortfolioCubit>(context) : nullptr,
                                  .markets = context ? lookup<AppContextCubit>(context) : nullptr,
                                  .keywords = context ? lookup<KeywordsCubit>(context) : nullptr,
                                  .insights = context ? lookup<MarketInsightsCubit>(context) : nullptr,
                                  .settings = context ? lookup<SettingsCubit>(context) : nullptr};
  return [holders] { detach(reloadChangedData(holders)); };
}

}  // namespace qv
