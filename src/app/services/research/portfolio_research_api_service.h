// REST client of the research endpoints on the main HTTP client: market contexts, tracked
// keywords, keyword tags, copy and migration, keyword search and discovered keywords. It never
// catches: HTTP failures, answers without a body and unreadable answers reach the caller's guard
// unchanged. Writes take the caller's CallContext, so one user action keeps one idempotency key.
#pragma once

#include "core/call_context.h"
#include "core/task.h"
#include "entities/research/discovered_keyword_dtos.h"
#include "entities/research/keyword_batch_dtos.h"
#include "entities/research/keyword_migration_dtos.h"
#include "entities/research/keyword_search_dtos.h"
#include "entities/research/market_context_dtos.h"
#include "entities/research/tracked_keyword_dtos.h"
#include "entities/research/tracked_keyword_query_dto.h"
#include "entities/research/user_tag_dtos.h"
#include "services/http/http_client.h"
#include "services/observability/console_parse_error_logger.h"

#include <QList>
#include <QString>

#include <memory>

namespace qv {

class PortfolioResearchApiService {
 public:
  PortfolioResearchApiService(std::shared_ptr<HttpClient> client,
                              std::shared_ptr<const ConsoleParseErrorLogger> parseErrors);

  // Paths below are under /api/v1/desktop/portfolio/; every uuid goes in as one encoded segment,
  // and one that cannot be a segment ("", ".", "..") fails the call before anything is sent.

  // GET keywords/ with the query's values in order; absent ones are left out.
  Task<TrackedKeywordPageDto> keywords(TrackedKeywordQueryDto query);
  // GET keywords/discovered/?market_context_uuid&page
  Task<DiscoveredKeywordPageDto> discoveredKeywords(QString marketContextUuid, int page);
  // GET keywords/search/?market_context_uuid&query&page&ordering
  Task<KeywordSearchPageDto> searchKeywords(QString marketContextUuid, QString query, int page, QString ordering);
  // POST keywords/
  Task<BatchKeywordResultDto> addKeywords(KeywordBatchWriteDto body, CallContext context = {});
  // PATCH keywords/{uuid}/
  Task<TrackedKeywordDto> updateKeyword(QString uuid, TrackedKeywordUpdateDto body, CallContext context = {});
  // POST keywords/bulk-delete/
  Task<BatchKeywordResultDto> deleteKeywords(KeywordSelectionDto body, CallContext context = {});
  // POST keywords/delete-impact/
  Task<KeywordDeleteImpactDto> keywordDeleteImpact(KeywordSelectionDto body, CallContext context = {});
  // PATCH keywords/notes/bulk-clear/
  Task<AffectedDto> clearKeywordNotes(IdentifierBatchDto body, CallContext context = {});
  // POST keywords/copy/
  Task<KeywordCopyResultDto> copyKeywords(KeywordCopyWriteDto body, CallContext context = {});
  // POST keywords/migration/preview/
  Task<KeywordMigrationPreviewDto> previewKeywordMigration(KeywordMigrationPreviewRequestDto body,
                                                           CallContext context = {});
  // POST keywords/migration/
  Task<KeywordMigrationResultDto> migrateKeywords(KeywordMigrationRequestDto body, CallContext context = {});
  // GET contexts/?owner_type&owner_uuid, a JSON array
  Task<QList<MarketContextDto>> contexts(QString ownerType, QString ownerUuid);
  // POST contexts/
  Task<MarketContextDto> createContext(MarketContextWriteDto body, CallContext context = {});
  // POST contexts/{uuid}/select/ without a body
  Task<MarketContextDto> selectContext(QString uuid, CallContext context = {});
  // GET tags/, a JSON array
  Task<QList<UserTagDto>> tags();
  // POST tags/
  Task<UserTagDto> createTag(TagWriteDto body, CallContext context = {});
  // PUT tags/{uuid}/
  Task<UserTagDto> updateTag(QString uuid, TagWriteDto body, CallContext context = {});
  // DELETE tags/{uuid}/
  Task<TagDeleteResultDto> deleteTag(QString uuid, CallContext context = {});
  // PUT tags/relations/
  Task<BatchKeywordResultDto> updateTagRelations(TagRelationWriteDto body, CallContext context = {});

 private:
  std::shared_ptr<HttpClient> m_client;
  // Held like every REST client's; this one hands a decoding error on without logging it.
  std::shared_ptr<const ConsoleParseErrorLogger> m_parseErrors;
};

}  // namespace qv
