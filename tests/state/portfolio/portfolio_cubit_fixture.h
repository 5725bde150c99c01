// The portfolio state holder as its tests build it: over the scripted services, the fake
// preference store and a virtual clock, recording every state it emits.
#pragma once

#include "state/portfolio/portfolio_cubit.h"

#include "services/portfolio/preferences_app_search_history_service.h"
#include "services/settings/shared_preferences_desktop_preferences_service.h"

#include "portfolio_state_fakes.h"
#include "support/async_wait.h"
#include "support/fake_preference_store.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qv::test {

inline const QString kOwner = QStringLiteral("ana@example.com");
inline const std::string kLastItemKey = "workspace.ana@example.com.portfolio-item";

// Reaches the edit conventions and the state directly, as the edit and search operations do.
class TestablePortfolioCubit final : public PortfolioCubit {
 public:
  using PortfolioCubit::PortfolioCubit;
  using PortfolioCubit::emitChanges;
  using PortfolioCubit::optimisticEdit;
  using PortfolioCubit::waitingEdit;
};

inline QStringList itemUuids(const PortfolioOverviewBo& overview) {
  QStringList uuids;
  for (const auto& item : overview.items) uuids << item.uuid;
  return uuids;
}

class PortfolioCubitTest : public ::testing::Test {
 protected:
  ~PortfolioCubitTest() override {
    if (cubit) cubit->close();
    cubit.reset();
  }

  // The holder over the fakes, recording every state it emits.
  TestablePortfolioCubit& make(bool withConnectivity = false, const QString& owner = kOwner) {
    if (withConnectivity) connectivity = std::make_shared<FakeConnectivityService>();
    cubit = std::make_unique<TestablePortfolioCubit>(
        service, std::make_shared<SharedPreferencesDesktopPreferencesService>(store), connectivity, owner,
        std::make_shared<PreferencesAppSearchHistoryService>(store), clock, clock);
    QObject::connect(cubit.get(), &CubitBase::changed, cubit.get(), [this] { states.push_back(cubit->state()); });
    return *cubit;
  }

  // The holder after a first load that showed `overview`.
  TestablePortfolioCubit& loaded(const PortfolioOverviewBo& overview, bool withConnectivity = false) {
    service->refreshAnswer = Success{overview};
    make(withConnectivity);
    await(cubit->load());
    EXPECT_EQ(cubit->state().loadStatus, PortfolioLoadStatus::loaded);
    states.clear();
    return *cubit;
  }

  const PortfolioState& now() const { return cubit->state(); }
  std::optional<QString> storedLastItem() const { return store->getString(QString::fromStdString(kLastItemKey)); }

  VirtualClock clock;
  std::shared_ptr<ScriptedPortfolioService> service = std::make_shared<ScriptedPortfolioService>();
  std::shared_ptr<FakePreferenceStore> store = FakePreferenceStore::create();
  std::shared_ptr<FakeConnectivityService> connectivity;
  std::unique_ptr<TestablePortfolioCubit> cubit;
  std::vector<PortfolioState> states;
};

}  // namespace qv::test
