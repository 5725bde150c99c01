// Research operations over the REST client, each inside its guard, with the keyword-page cache.
#include "services/research/django_portfolio_research_service.h"

#include "core/guarded.h"
#include "core/mapped_list.h"
#include "core/type_name.h"
#include "entities/storage/local_cache_mapper.h"
#include "entities/research/keyword_batch_dto_mapper.h"
#include "entities/research/keyword_migration_dto_mapper.h"
#include "entities/research/market_context_dto_mapper.h"
#include "entities/research/tracked_keyword_dto_mapper.h"
#include "entities/research/tracked_keyword_query_dto.h"
#include "entities/research/user_tag_dto_mapper.h"

#include <QLoggingCategory>
#include <QSet>

#include <cstdint>
#include <exception>
#include <functional>

namespace qv {
namespace {

// Sends requests about market contexts, keywords and tags to the REST client and maps the returned
// DTOs to business objects, each operation wrapped in guarded. Small builders prepare the
// diagnostic contexts and larger request bodies, which the coroutine lambdas capture by value.
// keywords() stores an unfiltered page in the local cache, and cachedKeywords() reads it back
// under the same key. Calls that change what keyword rows show go through KeptPages::write, which
// moves a shared counter and then drops kept pages. keywords() compares that counter before and
// after its request to decide whether its page may be stored.
Q_LOGGING_CATEGORY(lcResearch, "quorvanta.research")

using Name = DiagnosticVariableName;
using Ns = LocalCacheNamespace;

// Contexts, queries, entries and bodies are built outside the coroutines: GCC 12 miscompiles
// braced lists there. No variable ever carries a uuid, a keyword or a note.
DiagnosticContext djangoPortfolioResearchServiceKeywordsContext(DiagnosticAction action, QList<DiagnosticVariable> variables = {}) {
  // The area is fixed here, so market context and tag operations are reported under keywords as
  // well; the action is what tells them apart.
  return {.area = DiagnosticArea::keywords, .action = action, .variables = std::move(variables)};
}

// Shared by keywords() and cachedKeywords(), so a live read and a cached read of one page differ
// in their diagnostics by the action alone.
DiagnosticContext pageContext(DiagnosticAction action, const QString& contextUuid, int page, int pageSize) {
  return djangoPortfolioResearchServiceKeywordsContext(action, {DiagnosticVariable(Name::page, page), DiagnosticVariable(Name::pageSize, pageSize),
                                  DiagnosticVariable(Name::contextPresent, !contextUuid.isEmpty())});
}

// Records how many items were selected, not which: three uuids give selectedCount 3. An empty
// selection is not rejected here; it is recorded as 0 and the request still goes out.
DiagnosticContext selectionContext(DiagnosticAction action, qsizetype selected) {
  return djangoPortfolioResearchServiceKeywordsContext(action, {DiagnosticVariable(Name::selectedCount, selected)});
}

// Serves both copying and migrating. createMissingTags, which copyKeywords also takes, is not
// recorded.
DiagnosticContext copyContext(DiagnosticAction action, bool copyNotes, bool copyTags) {
  return djangoPortfolioResearchServiceKeywordsContext(action, {DiagnosticVariable(Name::copyNotes, copyNotes), DiagnosticVariable(Name::copyTags, copyTags)});
}

// cachedKeywords() builds this query too, without sending it, just to ask isUnfiltered(). Both
// sides thus share one definition of an unfiltered page; a new filter field has to be passed here
// to count for either.
TrackedKeywordQueryDto pageQuery(const QString& contextUuid, KeywordSortBo ordering, int page, int pageSize,
                                 const KeywordListFilter& filter) {
  return TrackedKeywordQueryDto::of(contextUuid, ordering, page, pageSize, filter.search, filter.filters,
                                    filter.includeTags, filter.excludeTags, filter.favorite);
}

LocalCacheEntryBo keywordPageEntry(const TrackedKeywordPageDto& dto, const QString& resourceKey, const QString& ownerKey,
                                   Instant now) {
  // The payload is the DTO written back to JSON, not the raw server answer, so a field the DTO
  // does not carry is lost to the cached page. With a lifetime of 900 seconds, a page stored at
  // 12:00:00 expires at 12:15:00. The owner key goes in as the caller gave it, while KeptPages
  // normalises its own copy.
  return {.cacheNamespace = Ns::trackedKeywords,
          .resourceKey = resourceKey,
          .payload = QString::fromUtf8(jsonText(dto.toJson())),
          .ownerUserId = ownerKey,
          .cachedAt = now,
          .expiresAt = now + DjangoPortfolioResearchService::kKeywordPageLifetime,
          .syncToken = std::nullopt,
          .sourceUpdatedAt = std::nullopt};
}

// The platform is fixed to "ios"; callers choose the owner and the storefront but have no say in
// this field.
MarketContextWriteDto contextBody(const QString& ownerType, const QString& ownerUuid, const QString& storefront) {
  return {.ownerType = ownerType, .ownerUuid = ownerUuid, .storefront = storefront, .platform = QStringLiteral("ios")};
}

// Removing a note is sending an empty one.
TrackedKeywordUpdateDto noteUpdate(const std::optional<QString>& note, Instant expectedUpdatedAt) {
  // A missing note and an empty one produce the same request. expectedUpdatedAt travels with the
  // text, so the request states which version of the row the edit was based on.
  return {.note = note.value_or(QString()), .expectedUpdatedAt = expectedUpdatedAt};
}

// Sets the flag and leaves the other fields at their defaults. Unlike a note update, it names no
// expected version of the row.
TrackedKeywordUpdateDto favoriteUpdate(bool favorite) { return {.isFavorite = favorite}; }

// Three bools stand side by side in the parameters, so a swapped pair at the call would still
// compile. Keep the order: notes, tags, missing tags.
KeywordCopyWriteDto copyBody(const QList<QString>& sourceUuids, const QString& destinationContextUuid, bool copyNotes,
                             bool copyTags, bool createMissingTags) {
  return {.sourceUuids = sourceUuids,
          .destinationContextUuid = destinationContextUuid,
          .copyNotes = copyNotes,
          .copyTags = copyTags,
          .createMissingTags = createMissingTags};
}

// Unlike copyBody, which has one destination for the whole list, each mapping here carries its own
// source context, destination context and keyword uuids.
KeywordMigrationRequestDto migrationBody(const QString& temporaryAppUuid, const QString& destinationTrackedAppUuid,
                                         const QList<KeywordMigrationMappingBo>& mappings, bool copyNotes,
                                         bool copyTags) {
  return {.temporaryAppUuid = temporaryAppUuid,
          .destinationTrackedAppUuid = destinationTrackedAppUuid,
          .mappings = mappedList(mappings,
                                 [](const KeywordMigrationMappingBo& mapping) {
                                   return KeywordMigrationMappingDto{.sourceContextUuid = mapping.sourceContextUuid,
                                                                     .destinationContextUuid = mapping.destinationContextUuid,
                                                                     .keywordUuids = mapping.keywordUuids};
                                 }),
          .copyNotes = copyNotes,
          .copyTags = copyTags};
}

// Turns the flag into the wire action: true gives assign, false gives remove. One request
// therefore moves the whole list in one direction.
TagRelationWriteDto relationBody(const QString& tagUuid, const QList<QString>& uuids, bool assign) {
  return {.tagUuid = tagUuid,
          .trackedKeywordUuids = uuids,
          .action = assign ? TagRelationAction::assign : TagRelationAction::remove};
}

// Runs after the backend has made the change: a cache that cannot be cleared must not turn the
// done write into a failure (the screen would offer to redo it). The first failure stops the
// clearing and is logged without the owner; the stale pages simply expire.
Task<void> dropCachedQuietly(std::shared_ptr<LocalCacheService> cache, QString ownerKey, QList<Ns> namespaces) {
  // The order of the list matters because of the early exit: after a migration, a failure on
  // trackedKeywords leaves appContexts untouched too. The parameters are taken by value so that
  // the coroutine frame owns them while it is suspended.
  for (Ns cacheNamespace : namespaces) {
    std::exception_ptr failure;
    try {
      co_await cache->invalidate(cacheNamespace, ownerKey);
    } catch (...) {
      failure = std::current_exception();
    }
    if (failure) {
      // Logs the namespace and the type of the exception, not its message.
      qCWarning(lcResearch).noquote() << "after a keyword change the cached" << LocalCacheNamespaceStorage::name(cacheNamespace)
                                      << "could not be cleared:" << thrownTypeName(failure);
      // Ends the clearing for this owner alone. KeptPages::write calls this function once per
      // owner, so it still goes on to the next one.
      co_return;
    }
  }
}

const QList<Ns> kDroppedAfterChangingKeywords{Ns::trackedKeywords};
// Used for the owner named in the migration; other known owners lose just their keyword pages.
// Nothing in this service stores appContexts entries, it merely drops them.
const QList<Ns> kDroppedAfterMigrating{Ns::trackedKeywords, Ns::appContexts};

}  // namespace

// Who pages were kept for, and a mark that moves as each write of tracked keywords starts and
// as it ends: a page read during which it moved may hold rows from before a write.
struct DjangoPortfolioResearchService::KeptPages {
  // Set by the service's constructor after this object is made; write() needs it as soon as an
  // owner has been noted.
  std::shared_ptr<LocalCacheService> cache;
  // Grows and is not trimmed: an owner stays listed after its pages are dropped, so later writes
  // clear that owner again.
  QSet<QString> owners;  // normalised; the one the store keys entries by
  // One write takes it from 0 to 1 at the start and to 2 at the end. Compare it for equality
  // alone: with two overlapping writes it reads 2 while both are still running, so an even value
  // does not mean that nothing is under way.
  std::uint64_t writeMarks = 0;

  // Repeated owners collapse into one entry because the normalised form is stored. An owner that
  // normalises to empty is skipped, and write() relies on this: it uses an empty name to mean that
  // no owner was given.
  void noteOwner(const QString& ownerKey) {
    const QString owner = LocalCacheMapper::normalizeOwner(ownerKey);
    if (!owner.isEmpty()) owners.insert(owner);
  }

  // Sends one write of tracked keywords, then drops the pages kept for every owner, and
  // `namespaces` besides for `ownerKey` when the caller names one; a failure is passed on after.
  template <typename T>
  Task<T> write(std::function<Task<T>()> send, std::optional<QString> ownerKey = std::nullopt,
                QList<Ns> namespaces = {}) {
    // Noted before sending, so the drop below reaches this owner even if this service has not yet
    // read or kept a page for it.
    if (ownerKey) noteOwner(*ownerKey);
    // Must come before the request is sent. A page read that began earlier then sees a changed
    // mark and is not stored, even if it finishes while the write is still running.
    ++writeMarks;
    std::optional<T> answer;
    // C++ does not allow co_await inside a catch handler, so the exception is parked here and the
    // drops are awaited after the handler has ended.
    std::exception_ptr failure;
    try {
      answer.emplace(co_await send());
    } catch (...) {
      failure = std::current_exception();
    }
    // Moves on failure as well, and before the drops. A read that started during the write holds
    // the middle value, say 1; if it answers while the drops are running it finds 2 and does not
    // put its page back behind them.
    ++writeMarks;
    // Normalised so that it can be compared with the entries of owners. It stays empty when no
    // owner was given and then matches none of them.
    const QString named = ownerKey ? LocalCacheMapper::normalizeOwner(*ownerKey) : QString();
    // Iterates over a copy because the loop suspends at each co_await. Another call may run
    // noteOwner() meanwhile, and an insert could invalidate iterators into the live set.
    for (const QString& owner : QSet<QString>(owners)) {
      // The caller's list replaces the default one rather than adding to it, so it has to include
      // trackedKeywords itself, as kDroppedAfterMigrating does.
      const bool more = owner == named && !namespaces.isEmpty();
      co_await dropCachedQuietly(cache, owner, more ? namespaces : kDroppedAfterChangingKeywords);
    }
    // Past this line the answer is present: either emplace succeeded or failure was set. The
    // rethrow waits until the drops are done, so a failed request clears the kept pages too.
    if (failure) std::rethrow_exception(failure);
    co_return std::move(*answer);
  }
};

// Neither the filter nor the owner is part of the key. The owner is handed to the cache
// separately, and filtered pages must not be stored, since they would land on the key of the full
// page. Page 2 at size 50 of context "a" gives "v1:a:<ordering>:2:50"; at size 100 it is a
// separate entry.
QString DjangoPortfolioResearchService::keywordPageKey(const QString& contextUuid, KeywordSortBo ordering, int page,
                                                       int pageSize) {
  // Joined, not formatted: a uuid holding "%3" must not take the page number's place.
  return QStringLiteral("v1:") + contextUuid + QLatin1Char(':') + wireText(ordering) + QLatin1Char(':') +
         QString::number(page) + QLatin1Char(':') + QString::number(pageSize);
}

// The clock is kept by reference and must outlive both this object and any keywords() call still
// running. KeptPages is shared, so a call that outlives the service still sees the same owners and
// marks.
DjangoPortfolioResearchService::DjangoPortfolioResearchService(std::shared_ptr<PortfolioResearchApiService> api,
                                                               std::shared_ptr<LocalCacheService> cache,
                                                               const Clock& clock)
    : m_api(std::move(api)), m_cache(std::move(cache)), m_clock(clock), m_kept(std::make_shared<KeptPages>()) {
  // Taken from the member because the parameter of the same purpose has already been moved from.
  m_kept->cache = m_cache;
}

// Every body holds its own references to the client and the cache, so a call does not depend on
// this object once it started.

Task<Result<QList<MarketContextBo>>> DjangoPortfolioResearchService::contexts(QString ownerType, QString ownerUuid) {
  // Goes to the backend every time; this service keeps no copy of the contexts.
  return guarded(djangoPortfolioResearchServiceKeywordsContext(DiagnosticAction::contexts),
                 [api = m_api, ownerType, ownerUuid]() -> Task<QList<MarketContextBo>> {
                   const QList<MarketContextDto> dtos = co_await api->contexts(ownerType, ownerUuid);
                   co_return mappedList(dtos, &MarketContextDtoMapper::toBo);
                 });
}

// Does not pass through KeptPages::write, so selecting a context leaves the mark and the kept
// keyword pages as they are.
Task<Result<MarketContextBo>> DjangoPortfolioResearchService::selectContext(QString contextUuid, CallContext context) {
  return guarded(djangoPortfolioResearchServiceKeywordsContext(DiagnosticAction::selectContext),
                 [api = m_api, contextUuid, context]() -> Task<MarketContextBo> {
                   co_return MarketContextDtoMapper::toBo(co_await api->selectContext(contextUuid, context));
                 });
}

Task<Result<MarketContextBo>> DjangoPortfolioResearchService::createContext(QString ownerType, QString ownerUuid,
                                                                            QString storefront, CallContext context) {
  return guarded(djangoPortfolioResearchServiceKeywordsContext(DiagnosticAction::createContext),
                 [api = m_api, body = contextBody(ownerType, ownerUuid, storefront), context]() -> Task<MarketContextBo> {
                   co_return MarketContextDtoMapper::toBo(co_await api->createContext(body, context));
                 });
}

Task<Result<PageBo<TrackedKeywordBo>>> DjangoPortfolioResearchService::keywords(QString contextUuid,
                                                                                KeywordSortBo ordering,
                                                                                QString ownerKey, int page,
                                                                                int pageSize, KeywordListFilter filter) {
  // Done before the request and for filtered reads as well. A write that ends while this page is
  // on its way then already has the owner on its list.
  m_kept->noteOwner(ownerKey);
  // The query, the key and the mark are captured when keywords() is called, before the request
  // goes out. Reading the mark inside the body after the await would make the comparison
  // meaningless.
  return guarded(pageContext(DiagnosticAction::keywords, contextUuid, page, pageSize),
                 [api = m_api, cache = m_cache, clock = &m_clock, query = pageQuery(contextUuid, ordering, page, pageSize, filter),
                  resourceKey = keywordPageKey(contextUuid, ordering, page, pageSize), ownerKey, kept = m_kept,
                  mark = m_kept->writeMarks]() -> Task<PageBo<TrackedKeywordBo>> {
                   const TrackedKeywordPageDto dto = co_await api->keywords(query);
                   // Say the mark was 4 at the call. A write that starts meanwhile makes it 5, and
                   // 6 when it ends; either value keeps the page out of the cache. A read that
                   // starts and finishes inside one write sees 5 both times and may be stored, but
                   // the drop at the end of that write comes after it.
                   if (query.isUnfiltered() && kept->writeMarks == mark)
                     co_await cache->put(keywordPageEntry(dto, resourceKey, ownerKey, clock->now()));
                   // The caller gets the page whether or not it was stored; a changed mark affects
                   // the cache, not the answer.
                   co_return TrackedKeywordPageDtoMapper::toBo(dto);
                 });
}

Task<Result<std::optional<CachedKeywordPageBo>>> DjangoPortfolioResearchService::cachedKeywords(
    QString contextUuid, KeywordSortBo ordering, QString ownerKey, int page, int pageSize, KeywordListFilter filter) {
  // Pages found in the cache may have been stored before this service existed, so reading them is
  // enough to put the owner on the list for later drops.
  m_kept->noteOwner(ownerKey);
  return guarded(pageContext(DiagnosticAction::cachedKeywords, contextUuid, page, pageSize),
                 [cache = m_cache, unfiltered = pageQuery(contextUuid, ordering, page, pageSize, filter).isUnfiltered(),
                  resourceKey = keywordPageKey(contextUuid, ordering, page, pageSize),
                  ownerKey]() -> Task<std::optional<CachedKeywordPageBo>> {
                   // The key says nothing about filters, so a lookup here would return the full
                   // page as if it were the filtered one. The cache is not touched.
                   if (!unfiltered) co_return std::nullopt;
                   const LocalCacheReadBo read = co_await cache->read(Ns::trackedKeywords, ownerKey, resourceKey, true);
                   // No entry and an empty payload both count as a miss, which is a success
                   // holding nullopt and not a failure.
                   if (!read.entry || read.entry->payload.isEmpty()) co_return std::nullopt;
                   const Json payload = parseJson(read.entry->payload.toUtf8());
                   // Goes through the same DTO and mapper as a live page, so both have the same
                   // shape. Changing the DTO's JSON form also affects entries already stored; the
                   // "v1:" at the front of the key is what separates one form from another.
                   const PageBo<TrackedKeywordBo> cached =
                       TrackedKeywordPageDtoMapper::toBo(fromJsonValue<TrackedKeywordPageDto>(payload));
                   // A stale page is handed over rather than withheld; the second field tells the
                   // caller so.
                   co_return CachedKeywordPageBo{cached, read.status == LocalCacheReadStatus::stale};
                 });
}

Task<Result<BatchKeywordResultBo>> DjangoPortfolioResearchService::addKeywords(QString contextUuid,
                                                                               QList<QString> keywords,
                                                                               QString ownerKey, CallContext context) {
  // The body holds copies of both arguments. Moving it into the lambda leaves contextUuid and
  // keywords readable for the diagnostics, whichever argument of guarded is evaluated first.
  KeywordBatchWriteDto body{.marketContextUuid = contextUuid, .keywords = keywords};
  return guarded(djangoPortfolioResearchServiceKeywordsContext(DiagnosticAction::addKeywords,
                                 {DiagnosticVariable(Name::contextPresent, !contextUuid.isEmpty()),
                                  DiagnosticVariable(Name::selectedCount, keywords.size())}),
                 [api = m_api, kept = m_kept, body = std::move(body), ownerKey, context]() -> Task<BatchKeywordResultBo> {
                   // The inner lambda borrows api, body and context by reference, so write() has
                   // to be awaited here; returning or storing its task without awaiting it could
                   // leave those references dangling. The same holds for the other writes below.
                   co_return co_await kept->write<BatchKeywordResultBo>(
                       [&]() -> Task<BatchKeywordResultBo> {
                         co_return BatchKeywordResultDtoMapper::toBo(co_await api->addKeywords(body, context));
                       },
                       ownerKey);
                 });
}

Task<Result<BatchKeywordResultBo>> DjangoPortfolioResearchService::deleteKeywords(QList<QString> uuids,
                                                                                  QString ownerKey,
                                                                                  CallContext context) {
  return guarded(selectionContext(DiagnosticAction::deleteKeywords, uuids.size()),
                 [api = m_api, kept = m_kept, body = KeywordSelectionDto{uuids}, ownerKey,
                  context]() -> Task<BatchKeywordResultBo> {
                   // Naming the owner means that owner's pages are dropped even when none were
                   // read through this service.
                   co_return co_await kept->write<BatchKeywordResultBo>(
                       [&]() -> Task<BatchKeywordResultBo> {
                         co_return BatchKeywordResultDtoMapper::toBo(co_await api->deleteKeywords(body, context));
                       },
                       ownerKey);
                 });
}

// Sends the same kind of selection body as deleteKeywords but only asks about the effect, so it
// bypasses KeptPages::write and leaves the cache alone.
Task<Result<KeywordDeleteImpactBo>> DjangoPortfolioResearchService::keywordDeleteImpact(QList<QString> uuids,
                                                                                        CallContext context) {
  return guarded(selectionContext(DiagnosticAction::keywordDeleteImpact, uuids.size()),
                 [api = m_api, body = KeywordSelectionDto{uuids}, context]() -> Task<KeywordDeleteImpactBo> {
                   co_return KeywordDeleteImpactDtoMapper::toBo(co_await api->keywordDeleteImpact(body, context));
                 });
}

// Takes no owner key, so the drop covers just the owners already noted by earlier calls. With none
// noted, the cache is not touched.
Task<Result<TrackedKeywordBo>> DjangoPortfolioResearchService::updateKeywordNote(QString uuid,
                                                                                 std::optional<QString> note,
                                                                                 Instant expectedUpdatedAt,
                                                                                 CallContext context) {
  return guarded(djangoPortfolioResearchServiceKeywordsContext(DiagnosticAction::updateKeywordNote),
                 [api = m_api, kept = m_kept, uuid, body = noteUpdate(note, expectedUpdatedAt),
                  context]() -> Task<TrackedKeywordBo> {
                   co_return co_await kept->write<TrackedKeywordBo>([&]() -> Task<TrackedKeywordBo> {
                     co_return TrackedKeywordDtoMapper::toBo(co_await api->updateKeyword(uuid, body, context));
                   });
                 });
}

Task<Result<TrackedKeywordBo>> DjangoPortfolioResearchService::updateKeywordFavorite(QString uuid, bool favorite,
                                                                                     CallContext context) {
  return guarded(djangoPortfolioResearchServiceKeywordsContext(DiagnosticAction::updateKeywordFavorite),
                 [api = m_api, kept = m_kept, uuid, body = favoriteUpdate(favorite), context]() -> Task<TrackedKeywordBo> {
                   co_return co_await kept->write<TrackedKeywordBo>([&]() -> Task<TrackedKeywordBo> {
                     co_return TrackedKeywordDtoMapper::toBo(co_await api->updateKeyword(uuid, body, context));
                   });
                 });
}

Task<Result<int>> DjangoPortfolioResearchService::clearKeywordNotes(QList<QString> uuids, CallContext context) {
  return guarded(selectionContext(DiagnosticAction::clearKeywordNotes, uuids.size()),
                 [api = m_api, kept = m_kept, body = IdentifierBatchDto{uuids}, context]() -> Task<int> {
                   co_return co_await kept->write<int>([&]() -> Task<int> {
                     // The answer is unwrapped to the plain count the backend reports, which need
                     // not equal the number of uuids sent.
                     const AffectedDto answer = co_await api->clearKeywordNotes(body, context);
                     co_return answer.affected;
                   });
                 });
}

Task<Result<KeywordCopyResultBo>> DjangoPortfolioResearchService::copyKeywords(QList<QString> sourceUuids,
                                                                               QString destinationContextUuid,
                                                                               bool copyNotes, bool copyTags,
                                                                               bool createMissingTags,
                                                                               CallContext context) {
  return guarded(copyContext(DiagnosticAction::copyKeywords, copyNotes, copyTags),
                 [api = m_api, kept = m_kept,
                  body = copyBody(sourceUuids, destinationContextUuid, copyNotes, copyTags, createMissingTags),
                  context]() -> Task<KeywordCopyResultBo> {
                   // Dropping works per owner and namespace, not per context, so pages of contexts
                   // other than the destination go as well.
                   co_return co_await kept->write<KeywordCopyResultBo>([&]() -> Task<KeywordCopyResultBo> {
                     co_return KeywordCopyResultDtoMapper::toBo(co_await api->copyKeywords(body, context));
                   });
                 });
}

// A preview stores nothing and bypasses KeptPages::write; migrateKeywords is the call that drops
// pages.
Task<Result<KeywordMigrationPreviewBo>> DjangoPortfolioResearchService::previewKeywordMigration(
    QString temporaryAppUuid, QString destinationTrackedAppUuid, CallContext context) {
  KeywordMigrationPreviewRequestDto body{.temporaryAppUuid = temporaryAppUuid,
                                         .destinationTrackedAppUuid = destinationTrackedAppUuid};
  return guarded(djangoPortfolioResearchServiceKeywordsContext(DiagnosticAction::previewKeywordMigration),
                 [api = m_api, body = std::move(body), context]() -> Task<KeywordMigrationPreviewBo> {
                   co_return KeywordMigrationPreviewDtoMapper::toBo(co_await api->previewKeywordMigration(body, context));
                 });
}

Task<Result<KeywordMigrationResultBo>> DjangoPortfolioResearchService::migrateKeywords(
    QString temporaryAppUuid, QString destinationTrackedAppUuid, QList<KeywordMigrationMappingBo> mappings,
    bool copyNotes, bool copyTags, QString ownerKey, CallContext context) {
  return guarded(copyContext(DiagnosticAction::migrateKeywords, copyNotes, copyTags),
                 [api = m_api, kept = m_kept,
                  body = migrationBody(temporaryAppUuid, destinationTrackedAppUuid, mappings, copyNotes, copyTags),
                  ownerKey, context]() -> Task<KeywordMigrationResultBo> {
                   // The one write that passes its own namespace list, so the named owner's
                   // appContexts entries are dropped along with the keyword pages.
                   co_return co_await kept->write<KeywordMigrationResultBo>(
                       [&]() -> Task<KeywordMigrationResultBo> {
                         co_return KeywordMigrationResultDtoMapper::toBo(co_await api->migrateKeywords(body, context));
                       },
                       ownerKey, kDroppedAfterMigrating);
                 });
}

Task<Result<QList<UserTagBo>>> DjangoPortfolioResearchService::tags() {
  return guarded(djangoPortfolioResearchServiceKeywordsContext(DiagnosticAction::tags), [api = m_api]() -> Task<QList<UserTagBo>> {
    const QList<UserTagDto> dtos = co_await api->tags();
    co_return mappedList(dtos, &UserTagDtoMapper::toBo);
  });
}

// Not sent through KeptPages::write: a page kept earlier cannot show a tag that did not exist yet.
Task<Result<UserTagBo>> DjangoPortfolioResearchService::createTag(QString name, QString color, CallContext context) {
  return guarded(djangoPortfolioResearchServiceKeywordsContext(DiagnosticAction::createTag),
                 [api = m_api, body = TagWriteDto{name, color}, context]() -> Task<UserTagBo> {
                   co_return UserTagDtoMapper::toBo(co_await api->createTag(body, context));
                 });
}

Task<Result<UserTagBo>> DjangoPortfolioResearchService::updateTag(QString tagUuid, QString name, QString color,
                                                                  CallContext context) {
  return guarded(djangoPortfolioResearchServiceKeywordsContext(DiagnosticAction::updateTag),
                 [api = m_api, kept = m_kept, tagUuid, body = TagWriteDto{name, color}, context]() -> Task<UserTagBo> {
                   // Rows show their tags' names and colours.
                   co_return co_await kept->write<UserTagBo>([&]() -> Task<UserTagBo> {
                     co_return UserTagDtoMapper::toBo(co_await api->updateTag(tagUuid, body, context));
                   });
                 });
}

Task<Result<int>> DjangoPortfolioResearchService::deleteTag(QString tagUuid, CallContext context) {
  return guarded(djangoPortfolioResearchServiceKeywordsContext(DiagnosticAction::deleteTag),
                 [api = m_api, kept = m_kept, tagUuid, context]() -> Task<int> {
                   co_return co_await kept->write<int>([&]() -> Task<int> {
                     const TagDeleteResultDto answer = co_await api->deleteTag(tagUuid, context);
                     // The number returned is that of affected relations, not of deleted tags.
                     co_return answer.affectedRelations;
                   });
                 });
}

Task<Result<BatchKeywordResultBo>> DjangoPortfolioResearchService::updateTagRelations(QString tagUuid,
                                                                                      QList<QString> uuids,
                                                                                      bool assign,
                                                                                      CallContext context) {
  return guarded(selectionContext(DiagnosticAction::updateTagRelations, uuids.size()),
                 [api = m_api, kept = m_kept, body = relationBody(tagUuid, uuids, assign),
                  context]() -> Task<BatchKeywordResultBo> {
                   // Assigning and removing both change the tags shown on rows, so either
                   // direction drops the kept pages.
                   co_return co_await kept->write<BatchKeywordResultBo>([&]() -> Task<BatchKeywordResultBo> {
                     co_return BatchKeywordResultDtoMapper::toBo(co_await api->updateTagRelations(body, context));
                   });
                 });
}

}  // namespace qv
