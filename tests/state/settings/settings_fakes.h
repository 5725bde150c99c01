// Scripted stand-ins for the settings and store-catalogue services: answers set per operation
// (taken when the call starts), calls recorded, and gates that hold calls until released.
#pragma once

#include "services/catalog/product_catalog_service.h"
#include "services/settings/settings_service.h"

#include "support/call_gate.h"

#include <QMap>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>

namespace qv::test {

// Each coroutine here records its call, copies its scripted answer and only then waits at a gate,
// so a test can look at the records while the caller is still waiting.
class ScriptedSettingsService final : public SettingsService {
 public:
  static std::shared_ptr<ScriptedSettingsService> create() { return std::make_shared<ScriptedSettingsService>(); }

  Task<Result<UserPreferencesBo>> load(QString owner) override {
    calls << QStringLiteral("load ") + owner;
    // The copy is made before the gate, so changing loadAnswer while this call is held affects
    // later calls only.
    const Result<UserPreferencesBo> answer = loadAnswer;
    co_await gate.pass();
    co_return answer;
  }
  // Without a scripted answer the backend confirms the set as sent.
  Task<Result<UserPreferencesBo>> save(QString owner, UserPreferencesBo preferences) override {
    calls << QStringLiteral("save ") + owner;
    saved << preferences;
    // The sent set is recorded whatever the answer is, so a save scripted to fail still shows up
    // in saved.
    const Result<UserPreferencesBo> answer = saveAnswer ? *saveAnswer : Result<UserPreferencesBo>(Success{preferences});
    co_await gate.pass();
    co_return answer;
  }
  Task<Result<UserPreferencesBo>> reset(QString owner) override {
    calls << QStringLiteral("reset ") + owner;
    const Result<UserPreferencesBo> answer = resetAnswer;
    co_await gate.pass();
    co_return answer;
  }
  UserPreferencesBo local(const QString& owner) const override {
    // An owner missing from localSets gets the defaults. save and reset don't touch localSets, so
    // a test that wants a local set must put it there itself.
    return localSets.value(owner, UserPreferencesBo::defaults());
  }
  Task<Result<void>> applyTelemetryConsent(QString owner) override {
    calls << QStringLiteral("consent ") + owner;
    const Result<void> answer = consentAnswer;
    // A gate of its own lets a test hold the consent write while load, save and reset pass, or the
    // other way round.
    co_await consentGate.pass();
    co_return answer;
  }

  QStringList calls;
  QList<UserPreferencesBo> saved;
  QMap<QString, UserPreferencesBo> localSets;
  Result<UserPreferencesBo> loadAnswer = Success{UserPreferencesBo::defaults()};
  std::optional<Result<UserPreferencesBo>> saveAnswer;
  Result<UserPreferencesBo> resetAnswer = Success{UserPreferencesBo::defaults()};
  Result<void> consentAnswer = Success{};
  CallGate gate;         // load, save and reset
  CallGate consentGate;  // the consent write
};

class ScriptedProductCatalogService final : public ProductCatalogService {
 public:
  static std::shared_ptr<ScriptedProductCatalogService> create() {
    return std::make_shared<ScriptedProductCatalogService>();
  }

  // A page with no scripted answer fails.
  Task<Result<PageBo<CatalogStorefrontBo>>> storefronts(int page) override {
    // Recorded before the lookup, so pages that fail are listed too, and a page asked for twice
    // appears twice.
    requested << page;
    const auto found = pages.find(page);
    const Result<PageBo<CatalogStorefrontBo>> answer =
        found != pages.end() ? found->second : Result<PageBo<CatalogStorefrontBo>>(Failure{AppError::genericFailure()});
    co_await gate.pass();
    co_return answer;
  }

  // A later answer for the same page replaces the earlier one, but a call already waiting at the
  // gate keeps its copy.
  void answer(int page, Result<PageBo<CatalogStorefrontBo>> result) { pages.insert_or_assign(page, std::move(result)); }

  QList<int> requested;
  std::map<int, Result<PageBo<CatalogStorefrontBo>>> pages;
  CallGate gate;
};

}  // namespace qv::test
