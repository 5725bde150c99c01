// One tracked keyword as the server keeps it, for holder tests over the fake backend: a note
// change names the version it was typed over and one older than the server's is refused with a
// conflict; every accepted change moves the version on by a second. And the REST research
// service those tests drive it through.
#pragma once

#include "core/utc_time.h"
#include "services/http/http_test_support.h"
#include "services/observability/recording_sinks.h"
#include "services/research/django_portfolio_research_service.h"
#include "support/fake_backend.h"
#include "support/memory_local_cache_service.h"

#include "keywords_builders.h"
#include "services/research/research_wire_json.h"

#include <chrono>
#include <memory>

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

}  // namespace qv::test
