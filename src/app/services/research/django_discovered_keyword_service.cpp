// One guarded call per page; a page that does not read whole is a failure, never a partial page.
#include "services/research/django_discovered_keyword_service.h"

#include "core/guarded.h"
#include "entities/research/discovered_keyword_mapper.h"

namespace qv {

namespace {

// Built outside the coroutine: GCC 12 miscompiles braced lists there.
DiagnosticContext discoveredKeywordsContext(const QString& contextUuid, int page) {
  using Name = DiagnosticVariableName;
  return {.area = DiagnosticArea::discoveredKeywords,
          .action = DiagnosticAction::load,
          .variables = {DiagnosticVariable(Name::contextPresent, !contextUuid.isEmpty()),
                        DiagnosticVariable(Name::page, page)}};
}

}  // namespace

DjangoDiscoveredKeywordService::DjangoDiscoveredKeywordService(std::shared_ptr<PortfolioResearchApiService> api)
    : m_api(std::move(api)) {}

Task<Result<DiscoveredKeywordPageBo>> DjangoDiscoveredKeywordService::load(QString contextUuid, int page) {
  // The body holds its own reference to the client: the call does not depend on this object.
  return guarded(discoveredKeywordsContext(contextUuid, page),
                 [api = m_api, contextUuid, page]() -> Task<DiscoveredKeywordPageBo> {
                   const DiscoveredKeywordPageDto dto = co_await api->discoveredKeywords(contextUuid, page);
                   co_return DiscoveredKeywordPageMapper::toBo(dto);
                 });
}

}  // namespace qv
