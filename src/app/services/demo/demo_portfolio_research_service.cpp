/*
 * Answers the keyword research calls of the demo workspace by computing them from the repository's
 * catalogue. A keyword list passes through three steps in a fixed order: `narrowed` drops what the
 * filter rejects, `sort` orders the rest and `demoPage` cuts out the page, so the reported count
 * is that of the filtered list. Column filters turn a keyword's field into Json through
 * `fieldValue` and judge it in `matches`, while sorting compares the typed fields directly through
 * `compareValues`. The service's only state is the shared repository, and nothing a caller does is
 * remembered between calls.
 */
#include "services/demo/demo_portfolio_research_service.h"

#include "core/guarded.h"
#include "core/utc_time.h"
#include "services/demo/demo_paging.h"

#include <algorithm>
#include <compare>
#include <set>

namespace qv {

namespace {

DiagnosticContext demoPortfolioResearchServiceKeywordsContext(DiagnosticAction action) { return {.area = DiagnosticArea::keywords, .action = action}; }

// The keyword's value of a filter field; null when it has none. The filter dialog names fields
// as the server does ("rank_change", "difficulty_confidence", "state", "created_at",
// "updated_at"); the shorter names are kept for filters stored before. A demo keyword was added
// when it last changed, so both dates are its `updatedAt`, as ISO-8601 UTC text.
Json fieldValue(const TrackedKeywordBo& keyword, const QString& field) {
  // An absent optional becomes a JSON null rather than 0 or an empty text. The null and empty
  // operators depend on this, and so does the failure of the ordered comparisons on a keyword
  // without a rank.
  const auto optionalJson = [](const auto& value) { return value ? toJsonValue(*value) : Json(nullptr); };
  if (field == QLatin1String("keyword")) return toJsonValue(keyword.keyword);
  if (field == QLatin1String("rank") || field == QLatin1String("position")) return optionalJson(keyword.rank);
  if (field == QLatin1String("rank_change") || field == QLatin1String("change")) return optionalJson(keyword.rankChange);
  if (field == QLatin1String("popularity")) return optionalJson(keyword.popularity);
  if (field == QLatin1String("difficulty")) return optionalJson(keyword.difficulty);
  if (field == QLatin1String("difficulty_confidence")) return optionalJson(keyword.difficultyConfidence);
  if (field == QLatin1String("note")) return optionalJson(keyword.note);
  if (field == QLatin1String("state")) return toJsonValue(keyword.state);
  if (field == QLatin1String("created_at") || field == QLatin1String("updated_at")) return utcJson(keyword.updatedAt);
  // An unknown field reads as a missing value instead of raising an error. A filter on it
  // therefore fails gt, gte, lt and lte but passes isNull and isEmpty, and it passes neq whenever
  // the filter's own value is not null.
  return Json(nullptr);
}

// Must name the same fields that `fieldValue` answers with a date. A date field left out here
// would go through `numberOf`, which cannot read ISO text, and its gt and lt filters would match
// nothing.
bool isDemoDateField(const QString& field) {
  return field == QLatin1String("created_at") || field == QLatin1String("updated_at");
}

// A date field compares as instants: the filter's text is any date the server reads ("2026-12-01",
// a full timestamp); one that does not read fails every comparison.
std::optional<double> demoDateSeconds(const Json& value) {
  // Missing values and plain numbers stop here, so a number given as the filter value of a date
  // field is not taken for a timestamp.
  if (!value.is_string()) return std::nullopt;
  const ParsedUtcDate parsed = parseUtcDate(value);
  if (!parsed.value) return std::nullopt;
  return static_cast<double>(parsed.value->seconds());
}

// A text as is, a number in its shortest decimal form (a real always with a point: "23.0"),
// nothing as the empty text.
QString demoPortfolioResearchServiceTextOf(const Json& value) {
  // Has to come before the dump below, which would turn null into the four letters "null" and let
  // a contains filter for "nul" match keywords without a value.
  if (value.is_null()) return {};
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  return QString::fromStdString(value.dump());
}

// Accepts numbers held as text, so a filter value typed as "12" can be compared with a rank of 12.
// Null becomes the empty text, which does not parse, and so gives no number.
std::optional<double> numberOf(const Json& value) {
  if (value.is_number()) return value.get<double>();
  bool ok = false;
  const double number = demoPortfolioResearchServiceTextOf(value).toDouble(&ok);
  return ok ? std::optional<double>(number) : std::nullopt;
}

// Decides whether one keyword passes one column filter. The field alone chooses between date and
// number reading, and both sides are then read the same way.
bool matches(const TrackedKeywordBo& keyword, const KeywordFilterBo& filter) {
  const Json value = fieldValue(keyword, filter.field);
  const bool dates = isDemoDateField(filter.field);
  const auto operand = [dates](const Json& side) { return dates ? demoDateSeconds(side) : numberOf(side); };
  // Both sides must be readable, otherwise the comparison is false in either direction: a keyword
  // without a rank passes neither "rank < 10" nor "rank >= 10".
  const auto compared = [&](auto holds) {
    const std::optional<double> left = operand(value);
    const std::optional<double> right = operand(filter.value);
    return left && right && holds(*left, *right);
  };
  // The numeric test comes first so that rank 5 equals a filter value stored as the text "5". The
  // plain JSON comparison then covers texts, and also null against null. It respects case, unlike
  // `contains`: "Photo" does not equal "photo". Dates are equal only when both give the same
  // number of seconds, not when they merely share a day.
  const auto equal = [&] {
    const std::optional<double> left = operand(value);
    const std::optional<double> right = operand(filter.value);
    return (left && right && *left == *right) || value == filter.value;
  };
  // Works on the text form of whatever the field holds, ignoring case, so rank 123 contains "2".
  // An empty filter text is contained in everything, even in a missing value.
  const auto contains = [&] { return demoPortfolioResearchServiceTextOf(value).toLower().contains(demoPortfolioResearchServiceTextOf(filter.value).toLower()); };
  switch (filter.operator_) {
    case KeywordFilterOperatorBo::eq: return equal();
    // As a plain negation this lets missing values through: a keyword without a rank passes "rank
    // neq 5", although it would fail both "rank > 5" and "rank < 5". `notContains` behaves
    // likewise for any filter text that is not empty.
    case KeywordFilterOperatorBo::neq: return !equal();
    case KeywordFilterOperatorBo::gt: return compared([](double l, double r) { return l > r; });
    case KeywordFilterOperatorBo::gte: return compared([](double l, double r) { return l >= r; });
    case KeywordFilterOperatorBo::lt: return compared([](double l, double r) { return l < r; });
    case KeywordFilterOperatorBo::lte: return compared([](double l, double r) { return l <= r; });
    case KeywordFilterOperatorBo::contains: return contains();
    case KeywordFilterOperatorBo::notContains: return !contains();
    case KeywordFilterOperatorBo::isNull: return value.is_null();
    case KeywordFilterOperatorBo::isNotNull: return !value.is_null();
    // Wider than isNull: a note that is present but holds an empty text is empty without being
    // null. The two empty operators are exact opposites.
    case KeywordFilterOperatorBo::isEmpty: return value.is_null() || demoPortfolioResearchServiceTextOf(value).isEmpty();
    case KeywordFilterOperatorBo::isNotEmpty: return !value.is_null() && !demoPortfolioResearchServiceTextOf(value).isEmpty();
  }
  // Reached only by an operator value without a case above; such a filter lets no keyword through.
  return false;
}

// A missing value sorts after a present one; two missing ones are equal.
template <typename T>
std::weak_ordering compareValues(const std::optional<T>& left, const std::optional<T>& right) {
  // The both-missing case must be settled first. Without it two missing values would each sort
  // after the other, which is not a valid ordering for the sort.
  if (!left && !right) return std::weak_ordering::equivalent;
  if (!left) return std::weak_ordering::greater;
  if (!right) return std::weak_ordering::less;
  if (*left < *right) return std::weak_ordering::less;
  if (*right < *left) return std::weak_ordering::greater;
  return std::weak_ordering::equivalent;
}

// The movement over the whole trend, positive when the position number went down: a trend of 12,
// 9, 5 gives 12 - 5 = 7, and 5, 9, 12 gives -7. Only the two ends count, and both must be above
// zero for the difference to be used. With fewer than two points, or an end at zero or below, the
// keyword's own `rankChange` stands in, which may itself be missing.
std::optional<int> trendChange(const TrackedKeywordBo& keyword) {
  if (keyword.trend.size() >= 2 && keyword.trend.first() > 0 && keyword.trend.last() > 0)
    return keyword.trend.first() - keyword.trend.last();
  return keyword.rankChange;
}

}  // namespace

DemoPortfolioResearchService::DemoPortfolioResearchService(std::shared_ptr<DemoFixtureRepository> repository)
    : m_repository(std::move(repository)) {}

Task<Result<QList<MarketContextBo>>> DemoPortfolioResearchService::contexts(QString, QString ownerUuid) {
  // The lambda holds its own copies of the shared pointer and the id and does not capture `this`,
  // so the work does not depend on the service object still being there.
  return guarded(demoPortfolioResearchServiceKeywordsContext(DiagnosticAction::contexts),
                 [repository = m_repository, ownerUuid]() -> Task<QList<MarketContextBo>> {
                   const DemoAppProfile app = repository->appByPortfolioUuid(ownerUuid);
                   const DemoCatalog& catalog = repository->catalog();
                   QList<MarketContextBo> contexts;
                   // The index is needed as well as the store: it becomes the sort order, and
                   // index 0 marks the context that counts as last selected.
                   for (qsizetype j = 0; j < app.stores.size(); ++j) {
                     const QString& store = app.stores[j];
                     contexts.append(MarketContextBo{
                         .uuid = repository->contextUuidFor(app, store, catalog),
                         .ownerUuid = ownerUuid,
                         .storefront = store,
                         .platform = QStringLiteral("ios"),
                         .enabled = true,
                         .sortOrder = static_cast<int>(j),
                         .lastSelected = j == 0 ? std::optional<Instant>(repository->closedDayUtc()) : std::nullopt});
                   }
                   co_return contexts;
                 });
}

// Looks the context up without recording the choice. The answer carries a last-selected time for
// whichever store was asked for, yet a later `contexts` call still marks the first store.
Task<Result<MarketContextBo>> DemoPortfolioResearchService::selectContext(QString contextUuid, CallContext) {
  return guarded(demoPortfolioResearchServiceKeywordsContext(DiagnosticAction::selectContext),
                 [repository = m_repository, contextUuid]() -> Task<Result<MarketContextBo>> {
                   const DemoCatalog& catalog = repository->catalog();
                   for (const DemoAppProfile& app : catalog.apps) {
                     for (qsizetype j = 0; j < app.stores.size(); ++j) {
                       // The id is not taken apart; it is generated again for each app and store
                       // until one agrees. This has to be the same generator `contexts` uses, or
                       // the ids handed out there would not be found here.
                       if (repository->contextUuidFor(app, app.stores[j], catalog) != contextUuid) continue;
                       co_return Success{MarketContextBo{.uuid = contextUuid,
                                                         .ownerUuid = app.uuid,
                                                         .storefront = app.stores[j],
                                                         .platform = QStringLiteral("ios"),
                                                         .enabled = true,
                                                         .sortOrder = static_cast<int>(j),
                                                         .lastSelected = repository->closedDayUtc()}};
                     }
                   }
                   co_return demoMissingMarketFailure();
                 });
}

// The arguments are unnamed because none is looked at: even a context that already exists gets the
// refusal. The other refused calls below work the same way.
Task<Result<MarketContextBo>> DemoPortfolioResearchService::createContext(QString, QString, QString, CallContext) {
  return demoReadOnly<MarketContextBo>();
}

// Takes the list by value and removes from that copy, so the caller's list stays whole and the
// survivors keep their relative order. A keyword must pass all the conditions; an empty filter
// removes nothing.
QList<TrackedKeywordBo> DemoPortfolioResearchService::narrowed(QList<TrackedKeywordBo> keywords,
                                                               const KeywordListFilter& filter) {
  // Trimming first means a search of only spaces counts as no search.
  const QString search = filter.search.trimmed().toLower();
  const auto passes = [&](const TrackedKeywordBo& keyword) {
    if (!search.isEmpty() && !keyword.keyword.toLower().contains(search)) return false;
    // Three states: unset lets both kinds through, true keeps the favourites and false keeps only
    // the others.
    if (filter.favorite && keyword.isFavorite != *filter.favorite) return false;
    std::set<QString> tagUuids;
    for (const KeywordTagBo& tag : keyword.tags) tagUuids.insert(tag.uuid);
    // Included tags add up, so with two of them a keyword needs both, while a single excluded tag
    // is enough to drop it. A tag named in both lists leaves no keyword.
    for (const QString& tag : filter.includeTags)
      if (!tagUuids.contains(tag)) return false;
    for (const QString& tag : filter.excludeTags)
      if (tagUuids.contains(tag)) return false;
    // Column filters are joined with "and"; with none given, `all_of` is true and the keyword
    // stays.
    return std::all_of(filter.filters.cbegin(), filter.filters.cend(),
                       [&keyword](const KeywordFilterBo& each) { return matches(keyword, each); });
  };
  keywords.removeIf([&passes](const TrackedKeywordBo& keyword) { return !passes(keyword); });
  return keywords;
}

// Picks one ascending comparison and a direction, then sorts in place. The lambdas capture
// nothing, which is what allows them to be stored in the plain function pointer.
void DemoPortfolioResearchService::sort(QList<TrackedKeywordBo>& keywords, KeywordSortBo ordering) {
  using Compare = std::weak_ordering (*)(const TrackedKeywordBo&, const TrackedKeywordBo&);
  // The sort below calls this pointer without testing it, so each ordering needs a case that sets
  // it, including any added to the enum later.
  Compare compare = nullptr;
  bool descending = false;
  switch (ordering) {
    // Orders by `updatedAt`, the same time `fieldValue` reports as "created_at", so the sort
    // agrees with the column filter. Wrapping the values in optionals only serves to reuse
    // `compareValues`.
    case KeywordSortBo::createdDesc:
      descending = true;
      compare = [](const TrackedKeywordBo& a, const TrackedKeywordBo& b) {
        return compareValues(std::optional(a.updatedAt), std::optional(b.updatedAt));
      };
      break;
    case KeywordSortBo::keywordAsc:
    case KeywordSortBo::keywordDesc:
      descending = ordering == KeywordSortBo::keywordDesc;
      compare = [](const TrackedKeywordBo& a, const TrackedKeywordBo& b) {
        return compareValues(std::optional(a.keyword), std::optional(b.keyword));
      };
      break;
    case KeywordSortBo::rankAsc:
    case KeywordSortBo::rankDesc:
      descending = ordering == KeywordSortBo::rankDesc;
      // Ascending puts the best position first and the keywords without a rank last: 3, 18, none.
      compare = [](const TrackedKeywordBo& a, const TrackedKeywordBo& b) { return compareValues(a.rank, b.rank); };
      break;
    case KeywordSortBo::changeAsc:
    case KeywordSortBo::changeDesc:
      descending = ordering == KeywordSortBo::changeDesc;
      compare = [](const TrackedKeywordBo& a, const TrackedKeywordBo& b) {
        return compareValues(a.rankChange, b.rankChange);
      };
      break;
    case KeywordSortBo::popularityAsc:
    case KeywordSortBo::popularityDesc:
      descending = ordering == KeywordSortBo::popularityDesc;
      compare = [](const TrackedKeywordBo& a, const TrackedKeywordBo& b) {
        return compareValues(a.popularity, b.popularity);
      };
      break;
    case KeywordSortBo::difficultyAsc:
    case KeywordSortBo::difficultyDesc:
      descending = ordering == KeywordSortBo::difficultyDesc;
      compare = [](const TrackedKeywordBo& a, const TrackedKeywordBo& b) {
        return compareValues(a.difficulty, b.difficulty);
      };
      break;
    case KeywordSortBo::trendAsc:
    case KeywordSortBo::trendDesc:
      descending = ordering == KeywordSortBo::trendDesc;
      compare = [](const TrackedKeywordBo& a, const TrackedKeywordBo& b) {
        // Compares the computed movement, not the stored change. Ascending therefore starts with
        // the biggest fall: -7 for a trend from 5 to 12 comes before 7 for one from 12 to 5.
        return compareValues(trendChange(a), trendChange(b));
      };
      break;
    // No direction is set because "less" already puts a favourite in front. Within each of the two
    // groups the stable sort keeps the order the list arrived in.
    case KeywordSortBo::favoritesFirst:
      compare = [](const TrackedKeywordBo& a, const TrackedKeywordBo& b) {
        return a.isFavorite == b.isFavorite ? std::weak_ordering::equivalent
                                            : (a.isFavorite ? std::weak_ordering::less : std::weak_ordering::greater);
      };
      break;
  }
  std::stable_sort(keywords.begin(), keywords.end(),
                   [compare, descending](const TrackedKeywordBo& a, const TrackedKeywordBo& b) {
                     // Descending swaps the arguments instead of reversing the sorted list, so
                     // equal keywords keep their incoming order in both directions. The swap also
                     // turns the missing values round: ranks 3, none, 18 come out as none, 18, 3.
                     return descending ? compare(b, a) < 0 : compare(a, b) < 0;
                   });
}

Task<Result<PageBo<TrackedKeywordBo>>> DemoPortfolioResearchService::keywords(QString contextUuid,
                                                                              KeywordSortBo ordering, QString, int page,
                                                                              int pageSize, KeywordListFilter filter) {
  const DiagnosticContext context{.area = DiagnosticArea::keywords,
                                  .action = DiagnosticAction::keywords,
                                  .variables = {DiagnosticVariable(DiagnosticVariableName::page, page),
                                                DiagnosticVariable(DiagnosticVariableName::pageSize, pageSize)}};
  return guarded(context, [repository = m_repository, contextUuid, ordering, page, pageSize,
                           filter]() -> Task<PageBo<TrackedKeywordBo>> {
    const DemoAppProfile app = repository->appByContextUuid(contextUuid);
    const QString storefront = repository->storefrontForContext(contextUuid);
    // Narrowing and sorting must cover the whole list before it is cut. With 120 keywords left,
    // page 2 of 50 holds the sorted rows 51 to 100 and still reports 120.
    QList<TrackedKeywordBo> keywords = narrowed(repository->keywords(app, storefront, repository->catalog()), filter);
    sort(keywords, ordering);
    co_return demoPage(keywords, page, pageSize);
  });
}

Task<Result<std::optional<CachedKeywordPageBo>>> DemoPortfolioResearchService::cachedKeywords(QString, KeywordSortBo,
                                                                                            QString, int, int,
                                                                                            KeywordListFilter) {
  // Having nothing cached is reported as a success with an empty optional, so a caller must test
  // the optional and not only the result.
  co_return Success<std::optional<CachedKeywordPageBo>>{std::nullopt};
}

Task<Result<BatchKeywordResultBo>> DemoPortfolioResearchService::addKeywords(QString, QList<QString>, QString,
                                                                             CallContext) {
  return demoReadOnly<BatchKeywordResultBo>();
}

Task<Result<BatchKeywordResultBo>> DemoPortfolioResearchService::deleteKeywords(QList<QString>, QString, CallContext) {
  return demoReadOnly<BatchKeywordResultBo>();
}

// Changes nothing by itself, but it is refused together with the deletion it would prepare.
// `previewKeywordMigration` follows the same rule.
Task<Result<KeywordDeleteImpactBo>> DemoPortfolioResearchService::keywordDeleteImpact(QList<QString>, CallContext) {
  return demoReadOnly<KeywordDeleteImpactBo>();
}

Task<Result<TrackedKeywordBo>> DemoPortfolioResearchService::updateKeywordNote(QString, std::optional<QString>, Instant,
                                                                               CallContext) {
  return demoReadOnly<TrackedKeywordBo>();
}

Task<Result<TrackedKeywordBo>> DemoPortfolioResearchService::updateKeywordFavorite(QString, bool, CallContext) {
  return demoReadOnly<TrackedKeywordBo>();
}

Task<Result<int>> DemoPortfolioResearchService::clearKeywordNotes(QList<QString>, CallContext) {
  return demoReadOnly<int>();
}

Task<Result<KeywordCopyResultBo>> DemoPortfolioResearchService::copyKeywords(QList<QString>, QString, bool, bool, bool,
                                                                             CallContext) {
  return demoReadOnly<KeywordCopyResultBo>();
}

Task<Result<KeywordMigrationPreviewBo>> DemoPortfolioResearchService::previewKeywordMigration(QString, QString,
                                                                                            CallContext) {
  return demoReadOnly<KeywordMigrationPreviewBo>();
}

Task<Result<KeywordMigrationResultBo>> DemoPortfolioResearchService::migrateKeywords(QString, QString,
                                                                                     QList<KeywordMigrationMappingBo>,
                                                                                     bool, bool, QString, CallContext) {
  return demoReadOnly<KeywordMigrationResultBo>();
}

Task<Result<QList<UserTagBo>>> DemoPortfolioResearchService::tags() {
  return guarded(demoPortfolioResearchServiceKeywordsContext(DiagnosticAction::tags), [repository = m_repository]() -> Task<QList<UserTagBo>> {
    const DemoCatalog& catalog = repository->catalog();
    // Calling `first()` on an empty QList is undefined, so the empty catalogue has to be ruled out
    // before the next line. The throw sits inside the guarded task, not in the caller.
    if (catalog.apps.isEmpty()) throw std::out_of_range("the demo catalogue has no apps");
    co_return DemoFixtureRepository::tags(catalog.apps.first());
  });
}

Task<Result<UserTagBo>> DemoPortfolioResearchService::createTag(QString, QString, CallContext) {
  return demoReadOnly<UserTagBo>();
}

Task<Result<UserTagBo>> DemoPortfolioResearchService::updateTag(QString, QString, QString, CallContext) {
  return demoReadOnly<UserTagBo>();
}

Task<Result<int>> DemoPortfolioResearchService::deleteTag(QString, CallContext) { return demoReadOnly<int>(); }

Task<Result<BatchKeywordResultBo>> DemoPortfolioResearchService::updateTagRelations(QString, QList<QString>, bool,
                                                                                    CallContext) {
  return demoReadOnly<BatchKeywordResultBo>();
}

}  // namespace qv
