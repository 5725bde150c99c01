// One guarded call per search; a page that does not read whole is a failure, never a partial page.
#include "services/research/django_keyword_search_service.h"

#include "core/guarded.h"
#include "entities/research/keyword_search_mapper.h"

namespace qv {

namespace {

// Built outside the coroutine: GCC 12 miscompiles braced lists there.
DiagnosticContext keywordSearchContext(const QString& contextUuid, int page, const QString& query) {
  using Name = DiagnosticVariableName;
  return {.area = DiagnosticArea::keywordSearch,
          .action = DiagnosticAction::search,
          .variables = {DiagnosticVariable(Name::queryPresent, !query.isEmpty()),
                        DiagnosticVariable(Name::contextPresent, !contextUuid.isEmpty()),
                        DiagnosticVariable(Name::page, page)}};
}

}  // namespace

DjangoKeywordSearchService::DjangoKeywordSearchService(std::shared_ptr<PortfolioResearchApiService> api)
    : m_api(std::move(api)) {}

Task<Result<KeywordSearchPageBo>> DjangoKeywordSearchService::search(QString contextUuid, QString ordering, int page,
                                                                    QString query) {
  // The body holds its own reference to the client: the call does not depend on this object.
  return guarded(keywordSearchContext(contextUuid, page, query),
                 [api = m_api, contextUuid, ordering, page, query]() -> Task<KeywordSearchPageBo> {
                   const KeywordSearchPageDto dto = co_await api->searchKeywords(contextUuid, query, page, ordering);
                   co_return KeywordSearchPageMapper::toBo(dto);
                 });
}

}  // namespace qv
