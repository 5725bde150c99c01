// The discovered keywords over the research REST client. A failure carries the discovered-keywords
// context with only whether a context was given and the page number.
#pragma once

#include "services/research/discovered_keyword_service.h"
#include "services/research/portfolio_research_api_service.h"

#include <memory>

namespace qv {

class DjangoDiscoveredKeywordService final : public DiscoveredKeywordService {
 public:
  explicit DjangoDiscoveredKeywordService(std::shared_ptr<PortfolioResearchApiService> api);

  Task<Result<DiscoveredKeywordPageBo>> load(QString contextUuid, int page) override;

 private:
  std::shared_ptr<PortfolioResearchApiService> m_api;
};

}  // namespace qv
