// The REST metadata drafts against a fake backend: the request of every operation, the answers'
// reading rules (dropped keys still required, integer-only limits), the conflict and bare-409
// refusals, and the diagnostic context of each operation.
#include "services/metadata/django_workspace_metadata_service.h"

#include "core/utc_time.h"
#include "services/observability/recording_sinks.h"
#include "services/http/http_test_support.h"
#include "support/async_wait.h"
#include "support/fake_backend.h"
#include "support/portfolio_wire_json.h"

#include <gtest/gtest.h>

#include <functional>

namespace qv {
namespace {

using test::FakeAnswer;

// Exercises the metadata service through its interface, with a real HttpClient talking to a fake
// backend. Builders supply complete answers, which tests use whole or with one part spoiled. A
// test scripts an answer for a method and path, awaits the call, then checks the mapped result or
// error and often the last recorded request. The answer has to be registered before the call, and
// the request read before another call replaces it as the last one.
const QString kMetadataDraftsPath = QStringLiteral("/api/v1/desktop/workspace/metadata-drafts/");
const QString kMetadataRulesPath = QStringLiteral("/api/v1/desktop/workspace/metadata-rules/");
const QString kMetadataAnalysisPath = QStringLiteral("/api/v1/desktop/workspace/metadata-analysis/");

// The version is a Json rather than an integer so that a test can send a fraction such as 7.9. The
// two dates use different wire forms for the same instant: 1714557600 seconds is
// 2024-05-01T10:00:00Z. Successful reads therefore also show that a numeric updated_at is
// accepted.
Json draftJson(const std::string& uuid, const std::string& storefront, const Json& version) {
  return {{"uuid", uuid},          {"owner_type", "tracked"}, {"owner_uuid", "app-1"},
          {"storefront", storefront}, {"title", "Fotos"},     {"subtitle", "Edita"},
          {"keyword_field", "foto,editor"}, {"status", "draft"}, {"version", version},
          {"created_at", "2024-05-01T10:00:00Z"}, {"updated_at", 1714557600}};
}

// Limits come in as raw Json so that a test can pass a fraction, a text or an empty object where
// integers are expected.
Json rulesJson(const Json& limits) {
  return {{"platform", "ios"}, {"count_unit", "unicode"}, {"separator", ","}, {"limits", limits}};
}

// The values probe the number rules: popularity 61.9 loses its fraction, difficulty 33.25 keeps
// it, and a null rank becomes an absent value. The tags list is empty but present, because a row
// without that key is refused.
Json coverageJson(const std::string& keyword, const Json& fields) {
  return {{"keyword_uuid", "k-" + keyword}, {"keyword", keyword}, {"fields", fields}, {"popularity", 61.9},
          {"difficulty", 33.25}, {"rank", nullptr}, {"tags", Json::array()}};
}

// Coverage and candidates use the same row builder, one row with two fields and one with none, so
// a difference in how the two lists are mapped would show. The rows sit in an explicit Json::array
// because bare braces around key and value pairs would build an object instead.
Json analysisJson() {
  return {{"rules", rulesJson({{"title", 30}})},
          {"counts", {{"title", 5}}},
          {"valid", false},
          {"issues", Json::array({{{"field", "subtitle"}, {"code", "short"}, {"severity", "warning"},
                                   {"message", "El subtítulo es corto."}}})},
          {"coverage", Json::array({coverageJson("foto", {"title", "keyword_field"})})},
          {"candidates", Json::array({coverageJson("album", Json::array())})},
          {"duplicated_terms", {"foto"}}};
}

// An update takes the uuid for its path and the version for expected_version from this draft. The
// texts in the body come from the call's arguments, so the ones stored here must not appear in the
// request.
MetadataDraftBo storedDraft(std::int64_t version) {
  return {.uuid = QStringLiteral("d-1"),
          .ownerType = QStringLiteral("tracked"),
          .ownerUuid = QStringLiteral("app-1"),
          .storefront = QStringLiteral("us"),
          .title = QStringLiteral("Fotos"),
          .subtitle = QStringLiteral("Edita"),
          .keywordField = QStringLiteral("foto"),
          .version = version,
          .createdAt = {}};
}

// Members are initialised in declaration order and each one uses those above it: the client needs
// the network, the backend's address and the clock, and the api needs the client and the console.
// Moving one above something it uses would read an object not yet built. GoogleTest creates a new
// fixture for each test, so scripted answers and recorded requests do not carry over.
class WorkspaceMetadataServiceTest : public ::testing::Test {
 protected:
  VirtualClock clock;
  test::FakeBackend backend{clock};
  std::shared_ptr<test::ObservedNetwork> network = std::make_shared<test::ObservedNetwork>();
  std::shared_ptr<HttpClient> client =
      std::make_shared<HttpClient>(network, HttpClientOptions::backend(backend.baseUrl()), clock);
  std::shared_ptr<test::RecordingConsoleLogService> console = std::make_shared<test::RecordingConsoleLogService>();
  std::shared_ptr<WorkspaceMetadataApiService> api =
      std::make_shared<WorkspaceMetadataApiService>(client, std::make_shared<ConsoleParseErrorLogger>(console));
  DjangoWorkspaceMetadataService django{api};
  // Tests call through the base class, so they rely only on what a user of the interface can
  // reach.
  WorkspaceMetadataService& service = django;
};

TEST_F(WorkspaceMetadataServiceTest, draftsAsksForTheOwnerAndKeepsTheServersOrder) {
  backend.on("GET", kMetadataDraftsPath,
             FakeAnswer::json(Json::array({draftJson("d-es", "es", 2), draftJson("d-us", "us", 7.9)})));
  const auto drafts = test::await(service.drafts("temporary", "app 1"));
  ASSERT_TRUE(drafts.isSuccess());
  ASSERT_EQ(drafts.value().size(), 2);
  EXPECT_EQ(drafts.value()[0].storefront, "es");
  const MetadataDraftBo& us = drafts.value()[1];
  EXPECT_EQ(us.uuid, "d-us");
  EXPECT_EQ(us.version, 7);  // a fraction is truncated
  EXPECT_EQ(us.keywordField, "foto,editor");
  EXPECT_EQ(us.createdAt, UtcDateTimeJsonConverter::fromJson(Json("2024-05-01T10:00:00Z")));
  // The query is compared in its encoded form: the space in "app 1" must travel as %20, not as a
  // plus sign.
  EXPECT_EQ(backend.requests().last().query, "owner_type=temporary&owner_uuid=app%201");

  // Registering the same method and path again replaces the earlier answer. An empty array is a
  // success with no drafts, whereas a 200 without a body is a failure, as the table of unreadable
  // answers shows.
  backend.on("GET", kMetadataDraftsPath, FakeAnswer::json(Json::array()));
  const auto none = test::await(service.drafts("tracked", "app-1"));
  ASSERT_TRUE(none.isSuccess());
  EXPECT_TRUE(none.value().isEmpty());
}

TEST_F(WorkspaceMetadataServiceTest, createSendsEmptyTextsAndUpdateSendsTheVersionItWasEditedFrom) {
  backend.on("POST", kMetadataDraftsPath, FakeAnswer::json(draftJson("d-1", "us", 1), 201));
  const auto created = test::await(service.create("tracked", "app-1", "us"));
  ASSERT_TRUE(created.isSuccess());
  // Comparing bytes rather than parsed JSON fixes the key order too. The three texts are sent as
  // empty strings, not left out.
  EXPECT_EQ(backend.requests().last().body,
            QByteArray(R"({"owner_type":"tracked","owner_uuid":"app-1","storefront":"us","title":"",)"
                       R"("subtitle":"","keyword_field":"","status":"draft"})"));

  backend.on("PATCH", kMetadataDraftsPath + "d-1/", FakeAnswer::json(draftJson("d-1", "us", 8)));
  // The texts are passed as keyword field, subtitle, title, the reverse of their order in the
  // body. All three have the same type, so swapped arguments would still compile; distinct values
  // make a swap visible. The surrounding spaces check that nothing is trimmed, and the bold t lies
  // outside the basic plane, so it is a surrogate pair in a QString and four bytes in UTF-8.
  const auto saved = test::await(service.update(storedDraft(7), " foto ", "Sub", "Tí𝐭ulo"));
  ASSERT_TRUE(saved.isSuccess());
  EXPECT_EQ(saved.value().version, 8);
  const test::FakeRequest& patch = backend.requests().last();
  EXPECT_EQ(patch.method, "PATCH");
  // Texts go out untouched, in the endpoint's key order.
  EXPECT_EQ(patch.json(), Json::parse(R"({"expected_version":7,"title":"Tí𝐭ulo","subtitle":"Sub","keyword_field":" foto "})"));
  // Index 2 means the first key of a compact object: the brace is at 0, the opening quote at 1 and
  // the name starts at 2.
  EXPECT_EQ(QString::fromUtf8(patch.body).indexOf("expected_version"), 2);
}

TEST_F(WorkspaceMetadataServiceTest, aDraftUuidIsOneSegmentAndOneThatCannotBeFailsBeforeSending) {
  // Each slash in the uuid is escaped as %2F, so "a/../b" stays a single path segment instead of
  // climbing to another endpoint.
  backend.on("PATCH", kMetadataDraftsPath + "a%2F..%2Fb/", FakeAnswer::json(draftJson("a/../b", "us", 2)));
  MetadataDraftBo odd = storedDraft(1);
  odd.uuid = QStringLiteral("a/../b");
  EXPECT_TRUE(test::await(service.update(odd, "", "", "")).isSuccess());
  // Counted after the accepted update, so an equal count at the end proves that the refused one
  // sent nothing.
  const qsizetype sent = backend.requests().size();
  // Escaping cannot rescue this value: dots are unreserved characters, and a segment of just two
  // dots means the parent directory. The call fails locally, yet its error still carries the
  // update context.
  odd.uuid = QStringLiteral("..");
  const auto refused = test::await(service.update(odd, "", "", ""));
  ASSERT_TRUE(refused.isFailure());
  EXPECT_EQ(refused.error().diagnostics()->context->action, DiagnosticAction::update);
  EXPECT_EQ(backend.requests().size(), sent);
}

TEST_F(WorkspaceMetadataServiceTest, aConflictBodyIsAConflictAndABare409IsADuplicate) {
  // Both answers in this test have status 409, so only the body decides the error code. Here the
  // server's code and its message both reach the caller.
  backend.once("PATCH", kMetadataDraftsPath + "d-1/",
               FakeAnswer::json({{"error", {{"code", "conflict"}, {"message", "Versión antigua."}, {"retryable", false},
                                              {"details", Json::array()}}}},
                                 409));
  const auto conflict = test::await(service.update(storedDraft(3), "", "", ""));
  ASSERT_TRUE(conflict.isFailure());
  EXPECT_EQ(conflict.error().code(), AppErrorCode::conflict);
  EXPECT_EQ(conflict.error().message(), "Versión antigua.");

  backend.once("PATCH", kMetadataDraftsPath + "d-1/", FakeAnswer::empty(409));
  const auto bare = test::await(service.update(storedDraft(3), "", "", ""));
  ASSERT_TRUE(bare.isFailure());
  EXPECT_EQ(bare.error().code(), AppErrorCode::duplicate);
}

TEST_F(WorkspaceMetadataServiceTest, rulesAskForIosAndKeepEveryLimitInOrder) {
  backend.on("GET", kMetadataRulesPath,
             FakeAnswer::json(rulesJson({{"title", 30}, {"subtitle", 30}, {"keyword_field", 100}})));
  const auto rules = test::await(service.rules());
  ASSERT_TRUE(rules.isSuccess());
  EXPECT_EQ(backend.requests().last().query, "platform=ios");
  // A list of pairs makes order part of the comparison. A container sorted by key would put
  // keyword_field first and fail.
  const QList<std::pair<QString, std::int64_t>> expected{{"title", 30}, {"subtitle", 30}, {"keyword_field", 100}};
  EXPECT_EQ(rules.value().limits, expected);
  EXPECT_EQ(rules.value().limitFor("keyword_field"), 100);
  // An unknown field gives no value, which a caller can tell apart from a limit of 0.
  EXPECT_EQ(rules.value().limitFor("promo"), std::nullopt);
}

TEST_F(WorkspaceMetadataServiceTest, analyzeSendsTheTextsForIosAndMapsRowsAlike) {
  backend.on("POST", kMetadataAnalysisPath, FakeAnswer::json(analysisJson()));
  // The keyword field comes first and the title last, with the owner and storefront between them,
  // while the body uses title, subtitle, keyword_field. The distinct texts "kw", "sub" and "title"
  // reveal any mix-up.
  const auto analysis = test::await(service.analyze("kw", "tracked", "app-1", "es", "sub", "title"));
  ASSERT_TRUE(analysis.isSuccess());
  EXPECT_EQ(backend.requests().last().body,
            QByteArray(R"({"owner_type":"tracked","owner_uuid":"app-1","storefront":"es","platform":"ios",)"
                       R"("title":"title","subtitle":"sub","keyword_field":"kw"})"));
  const MetadataAnalysisBo& value = analysis.value();
  ASSERT_EQ(value.issues.size(), 1);
  // The issue keeps field, severity and message; the wire's code "short" has no place among the
  // three values.
  EXPECT_EQ(value.issues[0], (MetadataIssueBo{"subtitle", "warning", "El subtítulo es corto."}));
  ASSERT_EQ(value.coverage.size(), 1);
  EXPECT_EQ(value.coverage[0], (MetadataCoverageBo{.keyword = "foto",
                                                   .fields = {"title", "keyword_field"},
                                                   .popularity = 61,
                                                   .difficulty = 33.25,
                                                   .rank = std::nullopt}));
  ASSERT_EQ(value.candidates.size(), 1);
  EXPECT_TRUE(value.candidates[0].fields.isEmpty());
  EXPECT_EQ(value.duplicatedTerms, QStringList{"foto"});
}

// Answers the readers refuse, each failing the whole call with the operation's context.
TEST_F(WorkspaceMetadataServiceTest, unreadableAnswersFailWithTheOperationsContext) {
  // The key is erased from a local value, and each analysisJson() call builds a new one, so the
  // other cases keep their tags.
  Json coverageWithoutTags = analysisJson();
  coverageWithoutTags["coverage"][0].erase("tags");
  // The text "30" would convert cleanly to a number, but a limit must already be a JSON integer.
  Json stringLimit = rulesJson({{"title", "30"}});
  // The call is stored as a function, not as a started task, so the request is made only once the
  // loop has registered that row's answer.
  struct Case {
    const char* name;
    const char* method;
    QString path;
    FakeAnswer answer;
    std::function<Task<bool>()> call;
    DiagnosticAction action;
  };
  // Reduces results of different types to one bool, so every row can share the same function type.
  // The task is taken by value and so lives in the coroutine's own frame across the suspension.
  const auto ok = [](auto task) -> Task<bool> {
    const auto result = co_await std::move(task);
    co_return result.isSuccess();
  };
  // Each row spoils one thing in an otherwise readable answer. The fraction 30.5 is refused as a
  // limit, although a draft's version 7.9 and a popularity of 61.9 are merely truncated.
  const Case cases[] = {
      {"a fractional limit", "GET", kMetadataRulesPath, FakeAnswer::json(rulesJson({{"title", 30.5}})),
       [&] { return ok(service.rules()); }, DiagnosticAction::rules},
      {"a text limit", "GET", kMetadataRulesPath, FakeAnswer::json(stringLimit), [&] { return ok(service.rules()); },
       DiagnosticAction::rules},
      {"rules without a separator", "GET", kMetadataRulesPath,
       FakeAnswer::json(test::without(rulesJson(Json::object()), "separator")), [&] { return ok(service.rules()); },
       DiagnosticAction::rules},
      {"an analysis without counts", "POST", kMetadataAnalysisPath,
       FakeAnswer::json(test::without(analysisJson(), "counts")),
       [&] { return ok(service.analyze("", "tracked", "a", "us", "", "")); }, DiagnosticAction::analyze},
      {"an analysis without valid", "POST", kMetadataAnalysisPath,
       FakeAnswer::json(test::without(analysisJson(), "valid")),
       [&] { return ok(service.analyze("", "tracked", "a", "us", "", "")); }, DiagnosticAction::analyze},
      {"a coverage row without tags", "POST", kMetadataAnalysisPath, FakeAnswer::json(coverageWithoutTags),
       [&] { return ok(service.analyze("", "tracked", "a", "us", "", "")); }, DiagnosticAction::analyze},
      {"a draft without updated_at", "POST", kMetadataDraftsPath,
       FakeAnswer::json(test::without(draftJson("d", "us", 1), "updated_at")),
       [&] { return ok(service.create("tracked", "a", "us")); }, DiagnosticAction::create},
      {"a draft with a null title", "GET", kMetadataDraftsPath,
       FakeAnswer::json(Json::array({test::with(draftJson("d", "us", 1), {{"title", nullptr}})})),
       [&] { return ok(service.drafts("tracked", "a")); }, DiagnosticAction::drafts},
      {"an answer without a body", "GET", kMetadataDraftsPath, FakeAnswer::empty(200),
       [&] { return ok(service.drafts("tracked", "a")); }, DiagnosticAction::drafts},
  };
  for (const Case& c : cases) {
    // Several rows share a path, so each must register its own answer just before its call. The
    // name is printed on failure to tell which row broke.
    backend.on(c.method, c.path, c.answer);
    EXPECT_FALSE(test::await(c.call())) << c.name;
  }
  // The context of a failure: area metadata, the operation, no variables.
  backend.on("GET", kMetadataRulesPath, FakeAnswer::empty(500));
  const auto failed = test::await(service.rules());
  ASSERT_TRUE(failed.isFailure());
  EXPECT_EQ(failed.error().code(), AppErrorCode::serviceUnavailable);
  // This reference is reached through the error inside failed, so that result has to stay in scope
  // while the context is read.
  const DiagnosticContext& context = *failed.error().diagnostics()->context;
  EXPECT_EQ(context.area, DiagnosticArea::metadata);
  EXPECT_EQ(context.action, DiagnosticAction::rules);
  EXPECT_EQ(context.phase, DiagnosticPhase::execution);
  // Stays empty even though the request itself carries platform=ios in its query.
  EXPECT_TRUE(context.variables.isEmpty());
}

}  // namespace
}  // namespace qv
