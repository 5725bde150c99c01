// Scripted research and catalog services for the research state holders: answers set per call,
// calls recorded in order, and gates that hold a kind of call until the test lets it go.
#pragma once

#include "services/catalog/product_catalog_service.h"
#include "services/research/keyword_search_service.h"
#include "services/research/portfolio_research_service.h"

#include "support/call_gate.h"

#include <QHash>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace qv::test {

// Plays the research, catalog and keyword search services for a test, which decides what they
// answer and when. A scripted call takes the same path: it records its arguments, waits at a gate,
// and then looks up its answer or falls back to a default. Since the record comes before the wait,
// a test can hold a gate, see that the call was made, and still change the answer before letting
// it go. Gates and recorded calls belong to one service object, so a test shares that object with
// the holder it checks. The contexts built here fill the scripted lists and serve as the fallback
// for a selection nobody listed.
inline MarketContextBo contextBo(QString uuid, bool enabled = true, int sortOrder = 0,
                                 std::optional<Instant> lastSelected = std::nullopt, QString storefront = "us") {
  return {.uuid = std::move(uuid),
          .ownerUuid = QStringLiteral("app-1"),
          .storefront = std::move(storefront),
          .platform = QStringLiteral("ios"),
          .enabled = enabled,
          .sortOrder = sortOrder,
          .lastSelected = lastSelected};
}

// One read of a tracked-keyword page, as the service was asked.
struct KeywordPageQuery {
  QString contextUuid;
  KeywordSortBo ordering = KeywordSortBo::createdDesc;
  QString ownerKey;
  int page = 0;
  int pageSize = 0;
  // Both the page reads and the cached reads are recorded in this form, so a test can compare the
  // two queries field by field.
  KeywordListFilter filter;
};

// The market-context operations, the keyword reads (pages, cached pages, tags) and the keyword,
// tag and migration writes are scripted.
class ScriptedResearchService final : public PortfolioResearchService {
 public:
  // Returns the concrete type, so the test keeps access to the answers, gates and records while
  // the holder under test sees a PortfolioResearchService.
  static std::shared_ptr<ScriptedResearchService> create() { return std::make_shared<ScriptedResearchService>(); }

  // Per owner uuid; an owner without an answer has no contexts.
  QHash<QString, Result<QList<MarketContextBo>>> contextsAnswers;
  // By default the selected context comes back as listed last, marked selected at `selectedAt`.
  std::function<Result<MarketContextBo>(const QString&)> selectAnswer;
  // Left empty, a selected context keeps the lastSelected it was listed with.
  std::optional<Instant> selectedAt;
  // Used up one per call, front first; once it is empty, a create fails with the generic failure.
  std::deque<Result<MarketContextBo>> createAnswers;
  // Context operations only, in order; keyword reads go to keywordQueries and cachedQueries, and
  // writes to `writes`.
  QStringList calls;
  CallGate contextsGate, selectGate, createGate;
  // The contexts of an owner listed here wait at its own gate instead.
  QHash<QString, std::shared_ptr<CallGate>> ownerGates;

  // Makes later reads of this owner wait at a gate of their own, already held, which the test
  // opens through the returned pointer. With two owners loading, this lets the second answer
  // arrive before the first. Holding the same owner again puts a new gate in the map; calls
  // already waiting stay at the old one.
  std::shared_ptr<CallGate> holdContextsOf(const QString& ownerUuid) {
    auto gate = std::make_shared<CallGate>();
    gate->hold(true);
    ownerGates.insert(ownerUuid, gate);
    return gate;
  }

  Task<Result<QList<MarketContextBo>>> contexts(QString ownerType, QString ownerUuid) override {
    // Recorded before the wait, so a held call can already be seen in the list.
    calls << QStringLiteral("contexts %1 %2").arg(ownerType, ownerUuid);
    // The local shared pointer keeps the gate alive while the call is suspended, even if the map
    // entry is replaced meanwhile. An owner's gate stands in for the common one: holding
    // contextsGate does not stop a call that has its own.
    if (const auto gate = ownerGates.value(ownerUuid)) co_await gate->pass();
    else co_await contextsGate.pass();
    // Looked up after the wait, so the answer that counts is the one set when the call is let go.
    // Nothing suspends between the lookup and the return, so the iterator cannot be invalidated by
    // a change to the hash in between.
    if (const auto answer = contextsAnswers.constFind(ownerUuid); answer != contextsAnswers.constEnd()) co_return *answer;
    co_return Success{QList<MarketContextBo>()};
  }
  Task<Result<MarketContextBo>> selectContext(QString contextUuid, CallContext) override {
    calls << QStringLiteral("select %1").arg(contextUuid);
    co_await selectGate.pass();
    // A scripted function takes over completely: neither the scripted lists nor `selectedAt` are
    // applied to what it returns.
    if (selectAnswer) co_return selectAnswer(contextUuid);
    co_return Success{listed(contextUuid)};
  }
  Task<Result<MarketContextBo>> createContext(QString ownerType, QString ownerUuid, QString storefront,
                                              CallContext) override {
    calls << QStringLiteral("create %1 %2 %3").arg(ownerType, ownerUuid, storefront);
    co_await createGate.pass();
    if (createAnswers.empty()) co_return Failure{AppError::genericFailure()};
    // Copied before the pop, because pop_front destroys the element that front refers to. The
    // answer is taken after the wait, so several held creates receive answers in the order they
    // resume.
    Result<MarketContextBo> answer = createAnswers.front();
    createAnswers.pop_front();
    co_return answer;
  }

  // Keyword reads: recorded in order; without an answer a page read fails, a cached read finds
  // nothing and the tags fail. Each waits at its gate, a page of a context listed in
  // `keywordGates` at that context's gate instead.
  std::function<Result<PageBo<TrackedKeywordBo>>(const KeywordPageQuery&)> keywordsAnswer;
  std::function<Result<std::optional<CachedKeywordPageBo>>(const KeywordPageQuery&)> cachedAnswer;
  // One answer for all tag reads; it is not used up.
  std::optional<Result<QList<UserTagBo>>> tagsAnswer;
  QList<KeywordPageQuery> keywordQueries, cachedQueries;
  // A plain count is enough here, since a tags read has no arguments to record.
  int tagCalls = 0;
  CallGate keywordsGate, cachedGate, tagsGate;
  QHash<QString, std::shared_ptr<CallGate>> keywordGates;

  // The keyword counterpart of holdContextsOf, keyed by context uuid. It affects page reads alone;
  // cached reads still wait at cachedGate, so a cached page can be let through while the real one
  // is held.
  std::shared_ptr<CallGate> holdKeywordsOf(const QString& contextUuid) {
    auto gate = std::make_shared<CallGate>();
    gate->hold(true);
    keywordGates.insert(contextUuid, gate);
    return gate;
  }

  Task<Result<PageBo<TrackedKeywordBo>>> keywords(QString contextUuid, KeywordSortBo ordering, QString ownerKey,
                                                  int page, int pageSize, KeywordListFilter filter) override {
    // One object serves both the record and the answer function, so a script decides on exactly
    // what was recorded.
    const KeywordPageQuery query{contextUuid, ordering, ownerKey, page, pageSize, filter};
    keywordQueries << query;
    if (const auto gate = keywordGates.value(contextUuid)) co_await gate->pass();
    else co_await keywordsGate.pass();
    if (keywordsAnswer) co_return keywordsAnswer(query);
    co_return Failure{AppError::genericFailure()};
  }
  Task<Result<std::optional<CachedKeywordPageBo>>> cachedKeywords(QString contextUuid, KeywordSortBo ordering,
                                                                  QString ownerKey, int page, int pageSize,
                                                                  KeywordListFilter filter) override {
    const KeywordPageQuery query{contextUuid, ordering, ownerKey, page, pageSize, filter};
    cachedQueries << query;
    co_await cachedGate.pass();
    // The default is a success holding an empty optional, which means no cached page; a failed
    // cache read has to be scripted.
    if (cachedAnswer) co_return cachedAnswer(query);
    co_return Success{std::optional<CachedKeywordPageBo>()};
  }
  // Keyword, tag and migration writes: recorded in `writes` in order (uuid lists joined by ","),
  // each waiting at `writeGate`; without an answer a write fails.
  std::function<Result<TrackedKeywordBo>(const QString& uuid, bool favorite)> favoriteAnswer;
  std::function<Result<TrackedKeywordBo>(const QString& uuid, const std::optional<QString>& note)> noteAnswer;
  // These answers stay in place and repeat for later calls, unlike the queued ones in
  // createAnswers.
  std::optional<Result<BatchKeywordResultBo>> relationsAnswer, deleteAnswer, addAnswer;
  std::optional<Result<UserTagBo>> createTagAnswer, updateTagAnswer;
  std::optional<Result<int>> deleteTagAnswer, clearNotesAnswer;
  std::optional<Result<KeywordDeleteImpactBo>> impactAnswer;
  std::optional<Result<KeywordCopyResultBo>> copyAnswer;
  std::deque<Result<KeywordMigrationPreviewBo>> previewAnswers;  // in turn; the last one repeats
  std::optional<Result<KeywordMigrationResultBo>> migrateAnswer;
  QStringList writes;
  QStringList deleteOwners;  // the owner key of each delete, whose cached pages go
  std::optional<Instant> noteExpectedAt;  // of the last note write
  QList<KeywordMigrationMappingBo> migrationMappings;  // of the last migration
  CallGate writeGate;

  Task<Result<BatchKeywordResultBo>> addKeywords(QString contextUuid, QList<QString> keywords, QString ownerKey,
                                                 CallContext) override {
    // The three texts go in with a single arg call, so a keyword containing something like "%3" is
    // not taken for a place marker.
    writes << QStringLiteral("add %1 %2 %3").arg(contextUuid, keywords.join(','), ownerKey);
    co_await writeGate.pass();
    co_return answerOr(addAnswer);
  }
  Task<Result<BatchKeywordResultBo>> deleteKeywords(QList<QString> uuids, QString ownerKey, CallContext) override {
    writes << "delete " + uuids.join(',');
    // The line in `writes` leaves the owner key out, so it is kept here at the same position as
    // its delete.
    deleteOwners << ownerKey;
    co_await writeGate.pass();
    co_return answerOr(deleteAnswer);
  }
  Task<Result<KeywordDeleteImpactBo>> keywordDeleteImpact(QList<QString> uuids, CallContext) override {
    // Asking for the impact changes nothing, yet it is recorded with the writes, so a test can
    // check that it came before the delete.
    writes << "impact " + uuids.join(',');
    co_await writeGate.pass();
    co_return answerOr(impactAnswer);
  }
  Task<Result<TrackedKeywordBo>> updateKeywordNote(QString uuid, std::optional<QString> note, Instant expectedUpdatedAt,
                                                   CallContext) override {
    // A missing note reads "[none]" and an empty one "[]", so a test can tell them apart: "note k1
    // [none]" against "note k1 []".
    writes << QStringLiteral("note %1 [%2]").arg(uuid, note ? *note : QStringLiteral("none"));
    // Set before the wait, so it can be checked while the write is still held; a later note write
    // replaces it.
    noteExpectedAt = expectedUpdatedAt;
    co_await writeGate.pass();
    if (noteAnswer) co_return noteAnswer(uuid, note);
    co_return Failure{AppError::genericFailure()};
  }
  Task<Result<TrackedKeywordBo>> updateKeywordFavorite(QString uuid, bool favorite, CallContext) override {
    writes << QStringLiteral("favorite %1 %2").arg(uuid).arg(int(favorite));
    co_await writeGate.pass();
    if (favoriteAnswer) co_return favoriteAnswer(uuid, favorite);
    co_return Failure{AppError::genericFailure()};
  }
  Task<Result<int>> clearKeywordNotes(QList<QString> uuids, CallContext) override {
    writes << "clear-notes " + uuids.join(',');
    co_await writeGate.pass();
    co_return answerOr(clearNotesAnswer);
  }
  Task<Result<KeywordCopyResultBo>> copyKeywords(QList<QString> uuids, QString destination, bool notes, bool tags,
                                                 bool createTags, CallContext) override {
    // The three flags end the line as digits without spaces: notes and tags on with createTags off
    // gives "copy k1,k2 DEST 110".
    writes << QStringLiteral("copy %1 %2 %3%4%5").arg(uuids.join(','), destination).arg(int(notes)).arg(int(tags)).arg(int(createTags));
    co_await writeGate.pass();
    co_return answerOr(copyAnswer);
  }
  Task<Result<KeywordMigrationPreviewBo>> previewKeywordMigration(QString temporaryAppUuid, QString destination,
                                                                  CallContext) override {
    writes << QStringLiteral("preview %1 %2").arg(temporaryAppUuid, destination);
    co_await writeGate.pass();
    if (previewAnswers.empty()) co_return Failure{AppError::genericFailure()};
    Result<KeywordMigrationPreviewBo> answer = previewAnswers.front();
    // The last preview stays in the queue: with A and B scripted, the calls get A, B, B and so on,
    // which suits a holder that previews again after a change.
    if (previewAnswers.size() > 1) previewAnswers.pop_front();
    co_return answer;
  }
  Task<Result<KeywordMigrationResultBo>> migrateKeywords(QString temporaryAppUuid, QString destination,
                                                         QList<KeywordMigrationMappingBo> mappings, bool notes,
                                                         bool tags, QString ownerKey, CallContext) override {
    // The owner key is part of the line here, and the two digits at the end are notes, then tags.
    writes << QStringLiteral("migrate %1 %2 %3 %4%5").arg(temporaryAppUuid, destination, ownerKey).arg(int(notes)).arg(int(tags));
    // Kept whole, since the text line does not mention the mappings.
    migrationMappings = mappings;
    co_await writeGate.pass();
    co_return answerOr(migrateAnswer);
  }
  Task<Result<QList<UserTagBo>>> tags() override {
    ++tagCalls;
    co_await tagsGate.pass();
    // Read through a const reference, so the stored list cannot be moved from and is still there
    // for the next call.
    if (tagsAnswer) co_return *std::as_const(tagsAnswer);
    co_return Failure{AppError::genericFailure()};
  }
  Task<Result<UserTagBo>> createTag(QString name, QString color, CallContext) override {
    writes << QStringLiteral("create-tag %1 %2").arg(name, color);
    co_await writeGate.pass();
    co_return answerOr(createTagAnswer);
  }
  Task<Result<UserTagBo>> updateTag(QString tagUuid, QString name, QString color, CallContext) override {
    writes << QStringLiteral("update-tag %1 %2 %3").arg(tagUuid, name, color);
    co_await writeGate.pass();
    co_return answerOr(updateTagAnswer);
  }
  Task<Result<int>> deleteTag(QString tagUuid, CallContext) override {
    writes << "delete-tag " + tagUuid;
    co_await writeGate.pass();
    co_return answerOr(deleteTagAnswer);
  }
  Task<Result<BatchKeywordResultBo>> updateTagRelations(QString tagUuid, QList<QString> uuids, bool assign,
                                                        CallContext) override {
    writes << QStringLiteral("relations %1 %2 %3").arg(tagUuid, uuids.join(',')).arg(int(assign));
    co_await writeGate.pass();
    co_return answerOr(relationsAnswer);
  }

  // The context of that uuid from the scripted lists, stamped with `selectedAt`.
  MarketContextBo listed(const QString& uuid) const {
    // A uuid found in no list still gives a context, with contextBo's defaults: owner "app-1",
    // storefront "us", enabled.
    MarketContextBo found = contextBo(uuid);
    // Failed answers are passed over because they hold no list. A later match replaces an earlier
    // one; across owners the order is that of the hash, which is not defined, so a uuid should
    // appear under one owner if the result matters.
    for (const auto& answer : contextsAnswers)
      if (answer.isSuccess())
        for (const auto& context : answer.value())
          if (context.uuid == uuid) found = context;
    // Stamps the copy; the scripted lists keep their own lastSelected.
    if (selectedAt) found.lastSelected = selectedAt;
    return found;
  }

 private:
  template <typename T>
  static Result<T> answerOr(const std::optional<Result<T>>& answer) {
    // Returns a copy, so the same answer serves repeated calls until the test changes it.
    if (answer) return *answer;
    return Failure{AppError::genericFailure()};
  }
};

// Serves storefront pages from one scripted answer that is given whatever page is asked for, so
// `pages` is where a test sees which pages were requested. Calls are counted and recorded before
// they wait at `gate`.
class ScriptedCatalogService final : public ProductCatalogService {
 public:
  static std::shared_ptr<ScriptedCatalogService> create() { return std::make_shared<ScriptedCatalogService>(); }

  std::optional<Result<PageBo<CatalogStorefrontBo>>> answer;  // none: the two storefronts below
  int calls = 0;
  QList<int> pages;
  CallGate gate;

  Task<Result<PageBo<CatalogStorefrontBo>>> storefronts(int page) override {
    ++calls;
    pages << page;
    co_await gate.pass();
    if (answer) co_return *std::as_const(answer);
    // The count of 2 fits within a page size of 100, so the default describes a complete catalogue
    // in one page.
    co_return Success{PageBo<CatalogStorefrontBo>{.count = 2, .page = 1, .pageSize = 100, .items = defaultStorefronts()}};
  }

  static QList<CatalogStorefrontBo> defaultStorefronts() {
    return {{QStringLiteral("es"), QStringLiteral("España")}, {QStringLiteral("us"), QStringLiteral("Estados Unidos")}};
  }
};

// One keyword search, as the service was asked.
struct KeywordSearchCall {
  QString contextUuid;
  QString ordering;
  int page = 0;
  // The text to look for, kept exactly as received, without trimming.
  QString query;
};

// Keyword searches recorded in order, each waiting at `gate`; without an answer a search finds
// nothing.
class ScriptedKeywordSearchService final : public KeywordSearchService {
 public:
  static std::shared_ptr<ScriptedKeywordSearchService> create() {
    return std::make_shared<ScriptedKeywordSearchService>();
  }

  // Called after the gate with the recorded call, so results can depend on the page or the text.
  std::function<Result<KeywordSearchPageBo>(const KeywordSearchCall&)> answer;
  QList<KeywordSearchCall> calls;
  CallGate gate;

  Task<Result<KeywordSearchPageBo>> search(QString contextUuid, QString ordering, int page, QString query) override {
    const KeywordSearchCall call{contextUuid, ordering, page, query};
    // Recorded before the wait, so searches that overlap are listed in the order they started.
    calls << call;
    co_await gate.pass();
    if (answer) co_return answer(call);
    co_return Success{KeywordSearchPageBo{}};
  }
};

}  // namespace qv::test
