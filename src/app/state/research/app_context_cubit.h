// The state holder of the selected portfolio item's markets: loads its market contexts, activates
// the one the user chose last for that item, keeps the analysis period, and adds markets. One per
// workspace mode; the last request always wins.
#pragma once

#include "core/clock.h"
#include "core/cubit.h"
#include "core/generation.h"
#include "core/task.h"
#include "entities/portfolio/portfolio_item_bo.h"
#include "services/catalog/product_catalog_service.h"
#include "services/research/portfolio_research_service.h"
#include "services/settings/desktop_preferences_service.h"
#include "state/research/app_context_state.h"

#include <QString>

#include <memory>
#include <optional>

namespace qv {

class AppContextCubit final : public Cubit<AppContextState> {
  Q_OBJECT

 public:
  // `ownerUserId` is the owner scope of the workspace mode; it is kept trimmed and lower-cased.
  AppContextCubit(std::shared_ptr<PortfolioResearchService> research, std::shared_ptr<ProductCatalogService> catalog,
                  std::shared_ptr<DesktopPreferencesService> preferences, const QString& ownerUserId,
                  const Clock& clock = systemClock(), QObject* parent = nullptr);

  const QString& ownerScope() const { return m_owner; }

  // Loads the item's contexts (and, the first time, the storefronts) and activates one: the
  // item's remembered context when it is still enabled, else the enabled one selected most
  // recently. The period is kept; the first load sets the 30-day period. A "not found" for the
  // contexts marks the item gone (itemGone).
  Task<void> loadFor(PortfolioItemBo item);
  // The item the workspace selected: loads its contexts unless they are the ones loaded or
  // loading now. Choosing the item again after its load or activation failed loads it again.
  Task<void> select(PortfolioItemBo item);
  // After a failure, the operation that failed again: the activation of the context the user or
  // the load chose (the whole load when that context was not found), or the whole load of the
  // item. Nothing unless the state shows a failure.
  Task<void> retry();
  // Activates another loaded, enabled context; nothing for the active, an unknown or a disabled one.
  Task<void> selectContext(QString uuid);
  // The preset with its period ending now.
  void selectPreset(AppDatePreset preset);
  // Opens the add-market picker; nothing without storefronts or while an add runs.
  void beginAddingContext();
  // Creates a market in the storefront for the item and activates it; nothing without an item
  // or while another add runs.
  Task<void> addContext(QString storefront);

 private:
  // Marks the context selected on the server, then shows it active with `contexts` and remembers
  // it for the item; all only while `ticket` is current.
  Task<void> activate(Generation::Ticket ticket, QList<MarketContextBo> contexts, MarketContextBo chosen);
  // The context to activate among the enabled ones, in display order.
  MarketContextBo chooseContext(const QList<MarketContextBo>& enabled, const QString& itemUuid) const;
  void rememberContext(const QString& itemUuid, const QString& contextUuid);
  // After an add: records the selection on the server in the background and shows the server's
  // version of the context while nothing newer started.
  static Task<void> recordSelection(QPointer<AppContextCubit> self, std::shared_ptr<PortfolioResearchService> research,
                                    Generation::Ticket ticket, QString contextUuid);

  std::shared_ptr<PortfolioResearchService> m_research;
  std::shared_ptr<ProductCatalogService> m_catalog;
  std::shared_ptr<DesktopPreferencesService> m_preferences;
  QString m_owner;
  const Clock& m_clock;
  Generation m_generation;
  std::optional<PortfolioItemBo> m_item;
  // The context whose activation failed last; none once another operation starts.
  std::optional<MarketContextBo> m_failedActivation;
};

}  // namespace qv
