// The holder of the discovered-keywords sheet for one market context: loads one page at a time
// (30 a page, in the backend's order) through `pollInsight`, so a list still being computed is
// asked again after the server's retry-after, and tracks one keyword at a time. When a page above
// the first comes from a list computed at another moment than the page shown, the list changed
// underneath and page 1 of the new list is shown instead. One load or one tracking request runs
// at a time; everything else is ignored meanwhile. The locator's factory makes one per opening of
// the sheet, always over the REST services (demo mode too); the opener closes it after the sheet
// went, and answers that arrive after that are dropped.
#pragma once

#include "core/clock.h"
#include "core/cubit.h"
#include "core/task.h"
#include "services/research/discovered_keyword_service.h"
#include "services/research/portfolio_research_service.h"
#include "state/keywords/discovered_keywords_state.h"

#include <QString>

#include <memory>
#include <optional>

namespace qv {

class DiscoveredKeywordsCubit final : public Cubit<DiscoveredKeywordsState> {
  Q_OBJECT

 public:
  static constexpr int kPageSize = 30;  // as the backend serves them

  DiscoveredKeywordsCubit(std::shared_ptr<DiscoveredKeywordService> discovered,
                          std::shared_ptr<PortfolioResearchService> research, QString contextUuid, QString ownerKey,
                          const Clock& clock = systemClock(), Scheduler& scheduler = systemScheduler(),
                          QObject* parent = nullptr);

  const QString& contextUuid() const { return m_contextUuid; }
  // The page number the next `load()` without an argument reads.
  int currentPage() const { return m_page; }

  // Loads `page`, or the current page number again.
  Task<void> load(std::optional<int> page = std::nullopt);
  // Tracks a keyword of the current page that is not tracked yet. The keyword goes by its text. A
  // duplicate counts as tracked; a rejection is an error and leaves it trackable.
  Task<void> track(DiscoveredKeywordBo keyword);

 private:
  Task<Result<DiscoveredKeywordPageBo>> poll(int page);

  std::shared_ptr<DiscoveredKeywordService> m_discovered;
  std::shared_ptr<PortfolioResearchService> m_research;
  QString m_contextUuid;
  QString m_ownerKey;
  const Clock& m_clock;
  Scheduler& m_scheduler;
  int m_page = 1;
};

}  // namespace qv
