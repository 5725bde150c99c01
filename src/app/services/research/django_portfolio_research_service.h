// The research side of the workspace from the backend. Keeps unfiltered keyword pages in the
// local cache for a quick first paint, never older than a write this program made of tracked
// keywords (add, delete, note, favourite, notes cleared, copy, migration, a tag renamed, deleted,
// given or taken away): each such write drops the kept pages of every owner this service kept or
// read pages for, whatever its outcome (a write without an answer may have landed), and a page
// read while such a write ran is not kept, since the server may have read it before the write
// and answered after the drop.
#pragma once

#include "core/clock.h"
#include "services/research/portfolio_research_api_service.h"
#include "services/research/portfolio_research_service.h"
#include "services/storage/local_cache_service.h"

#include <chrono>
#include <memory>

namespace qv {

class DjangoPortfolioResearchService final : public PortfolioResearchService {
 public:
  // How long a cached keyword page counts as fresh.
  static constexpr std::chrono::seconds kKeywordPageLifetime{900};

  // The cached page's resource key in the `trackedKeywords` namespace:
  // "v1:<context>:<ordering wire text>:<page>:<page size>".
  static QString keywordPageKey(const QString& contextUuid, KeywordSortBo ordering, int page, int pageSize);

  DjangoPortfolioResearchService(std::shared_ptr<PortfolioResearchApiService> api,
                                 std::shared_ptr<LocalCacheService> cache, const Clock& clock = systemClock());

  Task<Result<QList<MarketContextBo>>> contexts(QString ownerType, QString ownerUuid) override;
  Task<Result<MarketContextBo>> selectContext(QString contextUuid, CallContext context = {}) override;
  Task<Result<MarketContextBo>> createContext(QString ownerType, QString ownerUuid, QString storefront,
                                              CallContext context = {}) override;
  // A failing cache write fails the call, although the page was received.
  Task<Result<PageBo<TrackedKeywordBo>>> keywords(QString contextUuid, KeywordSortBo ordering, QString ownerKey,
                                                  int page, int pageSize, KeywordListFilter filter = {}) override;
  // A failing cache read fails the call.
  Task<Result<std::optional<CachedKeywordPageBo>>> cachedKeywords(QString contextUuid, KeywordSortBo ordering,
                                                                  QString ownerKey, int page, int pageSize,
                                                                  KeywordListFilter filter = {}) override;
  // Once the backend answered, the call succeeds even when the cache cannot be cleared.
  Task<Result<BatchKeywordResultBo>> addKeywords(QString contextUuid, QList<QString> keywords, QString ownerKey,
                                                 CallContext context = {}) override;
  Task<Result<BatchKeywordResultBo>> deleteKeywords(QList<QString> uuids, QString ownerKey,
                                                    CallContext context = {}) override;
  Task<Result<KeywordDeleteImpactBo>> keywordDeleteImpact(QList<QString> uuids, CallContext context = {}) override;
  Task<Result<TrackedKeywordBo>> updateKeywordNote(QString uuid, std::optional<QString> note, Instant expectedUpdatedAt,
                                                   CallContext context = {}) override;
  Task<Result<TrackedKeywordBo>> updateKeywordFavorite(QString uuid, bool favorite, CallContext context = {}) override;
  Task<Result<int>> clearKeywordNotes(QList<QString> uuids, CallContext context = {}) override;
  Task<Result<KeywordCopyResultBo>> copyKeywords(QList<QString> sourceUuids, QString destinationContextUuid,
                                                 bool copyNotes, bool copyTags, bool createMissingTags,
                                                 CallContext context = {}) override;
  Task<Result<KeywordMigrationPreviewBo>> previewKeywordMigration(QString temporaryAppUuid,
                                                                  QString destinationTrackedAppUuid,
                                                                  CallContext context = {}) override;
  // Once the backend answered, the call succeeds even when the cache cannot be cleared.
  Task<Result<KeywordMigrationResultBo>> migrateKeywords(QString temporaryAppUuid, QString destinationTrackedAppUuid,
                                                         QList<KeywordMigrationMappingBo> mappings, bool copyNotes,
                                                         bool copyTags, QString ownerKey,
                                                         CallContext context = {}) override;
  Task<Result<QList<UserTagBo>>> tags() override;
  Task<Result<UserTagBo>> createTag(QString name, QString color, CallContext context = {}) override;
  Task<Result<UserTagBo>> updateTag(QString tagUuid, QString name, QString color, CallContext context = {}) override;
  Task<Result<int>> deleteTag(QString tagUuid, CallContext context = {}) override;
  Task<Result<BatchKeywordResultBo>> updateTagRelations(QString tagUuid, QList<QString> uuids, bool assign,
                                                        CallContext context = {}) override;

 private:
  struct KeptPages;

  std::shared_ptr<PortfolioResearchApiService> m_api;
  std::shared_ptr<LocalCacheService> m_cache;
  const Clock& m_clock;
  std::shared_ptr<KeptPages> m_kept;
};

}  // namespace qv
