// The research side of the workspace as state holders and the local assistant tools reach it:
// market contexts, tracked keywords and their cached pages, notes, favourites, copies, migrations
// and keyword tags. The REST and the demo research implement it. Every operation answers a Result
// and never throws. Writes take a CallContext, so an idempotency key chosen by the caller reaches
// the backend.
#pragma once

#include "core/call_context.h"
#include "core/clock.h"
#include "core/result.h"
#include "core/task.h"
#include "entities/catalog/page_bo.h"
#include "entities/research/batch_keyword_result_bo.h"
#include "entities/research/cached_keyword_page_bo.h"
#include "entities/research/keyword_copy_result_bo.h"
#include "entities/research/keyword_delete_impact_bo.h"
#include "entities/research/keyword_filter_bo.h"
#include "entities/research/keyword_migration_mapping_bo.h"
#include "entities/research/keyword_migration_preview_bo.h"
#include "entities/research/keyword_migration_result_bo.h"
#include "entities/research/keyword_sort_bo.h"
#include "entities/research/market_context_bo.h"
#include "entities/research/tracked_keyword_bo.h"
#include "entities/research/user_tag_bo.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace qv {

// The narrowing choices of a tracked-keyword list. All at their defaults the list is unfiltered,
// the only kind that is cached; a search of blanks and a favourite flag of false both narrow it.
struct KeywordListFilter {
  QString search{};
  QList<KeywordFilterBo> filters{};
  QStringList includeTags{};  // tag uuids, sent in this order
  QStringList excludeTags{};
  std::optional<bool> favorite{};

  bool operator==(const KeywordListFilter&) const = default;
};

class PortfolioResearchService {
 public:
  virtual ~PortfolioResearchService() = default;

  // `ownerType` is a portfolio item type's name ("tracked" or "temporary"). Server order.
  virtual Task<Result<QList<MarketContextBo>>> contexts(QString ownerType, QString ownerUuid) = 0;
  // Marks the context as the last selected one on the server and answers it.
  virtual Task<Result<MarketContextBo>> selectContext(QString contextUuid, CallContext context = {}) = 0;
  // A new context on platform "ios".
  virtual Task<Result<MarketContextBo>> createContext(QString ownerType, QString ownerUuid, QString storefront,
                                                      CallContext context = {}) = 0;

  // One page (1-based) of a context's tracked keywords. An unfiltered page is cached for the owner
  // before it is answered.
  virtual Task<Result<PageBo<TrackedKeywordBo>>> keywords(QString contextUuid, KeywordSortBo ordering, QString ownerKey,
                                                          int page, int pageSize, KeywordListFilter filter = {}) = 0;
  // The owner's cached copy of that page, stale once expired; none for a filtered list or when
  // nothing is cached. An unreadable cached copy is a Failure.
  virtual Task<Result<std::optional<CachedKeywordPageBo>>> cachedKeywords(QString contextUuid, KeywordSortBo ordering,
                                                                          QString ownerKey, int page, int pageSize,
                                                                          KeywordListFilter filter = {}) = 0;

  // Tracks the search terms in the context, then drops the owner's cached keyword pages.
  virtual Task<Result<BatchKeywordResultBo>> addKeywords(QString contextUuid, QList<QString> keywords, QString ownerKey,
                                                         CallContext context = {}) = 0;
  // `uuids` are tracked-keyword uuids here and below. Drops the owner's cached keyword pages, so a
  // page read offline never brings the deleted rows back.
  virtual Task<Result<BatchKeywordResultBo>> deleteKeywords(QList<QString> uuids, QString ownerKey,
                                                            CallContext context = {}) = 0;
  virtual Task<Result<KeywordDeleteImpactBo>> keywordDeleteImpact(QList<QString> uuids, CallContext context = {}) = 0;
  // No note removes it. `expectedUpdatedAt` is the keyword's `updatedAt` the change was made on.
  virtual Task<Result<TrackedKeywordBo>> updateKeywordNote(QString uuid, std::optional<QString> note,
                                                           Instant expectedUpdatedAt, CallContext context = {}) = 0;
  virtual Task<Result<TrackedKeywordBo>> updateKeywordFavorite(QString uuid, bool favorite,
                                                               CallContext context = {}) = 0;
  // Answers how many keywords changed.
  virtual Task<Result<int>> clearKeywordNotes(QList<QString> uuids, CallContext context = {}) = 0;
  virtual Task<Result<KeywordCopyResultBo>> copyKeywords(QList<QString> sourceUuids, QString destinationContextUuid,
                                                         bool copyNotes, bool copyTags, bool createMissingTags,
                                                         CallContext context = {}) = 0;

  virtual Task<Result<KeywordMigrationPreviewBo>> previewKeywordMigration(QString temporaryAppUuid,
                                                                          QString destinationTrackedAppUuid,
                                                                          CallContext context = {}) = 0;
  // Moves the temporary app's keywords, then drops the owner's cached keyword pages and contexts.
  virtual Task<Result<KeywordMigrationResultBo>> migrateKeywords(QString temporaryAppUuid,
                                                                 QString destinationTrackedAppUuid,
                                                                 QList<KeywordMigrationMappingBo> mappings,
                                                                 bool copyNotes, bool copyTags, QString ownerKey,
                                                                 CallContext context = {}) = 0;

  // The user's keyword tags, in server order.
  virtual Task<Result<QList<UserTagBo>>> tags() = 0;
  virtual Task<Result<UserTagBo>> createTag(QString name, QString color, CallContext context = {}) = 0;
  virtual Task<Result<UserTagBo>> updateTag(QString tagUuid, QString name, QString color, CallContext context = {}) = 0;
  // Answers how many keyword relations the tag had.
  virtual Task<Result<int>> deleteTag(QString tagUuid, CallContext context = {}) = 0;
  // Puts the tag on the keywords when `assign`, else takes it off them.
  virtual Task<Result<BatchKeywordResultBo>> updateTagRelations(QString tagUuid, QList<QString> uuids, bool assign,
                                                                CallContext context = {}) = 0;
};

}  // namespace qv
