// The keyword search over the research REST client. A failure carries the keyword-search context
// with only whether a query and a context were given and the page number.
#pragma once

#include "services/research/keyword_search_service.h"
#include "services/research/portfolio_research_api_service.h"

#include <memory>

namespace qv {

class DjangoKeywordSearchService final : public KeywordSearchService {
 public:
  explicit DjangoKeywordSearchService(std::shared_ptr<PortfolioResearchApiService> api);

  Task<Result<KeywordSearchPageBo>> search(QString contextUuid, QString ordering, int page, QString query) override;

 private:
  std::shared_ptr<PortfolioResearchApiService> m_api;
};

}  // namespace qv
