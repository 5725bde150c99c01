// One tracked keyword as the server keeps it, for holder tests over the fake backend: a note
// change names the version it was typed over and one older than the server's is refused with a
// conflict; every accepted change moves the version on by a second. The REST research service
// those tests drive it through, and the fixture they share.
#pragma once

#include "core/utc_time.h"
#include "services/http/http_test_support.h"
#include "services/observability/recording_sinks.h"
#include "services/research/django_portfolio_research_service.h"
#include "services/settings/shared_preferences_desktop_preferences_service.h"
#include "services/storage/draft_store.h"
#include "state/keywords/keywords_cubit.h"
#include "state/keywords/keywords_transitions.h"
#include "support/async_wait.h"
#include "support/fake_backend.h"
#include "support/fake_preference_store.h"
#include "support/memory_local_cache_service.h"

#include "keywords_builders.h"
#include "services/research/research_wire_json.h"
#include "state/research/analytics_state_fakes.h"

#include <QPointer>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>

namespace qv::test {

// The REST research service over `backend` through `network`, caching in memory.
inline std::shared_ptr<DjangoPortfolioResearchService> restKeywordResearch(std::shared_ptr<ObservedNetwork> network,
                                                                           const FakeBackend& backend,
                                                                           VirtualClock& clock) {
  auto client = std::make_shared<HttpClient>(std::move(network), HttpClientOptions::backend(backend.baseUrl()), clock);
  return std::make_shared<DjangoPortfolioResearchService>(
      std::make_shared<PortfolioResearchApiService>(
          client, std::make_shared<ConsoleParseErrorLogger>(std::make_shared<RecordingConsoleLogService>())),
      std::make_shared<MemoryLocalCacheService>(clock), clock);
}

struct KeywordRowServer {
  QString note = QStringLiteral("vieja");
  bool favorite = false;
  Instant version = kKeywordsNoon;

  Json row() const {
    Json json = trackedKeywordJson("k1");
    json["note"] = note.toStdString();
    json["is_favorite"] = favorite;
    json["updated_at"] = UtcDateTimeJsonConverter::toJson(version);
    return json;
  }
  FakeAnswer change(const FakeRequest& request) {
    const Json body = request.json();
    if (body.contains("expected_updated_at")) {
      if (UtcDateTimeJsonConverter::fromJson(body["expected_updated_at"]) != version) {
        return FakeAnswer::json({{"error", {{"code", "conflict"}, {"message", "La nota cambió."}, {"retryable", false},
                                            {"details", Json::array()}}}},
                                409);
      }
      note = QString::fromStdString(body["note"].get<std::string>());
    }
    if (body.contains("is_favorite")) favorite = body["is_favorite"].get<bool>();
    version += std::chrono::seconds(1);
    return FakeAnswer::json(row());
  }
  // Another writer (the assistant, another machine) changes the note over the current version.
  void writtenElsewhere(const QString& text) {
    note = text;
    version += std::chrono::seconds(1);
  }
};

// Whose keyword it is.
inline const QString kKeywordRowOwner = QStringLiteral("ana@example.com");

// A keyword holder over the REST research service and the fake backend, showing the one row
// `server` keeps; the derived fixture routes the backend to it.
class KeywordRowHolderTest : public ::testing::Test {
 protected:
  // Every call still out (one held past the limit, say) ends while the research service it runs in
  // exists: one left running would resume into the next test.
  void TearDown() override {
    if (holder) holder->close();
    endCallsInFlight(backend, *network);
    closeHolder();
  }

  // A new holder showing the server's keyword as it is now, keeping its texts in `drafts` if given.
  void openHolder(const std::shared_ptr<DraftStore>& drafts = nullptr) {
    closeHolder();
    holder = new KeywordsCubit(research, analytics, preferences, kKeywordRowOwner, clock, clock);
    if (drafts) holder->setDraftStore(drafts);
    await(holder->loadFor(marketContext("c1"), kKeywordsNoon - std::chrono::hours(24 * 29), temporaryApp(),
                          kKeywordsNoon, QList<MarketContextBo>{}));
  }
  void closeHolder() {
    if (holder) holder->close();
    delete holder.data();
  }
  TrackedKeywordBo shown() const {
    const std::optional<TrackedKeywordBo> row = shownRow(holder->state(), QStringLiteral("k1"));
    EXPECT_TRUE(row);
    return row.value_or(TrackedKeywordBo{});
  }

  VirtualClock clock;
  KeywordRowServer server;
  FakeBackend backend{clock};
  std::shared_ptr<ObservedNetwork> network = std::make_shared<ObservedNetwork>();
  std::shared_ptr<DjangoPortfolioResearchService> research = restKeywordResearch(network, backend, clock);
  std::shared_ptr<ScriptedAnalyticsService> analytics = std::make_shared<ScriptedAnalyticsService>(clock);
  std::shared_ptr<SharedPreferencesDesktopPreferencesService> preferences =
      std::make_shared<SharedPreferencesDesktopPreferencesService>(FakePreferenceStore::create());
  QPointer<KeywordsCubit> holder;
};

}  // namespace qv::test
