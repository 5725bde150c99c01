// Market contexts, tags and tracked keywords of the demo workspace, generated from the catalogue
// on every call. Keyword lists are narrowed (search, favourites, tags, column filters), sorted and
// paged here, as the backend would. Every write is refused with the read-only failure.
#pragma once

#include "services/demo/demo_fixture_repository.h"
#include "services/research/portfolio_research_service.h"

#include <memory>

namespace qv {

class DemoPortfolioResearchService final : public PortfolioResearchService {
 public:
  explicit DemoPortfolioResearchService(std::shared_ptr<DemoFixtureRepository> repository);

  // One context per store of the app, in its order; only the first carries a last-selected time.
  Task<Result<QList<MarketContextBo>>> contexts(QString ownerType, QString ownerUuid) override;
  // An id no app has: the missing-market failure.
  Task<Result<MarketContextBo>> selectContext(QString contextUuid, CallContext context = {}) override;
  Task<Result<MarketContextBo>> createContext(QString ownerType, QString ownerUuid, QString storefront,
                                              CallContext context = {}) override;

  Task<Result<PageBo<TrackedKeywordBo>>> keywords(QString contextUuid, KeywordSortBo ordering, QString ownerKey,
                                                  int page, int pageSize, KeywordListFilter filter = {}) override;
  // The demo keeps no pages: always none.
  Task<Result<std::optional<CachedKeywordPageBo>>> cachedKeywords(QString contextUuid, KeywordSortBo ordering,
                                                                  QString ownerKey, int page, int pageSize,
                                                                  KeywordListFilter filter = {}) override;

  Task<Result<BatchKeywordResultBo>> addKeywords(QString contextUuid, QList<QString> keywords, QString ownerKey,
                                                 CallContext context = {}) override;
  Task<Result<BatchKeywordResultBo>> deleteKeywords(QList<QString> uuids, QString ownerKey,
                                                    CallContext context = {}) override;
  Task<Result<KeywordDeleteImpactBo>> keywordDeleteImpact(QList<QString> uuids, CallContext context = {}) override;
  Task<Result<TrackedKeywordBo>> updateKeywordNote(QString uuid, std::optional<QString> note,
                                                   Instant expectedUpdatedAt, CallContext context = {}) override;
  Task<Result<TrackedKeywordBo>> updateKeywordFavorite(QString uuid, bool favorite, CallContext context = {}) override;
  Task<Result<int>> clearKeywordNotes(QList<QString> uuids, CallContext context = {}) override;
  Task<Result<KeywordCopyResultBo>> copyKeywords(QList<QString> sourceUuids, QString destinationContextUuid,
                                                 bool copyNotes, bool copyTags, bool createMissingTags,
                                                 CallContext context = {}) override;
  Task<Result<KeywordMigrationPreviewBo>> previewKeywordMigration(QString temporaryAppUuid,
                                                                  QString destinationTrackedAppUuid,
                                                                  CallContext context = {}) override;
  Task<Result<KeywordMigrationResultBo>> migrateKeywords(QString temporaryAppUuid, QString destinationTrackedAppUuid,
                                                         QList<KeywordMigrationMappingBo> mappings, bool copyNotes,
                                                         bool copyTags, QString ownerKey,
                                                         CallContext context = {}) override;

  // The tags of the first catalogue app.
  Task<Result<QList<UserTagBo>>> tags() override;
  Task<Result<UserTagBo>> createTag(QString name, QString color, CallContext context = {}) override;
  Task<Result<UserTagBo>> updateTag(QString tagUuid, QString name, QString color, CallContext context = {}) override;
  Task<Result<int>> deleteTag(QString tagUuid, CallContext context = {}) override;
  Task<Result<BatchKeywordResultBo>> updateTagRelations(QString tagUuid, QList<QString> uuids, bool assign,
                                                        CallContext context = {}) override;

  // The narrowing and ordering of `keywords`, on a given list (exposed for the tests' tables).
  // Filter fields: "keyword", "rank"/"position", "change", "popularity", "difficulty", "note";
  // any other field has no value. The sort need not be stable.
  static QList<TrackedKeywordBo> narrowed(QList<TrackedKeywordBo> keywords, const KeywordListFilter& filter);
  static void sort(QList<TrackedKeywordBo>& keywords, KeywordSortBo ordering);

 private:
  std::shared_ptr<DemoFixtureRepository> m_repository;
};

}  // namespace qv
