// Scripted services of keyword discovery and of the discovered keywords: answers set per call,
// calls recorded in order, and a gate that holds the calls until the test lets them go.
#pragma once

#include "services/insights/market_insights_service.h"
#include "services/research/discovered_keyword_service.h"

#include "support/call_gate.h"
#include "support/failing_market_insights_service.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace qv::test {

// One suggestions or extract-keywords request, as the service was asked.
struct SuggestionCall {
  QString kind;  // "suggestions" or "extract"
  QString contextUuid;  // suggestions only
  int pageSize = 0;
  QString sourceUuid;
  QString trackedKeywordUuid;  // extract only
  std::optional<double> maxDifficulty;
  std::optional<int> minPopularity;
  QString ordering;
  int page = 0;
};

inline KeywordSuggestionBo suggestionBo(const QString& uuid, bool tracked = false, QList<QString> sources = {}) {
  return {.keywordUuid = uuid,
          .keyword = QStringLiteral("word ") + uuid,
          .popularity = 40,
          .difficulty = 12.34,
          .frequency = 3,
          .sources = std::move(sources),
          .alreadyTracked = tracked};
}

// A page of `size` suggestions "s<page>-<i>" of which those in `tracked` (indices) are tracked.
inline SuggestionPageBo suggestionPage(int page, int size, int count, QList<int> tracked = {}) {
  SuggestionPageBo result{.page = {.count = count, .page = page, .pageSize = 50}};
  for (int i = 0; i < size; ++i)
    result.page.items << suggestionBo(QStringLiteral("s%1-%2").arg(page).arg(i), tracked.contains(i));
  return result;
}

// Only the two keyword-idea reads are scripted; every other insight fails.
class ScriptedSuggestionService final : public FailingMarketInsightsService {
 public:
  static std::shared_ptr<ScriptedSuggestionService> create() { return std::make_shared<ScriptedSuggestionService>(); }

  // Without an answer a read fails with the generic error.
  std::function<Result<SuggestionPageBo>(const SuggestionCall&)> answer;
  QList<SuggestionCall> calls;
  CallGate gate;

  Task<Result<SuggestionPageBo>> suggestions(QString contextUuid, int pageSize, QString sourceAppUuid,
                                             std::optional<double> maxDifficulty, std::optional<int> minPopularity,
                                             QString ordering, int page) override {
    const SuggestionCall call{QStringLiteral("suggestions"), contextUuid, pageSize, sourceAppUuid, QString(),
                              maxDifficulty, minPopularity, ordering, page};
    auto task = answered(call);
    co_return co_await std::move(task);
  }
  Task<Result<SuggestionPageBo>> extractKeywords(int pageSize, QString sourceAppUuid, QString trackedKeywordUuid,
                                                 std::optional<double> maxDifficulty, std::optional<int> minPopularity,
                                                 QString ordering, int page) override {
    const SuggestionCall call{QStringLiteral("extract"), QString(), pageSize, sourceAppUuid, trackedKeywordUuid,
                              maxDifficulty, minPopularity, ordering, page};
    auto task = answered(call);
    co_return co_await std::move(task);
  }

 private:
  Task<Result<SuggestionPageBo>> answered(SuggestionCall call) {
    calls << call;
    co_await gate.pass();
    if (answer) co_return answer(call);
    co_return Failure{AppError::genericFailure()};
  }
};

inline DiscoveredKeywordBo discoveredBo(const QString& uuid, int position = 1, bool tracked = false) {
  return {.keywordUuid = uuid,
          .keyword = QStringLiteral("kw ") + uuid,
          .position = position,
          .popularity = 35,
          .difficulty = 41.5,
          .alreadyTracked = tracked};
}

// A page of `size` keywords "d<page>-<i>" computed at `dataAsOf` seconds.
inline DiscoveredKeywordPageBo discoveredPage(int page, int size, int count, int dataAsOf = 1'700'000'000) {
  DiscoveredKeywordPageBo result{.count = count, .page = page, .dataAsOf = Instant(std::chrono::seconds(dataAsOf))};
  for (int i = 0; i < size; ++i) result.items << discoveredBo(QStringLiteral("d%1-%2").arg(page).arg(i), i + 1);
  return result;
}

// Page reads recorded as (context, page), each waiting at `gate`; answers are taken in turn from
// `answers` (the last one repeats), else from `answer`, else the read fails.
class ScriptedDiscoveredKeywordService final : public DiscoveredKeywordService {
 public:
  static std::shared_ptr<ScriptedDiscoveredKeywordService> create() {
    return std::make_shared<ScriptedDiscoveredKeywordService>();
  }

  std::deque<Result<DiscoveredKeywordPageBo>> answers;
  std::function<Result<DiscoveredKeywordPageBo>(int page)> answer;
  QList<std::pair<QString, int>> calls;
  CallGate gate;

  Task<Result<DiscoveredKeywordPageBo>> load(QString contextUuid, int page) override {
    calls << std::pair(contextUuid, page);
    co_await gate.pass();
    if (!answers.empty()) {
      Result<DiscoveredKeywordPageBo> next = answers.front();
      if (answers.size() > 1) answers.pop_front();
      co_return next;
    }
    if (answer) co_return answer(page);
    co_return Failure{AppError::genericFailure()};
  }
};

}  // namespace qv::test
