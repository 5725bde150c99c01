// The MCP tools: the catalogue, the argument checks, the service calls and the shape of each
// result.
#include "services/mcp/mcp_read_tools.h"

#include "core/app_error_code.h"
#include "core/format_error.h"
#include "core/text_length.h"
#include "core/result.h"
#include "core/utc_time.h"
#include "services/http/interceptors/idempotency_scope.h"
#include "services/insights/market_insights_service.h"
#include "services/mcp/mcp_protocol_error.h"
#include "services/mcp/mcp_tool_arguments.h"
#include "services/portfolio/portfolio_service.h"
#include "services/research/portfolio_research_service.h"
#include "services/storage/local_cache_service.h"

#include <QLoggingCategory>

#include <algorithm>
#include <iterator>
#include <cstdint>
#include <limits>

namespace qv {

namespace {

Q_LOGGING_CATEGORY(lcMcpTools, "quorvanta.mcp")

using Services = McpReadTools::Services;
namespace args = mcp_arguments;

// ---- the catalogue ----

Json stringSchema() { return {{"type", "string"}}; }
// Used for "limit" and "page_size" alike. The schema only tells clients the range; the value a
// tool works with is the one args::limit reads.
Json limitSchema() { return {{"type", "integer"}, {"minimum", 1}, {"maximum", 100}}; }
// Also describes the keyword texts of add_keywords, not just lists of ids.
Json idListSchema() {
  return {{"type", "array"}, {"minItems", 1}, {"maxItems", 100}, {"items", stringSchema()}};
}
// The enum tells clients the one accepted value; requireConfirmation is what enforces it.
Json confirmationSchema() { return {{"type", "string"}, {"enum", Json::array({"DELETE"})}}; }

// With no required list the key is left out of the schema altogether, as for list_apps, instead of
// being sent as null.
Json tool(const char* name, const char* description, std::optional<Json> required, Json properties) {
  Json schema = {{"type", "object"}};
  if (required) schema["required"] = *required;
  schema["properties"] = std::move(properties);
  return {{"name", name}, {"description", description}, {"inputSchema", std::move(schema)}};
}

// These names must match the rows of kReads and kWrites, by which calls are looked up. A tool
// listed only here would be offered to clients and then answered as unknown. The schemas aren't
// consulted when a call arrives, so every limit that matters has to be checked again in the tool's
// function.
Json buildCatalogue() {
  return Json::array({
      tool("list_apps", "Lists apps in the current portfolio.", std::nullopt,
           {{"limit", limitSchema()}, {"offset", {{"type", "integer"}, {"minimum", 0}}}}),
      tool("get_app_keywords", "Lists tracked keywords for an app.", Json::array({"app_uuid"}),
           {{"app_uuid", stringSchema()}, {"limit", limitSchema()}}),
      tool("search_rankings", "Reads ranking history.", Json::array({"context_uuid"}),
           {{"context_uuid", stringSchema()},
            {"keyword_uuids", {{"type", "array"}, {"maxItems", 8}, {"items", stringSchema()}}}}),
      tool("get_app_ratings", "Reads rating history for one market context.", Json::array({"context_uuid"}),
           {{"context_uuid", stringSchema()}, {"storefront", stringSchema()}}),
      tool("search_app_store", "Searches the App Store catalog.", Json::array({"query", "storefront"}),
           {{"query", stringSchema()}, {"storefront", stringSchema()}, {"platform", stringSchema()}}),
      tool("get_keyword_suggestions", "Lists keyword suggestions.", Json::array({"context_uuid", "source_app_uuid"}),
           {{"context_uuid", stringSchema()}, {"source_app_uuid", stringSchema()}, {"limit", limitSchema()}}),
      tool("add_app", "Adds an App Store app to the current user portfolio.",
           Json::array({"store_app_id", "storefront", "idempotency_key"}),
           {{"store_app_id", stringSchema()},
            {"storefront", stringSchema()},
            {"platform", stringSchema()},
            {"folder_uuid", {{"type", Json::array({"string", "null"})}}},
            {"idempotency_key", stringSchema()}}),
      tool("add_keywords", "Adds up to 100 keywords to one private market context.",
           Json::array({"context_uuid", "keywords", "idempotency_key"}),
           {{"context_uuid", stringSchema()}, {"keywords", idListSchema()}, {"idempotency_key", stringSchema()}}),
      tool("delete_keywords", "Deletes private tracked keywords after explicit confirmation.",
           Json::array({"keyword_uuids", "confirmation", "idempotency_key"}),
           {{"keyword_uuids", idListSchema()},
            {"confirmation", confirmationSchema()},
            {"idempotency_key", stringSchema()}}),
      tool("set_keyword_note", "Updates a private keyword note using optimistic concurrency.",
           Json::array({"keyword_uuid", "expected_updated_at", "idempotency_key"}),
           {{"keyword_uuid", stringSchema()},
            {"note", {{"type", Json::array({"string", "null"})}, {"maxLength", 4000}}},
            {"expected_updated_at", stringSchema()},
            {"idempotency_key", stringSchema()}}),
      tool("set_keyword_tag", "Assigns or removes a private tag from tracked keywords.",
           Json::array({"tag_uuid", "keyword_uuids", "assign", "idempotency_key"}),
           {{"tag_uuid", stringSchema()},
            {"keyword_uuids", idListSchema()},
            {"assign", {{"type", "boolean"}}},
            {"idempotency_key", stringSchema()}}),
      tool("manage_tag", "Creates, updates or explicitly deletes a private tag.",
           Json::array({"action", "idempotency_key"}),
           {{"action", {{"type", "string"}, {"enum", Json::array({"create", "update", "delete"})}}},
            {"tag_uuid", stringSchema()},
            {"name", {{"type", "string"}, {"maxLength", 64}}},
            {"color", stringSchema()},
            {"confirmation", confirmationSchema()},
            {"idempotency_key", stringSchema()}}),
      tool("extract_competitors_keywords", "Extracts paginated keyword candidates from one competitor.",
           Json::array({"tracked_keyword_uuid", "source_app_uuid", "idempotency_key"}),
           {{"tracked_keyword_uuid", stringSchema()},
            {"source_app_uuid", stringSchema()},
            {"page_size", limitSchema()},
            {"idempotency_key", stringSchema()}}),
  });
}

// ---- shaping ----

constexpr qsizetype kMaxNoteLength = 4000;
// The same number as maxItems in the catalogue entry of search_rankings; change both together. A
// longer list is refused, not cut.
constexpr int kMaxRankingKeywords = 8;
// Store results past this count are dropped without an error, unlike the keyword limit above.
constexpr qsizetype kMaxStoreResults = 100;

// The result goes out twice, as serialized text and as structured content, so a client may read
// either. isError is constantly false because a failed tool throws and never gets this far.
Json envelope(const Json& result) {
  return {{"content", Json::array({{{"type", "text"}, {"text", result.dump()}}})},
          {"structuredContent", result},
          {"isError", false}};
}

// Turns a service failure into the exception that the server answers as a JSON-RPC error. The
// message is just the name of the error code, so a client gets none of the failure's further
// details. On success the value is moved out of the parameter, which is the function's own copy.
template <typename T>
T unwrap(Result<T> result) {
  if (result.isFailure()) throw McpProtocolError(mcp_codes::kServiceFailure, valueName(result.error().code()));
  return std::move(result).value();
}

Json isoText(Instant instant) { return UtcDateTimeJsonConverter::toJson(instant); }

// The shared answer of the keyword batches. A batch is partial as soon as one value is rejected: 3
// added and 2 rejected is partial, while 5 duplicates and none rejected isn't.
Json batchJson(const BatchKeywordResultBo& batch) {
  return JsonOut()
      .put("added", batch.added)
      .put("duplicate", batch.duplicate)
      .put("rejected", batch.rejected)
      .put("rejected_values", batch.rejectedValues)
      .put("affected", batch.affected)
      .put("partial", batch.rejected > 0)
      .json();
}

// Serves two tools whose rows differ in one field: with the flag set each row tells whether the
// keyword is already tracked, without it the row gives the frequency.
Json suggestionsJson(const SuggestionPageBo& suggestions, bool alreadyTracked) {
  Json items = Json::array();
  for (const KeywordSuggestionBo& suggestion : suggestions.page.items) {
    JsonOut item;
    item.put("keyword_uuid", suggestion.keywordUuid)
        .put("keyword", suggestion.keyword)
        .put("popularity", suggestion.popularity)
        .put("difficulty", suggestion.difficulty);
    if (alreadyTracked) item.put("already_tracked", suggestion.alreadyTracked);
    else item.put("frequency", suggestion.frequency);
    items.push_back(std::move(item).json());
  }
  return {{"items", std::move(items)}, {"has_next", suggestions.page.hasNextPage()}};
}

// "DELETE", exactly; anything else, absence included, is refused.
void requireConfirmation(const Json& arguments) {
  // The comparison is case-sensitive and takes no other kind of value, so "delete" and true are
  // refused as well. The kind is tested before the text is read.
  const Json* value = args::find(arguments, "confirmation");
  if (!value || !value->is_string() || value->get<std::string>() != "DELETE")
    throw McpProtocolError(mcp_codes::kConfirmationRequired, QStringLiteral("Explicit confirmation required"));
}

// ---- reads ----

Task<Json> listApps(Services s, Json arguments, int limit) {
  // The service returns the whole portfolio, and the page is cut from it here. An offset past the
  // end is no error: it gives an empty list and has_more false.
  std::int64_t offset = 0;
  if (const Json* value = args::given(arguments, "offset")) {
    if (!value->is_number_integer()) throw McpValueKindError(QStringLiteral("\"offset\" is not an integer."));
    if (value->is_number_unsigned()) {
      // An unsigned value above the signed range is lowered to the largest signed one. A plain
      // cast would turn 2^63 into a negative number, and the client would get an error instead of
      // an empty page.
      offset = static_cast<std::int64_t>(
          std::min<std::uint64_t>(value->get<std::uint64_t>(), std::numeric_limits<std::int64_t>::max()));
    } else {
      offset = value->get<std::int64_t>();
    }
    if (offset < 0) throw McpValueKindError(QStringLiteral("\"offset\" is negative."));
  }
  auto refresh = s.portfolio->refresh(s.ownerKey);
  const PortfolioOverviewBo overview = unwrap(co_await std::move(refresh));
  const auto total = static_cast<std::int64_t>(overview.items.size());
  Json items = Json::array();
  // The count is tested as i - offset because offset + limit could overflow for a huge offset.
  // With 6 apps, offset 4 and limit 3, the loop takes items 4 and 5.
  for (std::int64_t i = offset; i < total && i - offset < limit; ++i) {
    const PortfolioItemBo& item = overview.items[static_cast<qsizetype>(i)];
    items.push_back(JsonOut()
                        .put("uuid", item.uuid)
                        .put("name", item.name)
                        .put("store_app_id", item.storeAppId)
                        .put("platform", item.platform)
                        .put("paused", item.paused)
                        .json());
  }
  // Counted before items is moved into the answer below. In the example of 6 apps and offset 4 it
  // is 2, and 4 + 2 < 6 is false, so nothing more is announced. Past the end it is 0, so the sum
  // can't overflow.
  const auto returned = static_cast<std::int64_t>(items.size());
  co_return Json{{"items", std::move(items)},
                 {"offset", offset},
                 {"limit", limit},
                 {"has_more", offset + returned < total}};
}

// An app can have several market contexts, and one limit covers them all. They are read one after
// another in the order the service gives, so early contexts may use up the limit before later ones
// are asked.
Task<Json> appKeywords(Services s, Json arguments, int limit) {
  const QString appUuid = args::required(arguments, "app_uuid");
  auto contextsCall = s.research->contexts(QStringLiteral("tracked"), appUuid);
  const QList<MarketContextBo> contexts = unwrap(co_await std::move(contextsCall));
  Json items = Json::array();
  for (const MarketContextBo& context : contexts) {
    // What is still missing: with a limit of 50 and 30 rows from the first context, the second is
    // asked for 20. At zero the loop ends without a further request.
    const int wanted = limit - static_cast<int>(items.size());
    if (wanted <= 0) break;
    auto pageCall = s.research->keywords(context.uuid, KeywordSortBo::keywordAsc, s.ownerKey, 1, wanted);
    const PageBo<TrackedKeywordBo> page = unwrap(co_await std::move(pageCall));
    // A server that sends more rows than asked for still gives no more than the limit.
    for (qsizetype i = 0; i < page.items.size() && i < wanted; ++i) {
      const TrackedKeywordBo& keyword = page.items[i];
      items.push_back(JsonOut()
                          .put("uuid", keyword.uuid)
                          .put("keyword_uuid", keyword.keywordUuid)
                          .put("keyword", keyword.keyword)
                          .put("context_uuid", keyword.marketContextUuid)
                          .put("rank", keyword.rank)
                          .put("popularity", keyword.popularity)
                          .put("difficulty", keyword.difficulty)
                          .json());
    }
  }
  co_return Json{{"items", std::move(items)}, {"limit", limit}};
}

// The unnamed last parameter is the row limit that callRead passes to each read tool; ranking
// history has no use for it.
Task<Json> searchRankings(Services s, Json arguments, int) {
  const QString contextUuid = args::required(arguments, "context_uuid");
  QList<QString> keywordUuids;
  if (const Json* value = args::given(arguments, "keyword_uuids")) {
    // The two kinds of refusal are answered differently: a wrong JSON kind becomes an internal
    // error, a list that is too long becomes invalid parameters. Without the argument the service
    // receives an empty list.
    if (!value->is_array()) throw McpValueKindError(QStringLiteral("\"keyword_uuids\" is not a list."));
    if (value->size() > static_cast<std::size_t>(kMaxRankingKeywords))
      throw FormatError(QStringLiteral("\"keyword_uuids\" holds more than %1 items.").arg(kMaxRankingKeywords));
    for (const Json& item : *value) {
      if (!item.is_string()) throw McpValueKindError(QStringLiteral("\"keyword_uuids\" holds a value that is not a text."));
      keywordUuids.append(QString::fromStdString(item.get<std::string>()));
    }
  }
  auto call = s.insights->rankingHistory(contextUuid, std::nullopt, keywordUuids);
  const RankingChartBo chart = unwrap(co_await std::move(call));
  Json dates = Json::array();
  for (const Instant& date : chart.dates) dates.push_back(isoText(date));
  Json series = Json::array();
  for (const RankingSeriesBo& one : chart.series) {
    series.push_back(JsonOut()
                         .put("keyword_uuid", one.trackedKeywordUuid)
                         .put("keyword", one.keyword)
                         .put("positions", one.positions)
                         .json());
  }
  co_return Json{{"generated_at", isoText(chart.generatedAt)}, {"dates", std::move(dates)}, {"series", std::move(series)}};
}

Task<Json> appRatings(Services s, Json arguments, int) {
  const QString contextUuid = args::required(arguments, "context_uuid");
  // A storefront that isn't given reaches the service as absent; no default is put in its place
  // here.
  const std::optional<QString> storefront = args::textOrAbsent(arguments, "storefront");
  auto call = s.insights->ratings(contextUuid, QStringLiteral("total"), s.ownerKey, storefront);
  const RatingsSummaryBo ratings = unwrap(co_await std::move(call));
  Json history = Json::array();
  for (const RatingHistoryPointBo& point : ratings.history) {
    history.push_back(JsonOut()
                          .put("registered_at", isoText(point.registeredAt))
                          .put("value", point.value)
                          .put("storefront", point.storefront)
                          .json());
  }
  co_return JsonOut()
      .put("app_uuid", ratings.appUuid)
      .put("store_app_id", ratings.storeAppId)
      .put("rating_total", ratings.ratingTotal)
      .put("average_rating", ratings.averageRating)
      .put("stale", ratings.stale)
      .put("history", history)
      .json();
}

Task<Json> searchAppStore(Services s, Json arguments, int) {
  const QString query = args::required(arguments, "query");
  const QString storefront = args::required(arguments, "storefront");
  // The default platform is the same one add_app uses, so a search and the add that follows it
  // agree when neither names a platform.
  const QString platform = args::textOrAbsent(arguments, "platform").value_or(QStringLiteral("ios"));
  auto call = s.portfolio->searchApps(AppSearchMode::automatic, platform, query, storefront);
  const QList<AppSearchResultBo> results = unwrap(co_await std::move(call));
  Json items = Json::array();
  for (qsizetype i = 0; i < results.size() && i < kMaxStoreResults; ++i) {
    const AppSearchResultBo& result = results[i];
    items.push_back(JsonOut()
                        .put("app_uuid", result.appUuid)
                        .put("store_app_id", result.storeAppId)
                        .put("title", result.title)
                        .put("developer", result.developerName)
                        .put("rating", result.averageUserRating)
                        .json());
  }
  co_return Json{{"items", std::move(items)}};
}

Task<Json> keywordSuggestions(Services s, Json arguments, int limit) {
  const QString contextUuid = args::required(arguments, "context_uuid");
  const QString sourceAppUuid = args::required(arguments, "source_app_uuid");
  auto call = s.insights->suggestions(contextUuid, limit, sourceAppUuid);
  const SuggestionPageBo suggestions = unwrap(co_await std::move(call));
  co_return suggestionsJson(suggestions, false);
}

// One row of a dispatch table. Reads and writes have different signatures, hence the template over
// the function type.
template <typename Run>
struct NamedTool {
  const char* name;
  Run run;
};

using ReadTool = Task<Json> (*)(Services, Json arguments, int limit);
// The read tools callRead can reach. A new one needs a row here and an entry in buildCatalogue.
constexpr NamedTool<ReadTool> kReads[] = {
    {"list_apps", listApps},           {"get_app_keywords", appKeywords},
    {"search_rankings", searchRankings}, {"get_app_ratings", appRatings},
    {"search_app_store", searchAppStore}, {"get_keyword_suggestions", keywordSuggestions},
};

// Exact, case-sensitive search through a table. It returns a pointer into the static table, valid
// for the whole run, or null for a name that isn't there.
template <typename Named, std::size_t N>
const Named* mcpReadToolsNamed(const Named (&tools)[N], const QString& tool) {
  const auto found = std::find_if(std::begin(tools), std::end(tools),
                                  [&](const Named& entry) { return tool == QLatin1String(entry.name); });
  return found == std::end(tools) ? nullptr : found;
}

Task<Json> callRead(Services s, QString tool, Json arguments) {
  // Read for every read tool, before the name is looked up and even for tools that ignore it, so
  // the functions in kReads needn't parse it themselves.
  const int limit = args::limit(arguments, "limit");
  const auto* read = mcpReadToolsNamed(kReads, tool);
  // Names found in neither table end here, because mcpReadToolsCallTool sends everything that
  // isn't a write to this function.
  if (!read) throw McpProtocolError(mcp_codes::kUnknownTool, QStringLiteral("Unknown tool"));
  auto running = read->run(std::move(s), std::move(arguments), limit);
  co_return co_await std::move(running);
}

// ---- writes ----

Task<Json> addApp(Services s, Json arguments, CallContext context) {
  // As in the other write tools, the arguments are read before the service is called, so a refused
  // argument means that nothing was sent.
  const QString storeAppId = args::required(arguments, "store_app_id");
  const std::optional<QString> folderUuid = args::optional(arguments, "folder_uuid");
  const QString storefront = args::required(arguments, "storefront");
  const QString platform = args::optional(arguments, "platform").value_or(QStringLiteral("ios"));
  // The context comes from IdempotencyScope::run by way of callWrite. A write tool has to hand it
  // on to its service call, since that is how the client's key reaches the write.
  auto call = s.portfolio->trackApp(folderUuid, platform, storeAppId, storefront, context);
  const PortfolioItemBo item = unwrap(co_await std::move(call));
  co_return JsonOut().put("uuid", item.uuid).put("store_app_id", item.storeAppId).put("created", true).json();
}

Task<Json> addKeywords(Services s, Json arguments, CallContext context) {
  const QString contextUuid = args::required(arguments, "context_uuid");
  const QList<QString> keywords = args::strings(arguments, "keywords");
  auto call = s.research->addKeywords(contextUuid, keywords, s.ownerKey, context);
  const Result<BatchKeywordResultBo> result = co_await std::move(call);
  co_return batchJson(unwrap(result));
}

Task<Json> deleteKeywords(Services s, Json arguments, CallContext context) {
  // Checked before the ids are read and before any service is called: an unconfirmed request is
  // answered as unconfirmed even if its list is wrong too.
  requireConfirmation(arguments);
  const QList<QString> uuids = args::strings(arguments, "keyword_uuids");
  auto call = s.research->deleteKeywords(uuids, s.ownerKey, context);
  const Result<BatchKeywordResultBo> result = co_await std::move(call);
  co_return batchJson(unwrap(result));
}

Task<Json> setKeywordNote(Services s, Json arguments, CallContext context) {
  const QString expectedText = args::required(arguments, "expected_updated_at");
  // The text is wrapped in a Json value to go through the same converter that isoText uses for
  // output. A client can therefore send back the updated_at it got from this tool.
  const Instant expectedUpdatedAt = UtcDateTimeJsonConverter::fromJson(Json(expectedText.toStdString()));
  std::optional<QString> note;
  if (const Json* value = args::given(arguments, "note")) {
    if (!value->is_string()) throw FormatError(QStringLiteral("\"note\" must be a text or null."));
    note = QString::fromStdString(value->get<std::string>());
    // Counts code points, not QString's UTF-16 units. An emoji outside the basic plane takes two
    // units but counts once, so 4000 of them pass although size() would say 8000.
    if (codePointCount(*note) > kMaxNoteLength)
      throw FormatError(QStringLiteral("\"note\" must be at most %1 characters.").arg(kMaxNoteLength));
  }
  const QString keywordUuid = args::required(arguments, "keyword_uuid");
  // No note reaches the backend as an empty one, which clears it.
  auto call = s.research->updateKeywordNote(keywordUuid, note, expectedUpdatedAt, context);
  const TrackedKeywordBo keyword = unwrap(co_await std::move(call));
  co_return Json{{"uuid", keyword.uuid.toStdString()}, {"updated_at", isoText(keyword.updatedAt)}};
}

Task<Json> setKeywordTag(Services s, Json arguments, CallContext context) {
  const Json* assign = args::find(arguments, "assign");
  // There is no default: false removes the tag, so a missing value mustn't be taken for it. The
  // number 1 and the text "true" are refused as well.
  if (!assign || !assign->is_boolean()) throw FormatError(QStringLiteral("\"assign\" must be true or false."));
  const bool assigning = assign->get<bool>();
  const QString tagUuid = args::required(arguments, "tag_uuid");
  const QList<QString> uuids = args::strings(arguments, "keyword_uuids");
  auto call = s.research->updateTagRelations(tagUuid, uuids, assigning, context);
  const Result<BatchKeywordResultBo> result = co_await std::move(call);
  co_return batchJson(unwrap(result));
}

Json tagJson(const UserTagBo& tag) { return JsonOut().put("uuid", tag.uuid).put("name", tag.name).put("color", tag.color).json(); }

Task<Json> manageTag(Services s, Json arguments, CallContext context) {
  const QString action = args::required(arguments, "action");
  // Deleting is handled first because it needs only the confirmation and the tag's id, while the
  // code below demands a name and a colour.
  if (action == QLatin1String("delete")) {
    requireConfirmation(arguments);
    const QString tagUuid = args::required(arguments, "tag_uuid");
    auto call = s.research->deleteTag(tagUuid, context);
    const int affected = unwrap(co_await std::move(call));
    co_return Json{{"deleted", true}, {"affected", affected}};
  }
  // Name and colour go as given: the catalogue's 64 is advice, the backend allows up to 128.
  const QString name = args::required(arguments, "name");
  // Read for every action but delete. An update therefore has to send both values, even if just
  // one of them changes, and an unknown action is reported only once both have been read.
  const QString color = args::required(arguments, "color");
  if (action == QLatin1String("create")) {
    auto call = s.research->createTag(name, color, context);
    const Result<UserTagBo> result = co_await std::move(call);
    co_return tagJson(unwrap(result));
  }
  if (action == QLatin1String("update")) {
    const QString tagUuid = args::required(arguments, "tag_uuid");
    auto call = s.research->updateTag(tagUuid, name, color, context);
    const Result<UserTagBo> result = co_await std::move(call);
    co_return tagJson(unwrap(result));
  }
  throw FormatError(QStringLiteral("\"action\" must be create, update or delete."));
}

// It changes nothing on the server, and so sends no write for the key to mark.
Task<Json> extractCompetitorsKeywords(Services s, Json arguments, CallContext) {
  const QString trackedKeywordUuid = args::required(arguments, "tracked_keyword_uuid");
  const QString sourceAppUuid = args::required(arguments, "source_app_uuid");
  // The client's own "page_size" stands in for the limit here, because callWrite passes no limit
  // to its tools.
  const int pageSize = args::limit(arguments, "page_size");
  auto call = s.insights->extractKeywords(pageSize, sourceAppUuid, trackedKeywordUuid);
  const SuggestionPageBo suggestions = unwrap(co_await std::move(call));
  // Asks for the already_tracked field, where get_keyword_suggestions gives the frequency for rows
  // of the same type.
  co_return suggestionsJson(suggestions, true);
}

using WriteTool = Task<Json> (*)(Services, Json arguments, CallContext context);
// A row here decides how a tool is treated, whatever it does: it must bring an idempotency key,
// its success clears the caches, and it is audited and announced as a mutation. That holds for
// extract_competitors_keywords too, although it changes nothing on the server.
constexpr NamedTool<WriteTool> kWrites[] = {
    {"add_app", addApp},
    {"add_keywords", addKeywords},
    {"delete_keywords", deleteKeywords},
    {"set_keyword_note", setKeywordNote},
    {"set_keyword_tag", setKeywordTag},
    {"manage_tag", manageTag},
    {"extract_competitors_keywords", extractCompetitorsKeywords},
};

// Each namespace on its own: one that cannot be cleared does not keep the others.
Task<void> invalidateAfterWrite(Services s) {
  // The same namespaces are cleared after each write tool, for this owner's key alone, without
  // working out which of them the tool affected.
  for (const LocalCacheNamespace cacheNamespace :
       {LocalCacheNamespace::apps, LocalCacheNamespace::trackedKeywords, LocalCacheNamespace::histories}) {
    try {
      auto invalidate = s.cache->invalidate(cacheNamespace, s.ownerKey);
      co_await std::move(invalidate);
    } catch (const std::exception& error) {
      // The write itself succeeded; stale copies expire on their own.
      qCWarning(lcMcpTools) << "Could not clear" << LocalCacheNamespaceStorage::name(cacheNamespace)
                            << "after an assistant write:" << error.what();
    }
  }
}

Task<Json> callWrite(Services s, QString tool, Json arguments, bool allowed, McpAuditCallback recordAudit,
                     McpMutationCallback recordMutation) {
  // Stands outside the try, so a call refused by the gate leaves no audit entry and never reaches
  // the argument checks.
  if (!allowed) throw McpProtocolError(mcp_codes::kPermissionDenied, QStringLiteral("Permission denied"));
  Json result;
  try {
    // Read inside the try, so that a FormatError raised over the key is audited like one over any
    // other argument.
    const QString key = args::required(arguments, "idempotency_key");
    // The lookup can be dereferenced unchecked because mcpReadToolsCallTool comes here only for
    // names that isWrite has found in the same table.
    const WriteTool run = mcpReadToolsNamed(kWrites, tool)->run;
    // The lambda captures copies of the services and arguments, so the write doesn't depend on
    // references into this coroutine. Every service call made by the tool gets the context created
    // for this key.
    auto write = IdempotencyScope::run(
        key, [run, s, arguments](CallContext context) { return run(s, arguments, std::move(context)); });
    result = co_await std::move(write);
    // The order matters: caches are cleared before the mutation is announced, so a receiver that
    // reloads on the signal doesn't find the copies from before the write. The success entry comes
    // after the write has returned, so it never stands for one still under way.
    auto invalidate = invalidateAfterWrite(s);
    co_await std::move(invalidate);
    if (recordAudit) recordAudit(tool, true, std::nullopt);
    if (recordMutation) recordMutation(tool);
  } catch (const McpProtocolError& error) {
    // The audit stores the number as text: "-32010" for a missing confirmation, "-32000" for a
    // failed service call. The exception goes on unchanged, so the server still answers the client
    // with the same code and message.
    if (recordAudit) recordAudit(tool, false, QString::number(error.code()));
    throw;
  } catch (const FormatError&) {
    // Argument errors have no number of their own at this point, so the entry gets a fixed word;
    // the server chooses the JSON-RPC code later.
    if (recordAudit) recordAudit(tool, false, QStringLiteral("validation"));
    throw;
  }
  co_return envelope(result);
}

// The common entry for both tables. Writes go through callWrite, which wraps its result itself;
// the result of a read is wrapped here. The audit and mutation callbacks go to writes only, so
// reads leave no trace in the audit.
Task<Json> mcpReadToolsCallTool(Services s, QString tool, Json arguments, bool allowed, McpAuditCallback recordAudit,
                    McpMutationCallback recordMutation) {
  if (McpReadTools::isWrite(tool)) {
    auto write = callWrite(std::move(s), std::move(tool), std::move(arguments), allowed, std::move(recordAudit),
                           std::move(recordMutation));
    co_return co_await std::move(write);
  }
  // Reads are held by the gate as well. It is tested before the name is looked up, so while calls
  // are held an unknown tool is answered as denied, not as unknown.
  if (!allowed) throw McpProtocolError(mcp_codes::kPermissionDenied, QStringLiteral("Permission denied"));
  auto read = callRead(std::move(s), std::move(tool), std::move(arguments));
  const Json result = co_await std::move(read);
  co_return envelope(result);
}

}  // namespace

// The arguments must follow the order of the Services members, since the aggregate is filled by
// position.
McpReadTools::McpReadTools(QString ownerKey, std::shared_ptr<PortfolioService> portfolio,
                           std::shared_ptr<PortfolioResearchService> research,
                           std::shared_ptr<MarketInsightsService> insights, std::shared_ptr<LocalCacheService> cache)
    : m_services{std::move(ownerKey), std::move(portfolio), std::move(research), std::move(insights), std::move(cache)} {}

// Built at the first call and kept for the whole run, so the reference stays valid. Initialization
// of a local static is thread-safe in C++.
const Json& McpReadTools::catalogue() {
  static const Json catalogue = buildCatalogue();
  return catalogue;
}

// Looks at the dispatch table itself, so the answer can't drift from what callWrite is able to
// run. An unknown name is simply not a write.
bool McpReadTools::isWrite(const QString& tool) { return mcpReadToolsNamed(kWrites, tool) != nullptr; }

Task<Json> McpReadTools::call(QString tool, Json arguments, bool allowed, McpAuditCallback recordAudit,
                              McpMutationCallback recordMutation) const {
  // The services are copied into the call, which may outlive this object.
  return mcpReadToolsCallTool(m_services, std::move(tool), std::move(arguments), allowed, std::move(recordAudit),
                  std::move(recordMutation));
}

}  // namespace qv
