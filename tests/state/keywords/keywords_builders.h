// Small values for the keyword-table tests: rows, pages, dashboards, apps and markets, and a
// readable print of the state for failure messages.
#pragma once

#include "state/keywords/keywords_state.h"
#include "entities/portfolio/portfolio_item_bo.h"

#include <QString>

#include <chrono>
#include <ostream>

namespace qv {

// The switch has no default, so a compiler that warns about unhandled enumerators can point here
// when a status is added.
inline const char* statusName(KeywordsLoadStatus status) {
  switch (status) {
    case KeywordsLoadStatus::initial: return "initial";
    case KeywordsLoadStatus::loading: return "loading";
    case KeywordsLoadStatus::loadingWithData: return "loadingWithData";
    case KeywordsLoadStatus::loaded: return "loaded";
    case KeywordsLoadStatus::empty: return "empty";
    case KeywordsLoadStatus::error: return "error";
    case KeywordsLoadStatus::offline: return "offline";
  }
  // Reached only by a value outside the enumerators handled above.
  return "?";
}

// The fields these tests change, enough to tell two states apart in a failure message.
inline void PrintTo(const KeywordsState& s, std::ostream* os) {
  *os << "{" << statusName(s.status) << " ctx=" << s.contextUuid.value_or("-").toStdString()
      << " page#" << s.pageNumber << " size=" << s.pageSize << " ordering=" << valueName(s.ordering).toStdString()
      << " rows=" << (s.page ? s.page->items.size() : -1) << " stale=" << s.stale
      << " dash=" << (s.dashboard ? s.dashboard->keywordCount : -1) << " dashStale=" << s.dashboardStale
      << " dashCached=" << s.dashboardFromCache << " error=" << (s.error ? s.error->message().toStdString() : "-")
      << " dashError=" << (s.dashboardError ? s.dashboardError->message().toStdString() : "-")
      << " search=" << s.search.toStdString() << " filters=" << s.filters.size()
      << " include=" << s.includeTagIds.join(',').toStdString() << " exclude=" << s.excludeTagIds.join(',').toStdString()
      << " fav=" << s.favoriteOnly << " selected=" << s.selectedIds.size() << " columns=" << s.visibleColumns.size()
      << " widths=" << s.columnWidths.size() << "}";
}

namespace test {

// 2024-05-10T12:00:00Z
inline const Instant kKeywordsNoon{std::chrono::seconds(1'715'342'400)};

// Derives the other texts from the uuid: "k1" gives the keyword uuid "kw-k1" and the text "word
// k1". The market is "c1" whichever one a test loads, so rows are told apart by uuid. The uuid is
// used three times and therefore not moved.
inline TrackedKeywordBo keywordRow(QString uuid, std::optional<Instant> rankRegisteredAt = std::nullopt) {
  return {.uuid = uuid, .marketContextUuid = "c1", .keywordUuid = "kw-" + uuid, .keyword = "word " + uuid,
          .rankRegisteredAt = rankRegisteredAt};
}

// A negative count means as many as the rows given. Passing one larger than the rows, such as 120
// with a single row, makes a list of several pages without building them all.
inline PageBo<TrackedKeywordBo> keywordPage(QList<TrackedKeywordBo> rows, int count = -1, int page = 1,
                                            int pageSize = 50) {
  // Braced initializers are evaluated in order, so the size is read before the rows are moved into
  // the last member.
  return {.count = count < 0 ? static_cast<int>(rows.size()) : count, .page = page, .pageSize = pageSize,
          .items = std::move(rows)};
}

// `periodDays`: the days of the period it was asked for, as the service gives them.
inline KeywordDashboardBo dashboardOf(std::int64_t keywordCount, Instant generatedAt = kKeywordsNoon,
                                      std::optional<int> periodDays = std::nullopt) {
  // The keyword count doubles as a label: tests give each dashboard a different one and recognise
  // by it which answer is on screen.
  return {.keywordCount = keywordCount, .generatedAt = generatedAt, .periodDays = periodDays};
}
// The period the holder tests select: the 30 days up to kKeywordsNoon.
inline constexpr int kKeywordsPeriodDays = 30;

// The owner is "app-1" whatever item the test selects, and two contexts built from the same uuid
// and storefront compare equal in the destination checks.
inline MarketContextBo marketContext(QString uuid, QString storefront = "us") {
  return {.uuid = std::move(uuid), .ownerUuid = "app-1", .storefront = std::move(storefront), .platform = "ios",
          .enabled = true};
}

// The store app id is what lets the holder ask for a dashboard. Passing an empty one gives a
// tracked app that has none.
inline PortfolioItemBo publishedApp(QString uuid = "app-1", QString storeAppId = "123") {
  return {.uuid = std::move(uuid), .type = PortfolioItemType::tracked, .name = "Foto", .platform = "ios",
          .storeAppId = std::move(storeAppId)};
}

// Sets no store app id, so loading a market for it makes no analytics call. Tests that only look
// at the keyword page use it for that reason.
inline PortfolioItemBo temporaryApp(QString uuid = "idea-1") {
  return {.uuid = std::move(uuid), .type = PortfolioItemType::temporary, .name = "Idea", .platform = "ios"};
}

// The value is an int, which is why the stored document shows it as 10 and not 10.0.
inline KeywordFilterBo rankAtMost(int rank) {
  return {.field = "rank", .operator_ = KeywordFilterOperatorBo::lte, .value = rank};
}

}  // namespace test
}  // namespace qv
