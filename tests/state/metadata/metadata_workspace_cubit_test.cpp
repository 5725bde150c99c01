// The metadata workspace's state holder over a scripted service on the virtual clock: opening or
// creating the draft, the limits and code-point counts, the 700 ms autosave, conflicts and other
// save failures, retry and reload, late answers of a replaced load, and saves that overlap.
#include "state/metadata/metadata_workspace_cubit.h"

#include "core/final_writes.h"

#include "services/http/write_after_renewal.h"
#include "support/async_wait.h"
#include "support/memory_local_cache_service.h"
#include "support/qt_printers.h"

#include "metadata_state_fakes.h"

#include <QCoreApplication>
#include <QPointer>

#include <gtest/gtest.h>

#include <functional>

namespace qv {
namespace {

using namespace std::chrono_literals;
using Status = MetadataWorkspaceStatus;
using test::metadataDraft;
using test::metadataLimits;

MarketContextBo metadataMarket(QString uuid, QString storefront) {
  return {.uuid = std::move(uuid), .ownerUuid = QStringLiteral("app-1"), .storefront = std::move(storefront),
          .platform = QStringLiteral("ios"), .enabled = true};
}

const PortfolioItemBo kMetadataApp{.uuid = QStringLiteral("app-1"),
                                   .type = PortfolioItemType::tracked,
                                   .name = QStringLiteral("Fotos"),
                                   .platform = QStringLiteral("ios")};
const MarketContextBo kMarketUs = metadataMarket(QStringLiteral("ctx-us"), QStringLiteral("us"));
const MarketContextBo kMarketEs = metadataMarket(QStringLiteral("ctx-es"), QStringLiteral("es"));

AppError metadataError(AppErrorCode code, const char* message) { return AppError(code, QString::fromUtf8(message), false); }

class MetadataWorkspaceCubitTest : public ::testing::Test {
 protected:
  ~MetadataWorkspaceCubitTest() override {
    if (cubit) cubit->close();
    service->draftsGate.hold(false);
    service->rulesGate.hold(false);
    service->createGate.hold(false);
    service->updateGate.hold(false);
    service->analyzeGate.hold(false);
    delete cubit.data();
  }

  const MetadataWorkspaceState& state() const { return cubit->state(); }

  // Opens the "us" draft at version 3 with the usual limits.
  void openDraft(QString title = QStringLiteral("Fotos")) {
    service->draftsAnswers = {Success{QList<MetadataDraftBo>{metadataDraft("d-us", "us", 3, title, "Edita", "foto")}}};
    service->rulesAnswers = {Success{metadataLimits()}};
    test::await(cubit->loadFor(kMarketUs, kMetadataApp));
    ASSERT_EQ(state().status, Status::loaded);
    service->calls.clear();
  }

  // Opens the "us" draft at version 3 again, whatever the holder makes of it.
  void openDraftKeepingStatus() {
    service->draftsAnswers = {Success{QList<MetadataDraftBo>{metadataDraft("d-us", "us", 3, "Fotos", "Edita", "foto")}}};
    service->rulesAnswers = {Success{metadataLimits()}};
    test::await(cubit->loadFor(kMarketUs, kMetadataApp));
  }

  VirtualClock clock;
  std::shared_ptr<test::ScriptedMetadataService> service = std::make_shared<test::ScriptedMetadataService>();
  QPointer<MetadataWorkspaceCubit> cubit = new MetadataWorkspaceCubit(service, clock);
};

// --- opening the draft ---

TEST_F(MetadataWorkspaceCubitTest, loadAsksForDraftsAndRulesTogetherAndOpensTheFirstExactStorefrontMatch) {
  service->draftsAnswers = {Success{QList<MetadataDraftBo>{
      metadataDraft("d-es", "es", 1, "Fotos ES"), metadataDraft("d-US", "US", 1, "Mayúsculas"),
      metadataDraft("d-us1", "us", 4, "Primero", "Sub", "kw"), metadataDraft("d-us2", "us", 9, "Segundo")}}};
  service->rulesAnswers = {Success{metadataLimits()}};
  service->draftsGate.hold(true);
  auto loading = cubit->loadFor(kMarketUs, kMetadataApp);
  EXPECT_EQ(state().status, Status::loading);
  // The rules were asked for while the drafts are still on their way.
  EXPECT_EQ(service->calls, (QStringList{"drafts tracked app-1", "rules"}));
  service->draftsGate.hold(false);
  test::await(std::move(loading));

  EXPECT_EQ(state().status, Status::loaded);
  ASSERT_TRUE(state().draft);
  EXPECT_EQ(state().draft->uuid, "d-us1");
  EXPECT_EQ(state().title, "Primero");
  EXPECT_EQ(state().subtitle, "Sub");
  EXPECT_EQ(state().keywordField, "kw");
  EXPECT_EQ(state().rules, metadataLimits());
  EXPECT_FALSE(state().unsaved);
  EXPECT_TRUE(service->callsOf("create").isEmpty());
  EXPECT_EQ(service->callsOf("analyze"), QStringList{"analyze tracked app-1 us Primero|Sub|kw"});
  EXPECT_TRUE(state().analysis);
}

TEST_F(MetadataWorkspaceCubitTest, withoutADraftForTheStorefrontOneIsCreatedOnceForATemporaryApp) {
  PortfolioItemBo idea = kMetadataApp;
  idea.type = PortfolioItemType::temporary;
  // "US" is not "us".
  service->draftsAnswers = {Success{QList<MetadataDraftBo>{metadataDraft("d-US", "US", 2, "Otra")}}};
  service->rulesAnswers = {Success{metadataLimits()}};
  service->createAnswers = {Success{metadataDraft("d-new", "us", 1)}};
  test::await(cubit->loadFor(kMarketUs, idea));
  EXPECT_EQ(service->callsOf("create"), QStringList{"create temporary app-1 us"});
  EXPECT_EQ(state().status, Status::loaded);
  EXPECT_EQ(state().draft->uuid, "d-new");
  EXPECT_EQ(state().title, "");

  // A failed creation shows no draft but keeps the limits.
  service->createAnswers = {Failure{metadataError(AppErrorCode::permission, "Sin permiso.")}};
  test::await(cubit->loadFor(kMarketUs, idea));
  EXPECT_EQ(state().status, Status::error);
  EXPECT_FALSE(state().draft);
  EXPECT_EQ(state().rules, metadataLimits());
  EXPECT_EQ(state().error->message(), "Sin permiso.");
}

TEST_F(MetadataWorkspaceCubitTest, aFailedDraftsOrRulesRequestOpensNothing) {
  struct Case {
    const char* name;
    Result<QList<MetadataDraftBo>> drafts;
    Result<MetadataRuleSetBo> rules;
    const char* message;
  };
  const Case cases[] = {
      {"drafts failed", Failure{metadataError(AppErrorCode::offline, "Sin conexión.")}, Success{metadataLimits()},
       "Sin conexión."},
      {"rules failed", Success{QList<MetadataDraftBo>{metadataDraft("d", "us")}},
       Failure{metadataError(AppErrorCode::serviceUnavailable, "Reglas no disponibles.")}, "Reglas no disponibles."},
  };
  for (const Case& c : cases) {
    service->draftsAnswers = {c.drafts};
    service->rulesAnswers = {c.rules};
    test::await(cubit->loadFor(kMarketUs, kMetadataApp));
    EXPECT_EQ(state().status, Status::error) << c.name;
    EXPECT_FALSE(state().draft) << c.name;
    EXPECT_FALSE(state().rules) << c.name;
    EXPECT_FALSE(state().unsaved) << c.name;
    EXPECT_EQ(state().error->message(), c.message) << c.name;
  }
  EXPECT_TRUE(service->callsOf("analyze").isEmpty());
  EXPECT_TRUE(service->callsOf("create").isEmpty());
}

// --- counting and limits ---

TEST(MetadataWorkspaceState, countsCodePointsAndIsOverOnlyPastTheLimit) {
  struct Case {
    const char* name;
    QString title;
    std::optional<MetadataRuleSetBo> rules;
    qsizetype count;
    bool over;
  };
  const QString emoji = QString::fromUtf8("\xF0\x9F\x93\xB7");  // one code point, two UTF-16 units
  const Case cases[] = {
      {"exactly the limit", QString(30, u'a'), metadataLimits(), 30, false},
      {"one past the limit", QString(31, u'a'), metadataLimits(), 31, true},
      {"emoji count one each", emoji.repeated(30), metadataLimits(), 30, false},
      {"no rules", QString(5000, u'a'), std::nullopt, 5000, false},
      {"rules without the key", QString(40, u'a'), MetadataRuleSetBo{.limits = {{"subtitle", 3}}}, 40, false},
  };
  for (const Case& c : cases) {
    MetadataWorkspaceState state;
    state.title = c.title;
    state.rules = c.rules;
    EXPECT_EQ(state.count("title"), c.count) << c.name;
    EXPECT_EQ(state.overLimit("title"), c.over) << c.name;
  }
  MetadataWorkspaceState fields;
  fields.subtitle = QStringLiteral("abc");
  fields.keywordField = QStringLiteral("abcd");
  EXPECT_EQ(fields.count("subtitle"), 3);
  EXPECT_EQ(fields.count("keyword_field"), 4);
  EXPECT_EQ(fields.count("anything"), 4);
}

TEST(MetadataWorkspaceState, copyWithKeepsWhatIsNotGivenAndClearErrorWins) {
  MetadataWorkspaceState state;
  state.rules = metadataLimits();
  state.title = QStringLiteral("T");
  state.error = AppError::genericFailure();
  const MetadataWorkspaceState next =
      state.copyWith({.status = Status::saving, .error = AppError::genericFailure(), .clearError = true});
  EXPECT_EQ(next.status, Status::saving);
  EXPECT_EQ(next.title, "T");
  EXPECT_EQ(next.rules, metadataLimits());
  EXPECT_FALSE(next.error);
}

// --- editing and saving ---

TEST_F(MetadataWorkspaceCubitTest, editsTurnToSavingAtOnceAndOneUpdateGoes700msAfterTheLastOfARun) {
  openDraft();
  cubit->changeTitle(QStringLiteral("F"));
  EXPECT_EQ(state().status, Status::saving);
  EXPECT_TRUE(state().unsaved);
  clock.advance(300ms);
  cubit->changeSubtitle(QStringLiteral("Nueva"));
  clock.advance(300ms);
  cubit->changeKeywordField(QStringLiteral("foto,album"));
  clock.advance(699ms);
  EXPECT_TRUE(service->callsOf("update").isEmpty());
  clock.advance(1ms);
  ASSERT_TRUE(test::pumpUntil([&] { return state().status == Status::loaded; }));
  EXPECT_EQ(service->callsOf("update"), QStringList{"update d-us v3 F|Nueva|foto,album"});
  EXPECT_FALSE(state().unsaved);
  EXPECT_EQ(state().draft->version, 4);
  EXPECT_EQ(state().title, "F");
  // The saved texts are analysed again.
  EXPECT_EQ(service->callsOf("analyze"), QStringList{"analyze tracked app-1 us F|Nueva|foto,album"});
}

TEST_F(MetadataWorkspaceCubitTest, aTextOverItsLimitBlocksEverySaveUntilShortened) {
  openDraft();
  cubit->changeSubtitle(QString(31, u's'));
  clock.advance(700ms);
  test::await(cubit->save());
  EXPECT_TRUE(service->callsOf("update").isEmpty());
  // Nothing is being saved: no "Guardando…", only unsaved edits.
  EXPECT_EQ(state().status, Status::loaded);
  EXPECT_TRUE(state().unsaved);
  // Editing another field does not help while the subtitle is too long.
  cubit->changeTitle(QStringLiteral("Otro"));
  clock.advance(700ms);
  EXPECT_TRUE(service->callsOf("update").isEmpty());
  cubit->changeSubtitle(QString(30, u's'));
  clock.advance(700ms);
  ASSERT_TRUE(test::pumpUntil([&] { return state().status == Status::loaded; }));
  EXPECT_EQ(service->callsOf("update").size(), 1);
}

TEST_F(MetadataWorkspaceCubitTest, aConflictAndAnyOtherFailureKeepTheTextsUnsaved) {
  struct Case {
    const char* name;
    AppErrorCode code;
    Status status;
  };
  const Case cases[] = {{"conflict", AppErrorCode::conflict, Status::conflict},
                        {"bare 409", AppErrorCode::duplicate, Status::error},
                        {"offline", AppErrorCode::offline, Status::error}};
  for (const Case& c : cases) {
    openDraft();
    service->updateAnswers = {Failure{metadataError(c.code, "No guardado.")}};
    cubit->changeTitle(QStringLiteral("Mío"));
    clock.advance(700ms);
    ASSERT_TRUE(test::pumpUntil([&] { return state().status != Status::saving; })) << c.name;
    EXPECT_EQ(state().status, c.status) << c.name;
    EXPECT_TRUE(state().unsaved) << c.name;
    EXPECT_EQ(state().title, "Mío") << c.name;
    EXPECT_EQ(state().draft->version, 3) << c.name;
    EXPECT_EQ(state().error->code(), c.code) << c.name;
    service->updateAnswers.clear();
  }
}

TEST_F(MetadataWorkspaceCubitTest, retrySavesUnsavedEditsAndOtherwiseReopensTheDraft) {
  openDraft();
  service->updateAnswers = {Failure{metadataError(AppErrorCode::offline, "Sin conexión.")}};
  cubit->changeTitle(QStringLiteral("Nuevo"));
  clock.advance(700ms);
  ASSERT_TRUE(test::pumpUntil([&] { return state().status == Status::error; }));
  service->updateAnswers.clear();
  test::await(cubit->retry());
  EXPECT_EQ(service->callsOf("update"), (QStringList{"update d-us v3 Nuevo|Edita|foto", "update d-us v3 Nuevo|Edita|foto"}));
  EXPECT_EQ(state().status, Status::loaded);
  EXPECT_TRUE(service->callsOf("drafts").isEmpty());

  test::await(cubit->retry());
  EXPECT_EQ(service->callsOf("drafts").size(), 1);
  EXPECT_EQ(state().title, "Fotos");
}

TEST_F(MetadataWorkspaceCubitTest, resolvingAConflictDropsLocalEditsAndAnEditInConflictResendsTheSameVersion) {
  // Nothing to reopen before the first load.
  test::await(cubit->resolveConflict());
  EXPECT_TRUE(service->calls.isEmpty());
  EXPECT_EQ(state().status, Status::initial);

  openDraft();
  service->updateAnswers = {Failure{metadataError(AppErrorCode::conflict, "Cambió.")}};
  cubit->changeTitle(QStringLiteral("A"));
  clock.advance(700ms);
  ASSERT_TRUE(test::pumpUntil([&] { return state().status == Status::conflict; }));
  cubit->changeTitle(QStringLiteral("AB"));
  EXPECT_FALSE(state().error);
  clock.advance(700ms);
  ASSERT_TRUE(test::pumpUntil([&] { return service->callsOf("update").size() == 2; }));
  EXPECT_EQ(service->callsOf("update").last(), "update d-us v3 AB|Edita|foto");

  service->draftsAnswers = {Success{QList<MetadataDraftBo>{metadataDraft("d-us", "us", 5, "Servidor", "S", "k")}}};
  test::await(cubit->resolveConflict());
  EXPECT_EQ(state().status, Status::loaded);
  EXPECT_EQ(state().title, "Servidor");
  EXPECT_EQ(state().draft->version, 5);
  EXPECT_FALSE(state().unsaved);
}

// --- overlapping work ---

TEST_F(MetadataWorkspaceCubitTest, aSaveInFlightWhenTheContextChangesIsIgnored) {
  openDraft();
  service->updateGate.hold(true);
  cubit->changeTitle(QStringLiteral("Para us"));
  clock.advance(700ms);
  ASSERT_EQ(service->updateGate.waiting(), 1u);

  service->draftsAnswers = {Success{QList<MetadataDraftBo>{metadataDraft("d-es", "es", 1, "Fotos ES")}}};
  test::await(cubit->loadFor(kMarketEs, kMetadataApp));
  service->updateGate.hold(false);
  QCoreApplication::processEvents();
  EXPECT_EQ(state().status, Status::loaded);
  EXPECT_EQ(state().draft->uuid, "d-es");
  EXPECT_EQ(state().title, "Fotos ES");
  EXPECT_FALSE(state().unsaved);
  // Only the new draft's texts were analysed after the switch.
  EXPECT_EQ(service->callsOf("analyze"), QStringList{"analyze tracked app-1 es Fotos ES||"});
}

TEST_F(MetadataWorkspaceCubitTest, aLoadReplacedByAnotherDropsItsAnswers) {
  service->draftsGate.hold(true);
  service->draftsAnswers = {Success{QList<MetadataDraftBo>{metadataDraft("d-us", "us", 1, "US"),
                                                           metadataDraft("d-es", "es", 1, "ES")}}};
  service->rulesAnswers = {Success{metadataLimits()}};
  auto first = cubit->loadFor(kMarketUs, kMetadataApp);
  auto second = cubit->loadFor(kMarketEs, kMetadataApp);
  service->draftsGate.releaseNext();
  test::await(std::move(first));
  EXPECT_EQ(state().status, Status::loading);
  service->draftsGate.hold(false);
  test::await(std::move(second));
  EXPECT_EQ(state().draft->uuid, "d-es");
  EXPECT_EQ(service->callsOf("analyze").size(), 1);
}

TEST_F(MetadataWorkspaceCubitTest, anEditDuringASaveWaitsForItAndSendsTheVersionItReturned) {
  openDraft();
  service->updateGate.hold(true);
  cubit->changeTitle(QStringLiteral("Uno"));
  clock.advance(700ms);
  ASSERT_EQ(service->updateGate.waiting(), 1u);
  cubit->changeTitle(QStringLiteral("Dos"));
  clock.advance(700ms);
  // The second save waits for the first.
  EXPECT_EQ(service->callsOf("update").size(), 1);
  service->updateGate.releaseNext();
  ASSERT_TRUE(test::pumpUntil([&] { return service->callsOf("update").size() == 2; }));
  // Between the two, the status still says the newest texts are not saved.
  EXPECT_EQ(state().status, Status::saving);
  EXPECT_TRUE(state().unsaved);
  EXPECT_EQ(state().draft->version, 4);
  service->updateGate.hold(false);
  ASSERT_TRUE(test::pumpUntil([&] { return state().status == Status::loaded; }));
  EXPECT_EQ(service->callsOf("update"), (QStringList{"update d-us v3 Uno|Edita|foto", "update d-us v4 Dos|Edita|foto"}));
  EXPECT_EQ(state().draft->version, 5);
  EXPECT_FALSE(state().unsaved);
  // Only the texts that were saved last are analysed.
  EXPECT_EQ(service->callsOf("analyze"), QStringList{"analyze tracked app-1 us Dos|Edita|foto"});
  // Only the texts that were saved last are analysed.
  EXPECT_EQ(service->callsOf("analyze"), QStringList{"analyze tracked app-1 us Dos|Edita|foto"});
}

TEST_F(MetadataWorkspaceCubitTest, aFailedAnalysisKeepsThePreviousOneAndTheStatus) {
  const MetadataAnalysisBo first{.coverage = {test::metadataCoverage("foto", {"title"})}};
  service->analyzeAnswers = {Success{first}};
  openDraft();
  ASSERT_EQ(state().analysis, first);
  service->analyzeAnswers = {Failure{metadataError(AppErrorCode::serviceUnavailable, "Análisis caído.")}};
  cubit->changeTitle(QStringLiteral("X"));
  clock.advance(700ms);
  ASSERT_TRUE(test::pumpUntil([&] { return state().error.has_value(); }));
  EXPECT_EQ(state().status, Status::loaded);
  EXPECT_EQ(state().analysis, first);
  EXPECT_FALSE(state().unsaved);
}

TEST_F(MetadataWorkspaceCubitTest, closingSendsThePendingAutosaveOnceAndDropsLateAnswers) {
  openDraft();
  cubit->changeTitle(QStringLiteral("Tarde"));
  service->updateGate.hold(true);
  cubit->close();
  EXPECT_EQ(finalWrites().pending(), 1u);
  clock.advance(1s);
  EXPECT_EQ(service->callsOf("update"), QStringList{"update d-us v3 Tarde|Edita|foto"});
  service->updateGate.hold(false);
  ASSERT_TRUE(test::pumpUntil([&] { return finalWrites().idle(); }));
  EXPECT_EQ(state().status, Status::saving);  // the answer changes nothing after close

  auto other = QPointer<MetadataWorkspaceCubit>(new MetadataWorkspaceCubit(service, clock));
  service->draftsGate.hold(true);
  auto loading = other->loadFor(kMarketUs, kMetadataApp);
  other->close();
  service->draftsGate.hold(false);
  test::await(std::move(loading));
  EXPECT_EQ(other->state().status, Status::loading);
  delete other.data();
}


// --- what the user typed is never lost ---

const QString kMetadataKeeper = QStringLiteral("ana@example.com#demo");

// The holder over a DraftStore on an in-memory cache that outlives it, as the local database
// outlives a run of the program.
class MetadataDraftKeepingTest : public MetadataWorkspaceCubitTest {
 protected:
  MetadataDraftKeepingTest() {
    delete cubit.data();
    cubit = fresh();
  }

  MetadataWorkspaceCubit* fresh() { return new MetadataWorkspaceCubit(service, clock, nullptr, drafts, kMetadataKeeper); }

  // The texts kept for the "us" draft, field by field ("title=…"), in key order.
  QStringList kept() const {
    QStringList found;
    for (const LocalCacheEntryBo& entry : cache->entries) {
      const QString field = entry.resourceKey.section(QLatin1Char('/'), -1);
      EXPECT_TRUE(entry.resourceKey.startsWith(DraftStore::resourceKey("metadata/tracked/app-1/us/")))
          << entry.resourceKey.toStdString();
      found << field + QLatin1Char('=') + entry.payload;
    }
    return found;
  }

  // Ends the holder as the quit does, and waits for its last writes.
  void quit() {
    cubit->close();
    ASSERT_TRUE(test::pumpUntil([] { return finalWrites().idle(); }));
    delete cubit.data();
  }

  std::shared_ptr<test::MemoryLocalCacheService> cache = std::make_shared<test::MemoryLocalCacheService>(clock);
  std::shared_ptr<DraftStore> drafts = std::make_shared<DraftStore>(cache, clock);
};

struct MetadataLeaveCase {
  const char* name;
  MarketContextBo context;
  PortfolioItemBo item;
  bool closes;  // a mode switch, a sign-out or a quit
};

class MetadataLeaveTest : public MetadataDraftKeepingTest, public ::testing::WithParamInterface<MetadataLeaveCase> {};

TEST_P(MetadataLeaveTest, textTypedWithinTheAutosaveDelayReachesTheServerForItsOwnDraftAndTheNextOneOpens) {
  const MetadataLeaveCase& leave = GetParam();
  openDraft();
  cubit->changeTitle(QStringLiteral("Fotos y mas"));
  EXPECT_EQ(kept(), (QStringList{"title=Fotos y mas", "version=3"}));
  clock.advance(400ms);
  // The server as it will be once the save has gone through, for a reopening of the same draft.
  service->draftsAnswers = {Success{QList<MetadataDraftBo>{metadataDraft("d-us", "us", 4, "Fotos y mas", "Edita", "foto"),
                                                           metadataDraft("d-es", "es", 1, "Fotos ES")}}};
  if (leave.closes) {
    quit();
  } else {
    test::await(cubit->loadFor(leave.context, leave.item));
  }
  ASSERT_TRUE(test::pumpUntil([] { return finalWrites().idle(); }));
  clock.advance(1s);
  EXPECT_EQ(service->callsOf("update"), QStringList{"update d-us v3 Fotos y mas|Edita|foto"});
  EXPECT_TRUE(kept().isEmpty()) << "the confirmed text leaves no local copy";
  if (leave.closes) return;
  EXPECT_EQ(state().status, Status::loaded);
  EXPECT_EQ(state().draft->storefront, leave.context.storefront);
  if (leave.context.storefront == QLatin1String("us")) EXPECT_EQ(state().title, "Fotos y mas");
}

PortfolioItemBo metadataOtherApp() {
  PortfolioItemBo other = kMetadataApp;
  other.uuid = QStringLiteral("app-2");
  return other;
}

INSTANTIATE_TEST_SUITE_P(Leaving, MetadataLeaveTest,
                         ::testing::Values(MetadataLeaveCase{"period", kMarketUs, kMetadataApp, false},
                                           MetadataLeaveCase{"market", kMarketEs, kMetadataApp, false},
                                           MetadataLeaveCase{"app", kMarketUs, metadataOtherApp(), false},
                                           MetadataLeaveCase{"close", kMarketUs, kMetadataApp, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The workspace rebuilt for the same user while a save of the holder it replaced is on its way:
// that save's late success leaves the newer text the new holder kept, with its version.
TEST_F(MetadataDraftKeepingTest, aReplacedHoldersLateSaveLeavesTheTextTheNewHolderKept) {
  openDraft();
  service->updateGate.hold(true);
  cubit->changeTitle(QStringLiteral("Uno"));
  clock.advance(700ms);
  ASSERT_EQ(service->updateGate.waiting(), 1u);
  const QPointer<MetadataWorkspaceCubit> replaced = cubit;
  replaced->close();

  cubit = fresh();
  service->draftsAnswers = {Success{QList<MetadataDraftBo>{metadataDraft("d-us", "us", 3, "Fotos", "Edita", "foto")}}};
  service->rulesAnswers = {Success{metadataLimits()}};
  detach(cubit->loadFor(kMarketUs, kMetadataApp));
  ASSERT_TRUE(test::pumpUntil([&] { return state().title == QStringLiteral("Uno"); })) << "the kept text came back";
  cubit->changeTitle(QStringLiteral("Dos"));

  service->updateGate.releaseNext();
  test::await(drafts->take(kMetadataKeeper, QStringLiteral("sentinel")));  // after the store's earlier turns
  EXPECT_EQ(kept(), (QStringList{"title=Dos", "version=3"}));

  service->updateGate.hold(false);
  ASSERT_TRUE(test::pumpUntil([] { return finalWrites().idle(); }));
  delete replaced.data();
}

TEST_F(MetadataDraftKeepingTest, textTypedWithTheBackendDownComesBackAfterAQuitAndIsSavedOnceItAnswers) {
  openDraft();
  service->updateAnswers = {Failure{metadataError(AppErrorCode::offline, "Sin conexión.")}};
  cubit->changeTitle(QStringLiteral("Sin red"));
  cubit->changeKeywordField(QStringLiteral("foto,red"));
  clock.advance(700ms);
  ASSERT_TRUE(test::pumpUntil([&] { return state().status == Status::error; }));
  quit();
  // The last attempt at quit failed too; the text is kept.
  EXPECT_EQ(service->callsOf("update").size(), 2);
  EXPECT_EQ(kept(), (QStringList{"keyword_field=foto,red", "title=Sin red", "version=3"}));

  service->calls.clear();
  service->updateAnswers.clear();
  cubit = fresh();
  openDraftKeepingStatus();
  ASSERT_TRUE(test::pumpUntil([&] { return state().status == Status::loaded && !state().unsaved; }));
  EXPECT_EQ(state().title, "Sin red");
  EXPECT_EQ(state().subtitle, "Edita");
  EXPECT_EQ(state().keywordField, "foto,red");
  EXPECT_EQ(service->callsOf("update"), QStringList{"update d-us v3 Sin red|Edita|foto,red"});
  EXPECT_TRUE(kept().isEmpty());
}

TEST_F(MetadataDraftKeepingTest, anOverLimitTextIsKeptUnsentAndComesBackWithoutSaving) {
  openDraft();
  cubit->changeSubtitle(QString(31, u's'));
  EXPECT_EQ(state().status, Status::loaded);
  EXPECT_TRUE(state().unsaved);
  quit();
  EXPECT_TRUE(service->callsOf("update").isEmpty());
  cubit = fresh();
  openDraftKeepingStatus();
  EXPECT_EQ(state().subtitle, QString(31, u's'));
  EXPECT_EQ(state().status, Status::loaded);
  EXPECT_TRUE(state().unsaved);
  EXPECT_TRUE(service->callsOf("update").isEmpty());
}

TEST_F(MetadataDraftKeepingTest, textKeptOverAnOlderVersionOpensAsAConflictAndKeepMineSavesItOverTheCurrentOne) {
  openDraft();
  service->updateAnswers = {Failure{metadataError(AppErrorCode::offline, "Sin conexión.")}};
  cubit->changeTitle(QStringLiteral("Mía"));
  quit();
  service->updateAnswers.clear();

  // Another machine saved the draft meanwhile.
  service->draftsAnswers = {Success{QList<MetadataDraftBo>{metadataDraft("d-us", "us", 7, "De otro", "Edita", "foto")}}};
  cubit = fresh();
  test::await(cubit->loadFor(kMarketUs, kMetadataApp));
  EXPECT_EQ(state().status, Status::conflict);
  EXPECT_EQ(state().title, "Mía");
  EXPECT_TRUE(state().unsaved);
  service->calls.clear();
  // An edit still goes out over the version it was typed on, and is refused again.
  service->updateAnswers = {Failure{metadataError(AppErrorCode::conflict, "Cambió.")}};
  cubit->changeTitle(QStringLiteral("Mía!"));
  clock.advance(700ms);
  ASSERT_TRUE(test::pumpUntil([&] { return state().status == Status::conflict; }));
  EXPECT_EQ(service->callsOf("update"), QStringList{"update d-us v3 Mía!|Edita|foto"});

  service->updateAnswers.clear();
  test::await(cubit->keepMine());
  EXPECT_EQ(service->callsOf("drafts").size(), 1);
  EXPECT_EQ(service->callsOf("update").last(), "update d-us v7 Mía!|Edita|foto");
  EXPECT_EQ(state().status, Status::loaded);
  EXPECT_EQ(state().draft->version, 8);
  EXPECT_TRUE(kept().isEmpty());
}

// The same draft opened again while edits wait (the workspace refreshed after another writer's
// change): the edits keep the version they were typed over, so the other writer's texts are never
// overwritten unseen; the conflict is shown and "keep mine" saves over the version now stored.
TEST_F(MetadataDraftKeepingTest, editsWaitingWhenTheSameDraftIsReloadedOverAnotherWritersVersionEndInAConflict) {
  struct Case {
    const char* name;
    std::function<void()> edit;  // from the opening to the reload
    bool sendable;  // within the limits
  };
  const auto typeTitle = [this] { cubit->changeTitle(QStringLiteral("Mía")); };
  const Case cases[] = {
      {"within the autosave delay", [&] {
         typeTitle();
         clock.advance(300ms);
       }, true},
      {"after a failed save", [&] {
         service->updateAnswers = {Failure{metadataError(AppErrorCode::offline, "Sin conexión.")}};
         typeTitle();
         clock.advance(700ms);
         ASSERT_TRUE(test::pumpUntil([&] { return state().status == Status::error; }));
         service->updateAnswers.clear();
       }, true},
      {"in a save on its way", [&] {
         service->updateGate.hold(true);
         typeTitle();
         clock.advance(700ms);
         ASSERT_EQ(service->updateGate.waiting(), 1u);
       }, true},
      {"over a limit", [&] {
         typeTitle();
         cubit->changeSubtitle(QString(31, u's'));
       }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    delete cubit.data();
    cubit = fresh();
    // The server's draft: an update naming another version than its own is refused.
    MetadataDraftBo stored = metadataDraft("d-us", "us", 3, "Fotos", "Edita", "foto");
    service->updateAnswer = [&stored](const MetadataDraftBo& sent) -> Result<MetadataDraftBo> {
      if (sent.version != stored.version) return Failure{metadataError(AppErrorCode::conflict, "Cambió.")};
      stored = sent;
      ++stored.version;
      return Success{stored};
    };
    const auto serverLists = [&] { service->draftsAnswers = {Success{QList<MetadataDraftBo>{stored}}}; };
    openDraft();
    c.edit();
    if (HasFatalFailure()) return;

    stored.title = QStringLiteral("De otro");
    ++stored.version;
    serverLists();
    Task<void> reloading = cubit->loadFor(kMarketUs, kMetadataApp);
    service->updateGate.hold(false);
    test::await(std::move(reloading));
    ASSERT_TRUE(test::pumpUntil([&] { return state().status != Status::saving; }));
    EXPECT_EQ(state().status, Status::conflict);
    EXPECT_EQ(state().title, "Mía");
    EXPECT_TRUE(state().unsaved);
    EXPECT_EQ(stored.title, "De otro");
    EXPECT_EQ(stored.version, 4);
    for (const QString& call : service->callsOf("update")) EXPECT_TRUE(call.startsWith("update d-us v3 ")) << call.toStdString();

    serverLists();
    test::await(cubit->keepMine());
    if (c.sendable) {
      EXPECT_EQ(service->callsOf("update").last(), "update d-us v4 Mía|Edita|foto");
      EXPECT_EQ(stored.title, "Mía");
      EXPECT_EQ(state().status, Status::loaded);
      EXPECT_TRUE(kept().isEmpty());
    } else {
      EXPECT_EQ(stored.title, "De otro");
      EXPECT_TRUE(state().unsaved);
    }
    cubit->close();
    service->calls.clear();
    service->updateAnswer = nullptr;
    cache->entries.clear();
  }
}

TEST_F(MetadataDraftKeepingTest, reloadingTheLatestVersionDropsTheKeptTextForGood) {
  openDraft();
  service->updateAnswers = {Failure{metadataError(AppErrorCode::conflict, "Cambió.")}};
  cubit->changeTitle(QStringLiteral("Descartada"));
  clock.advance(700ms);
  ASSERT_TRUE(test::pumpUntil([&] { return state().status == Status::conflict; }));
  service->draftsAnswers = {Success{QList<MetadataDraftBo>{metadataDraft("d-us", "us", 5, "Servidor", "S", "k")}}};
  test::await(cubit->resolveConflict());
  EXPECT_EQ(state().title, "Servidor");
  EXPECT_TRUE(kept().isEmpty());
  quit();
  cubit = fresh();
  test::await(cubit->loadFor(kMarketUs, kMetadataApp));
  EXPECT_EQ(state().title, "Servidor");
  EXPECT_EQ(state().status, Status::loaded);
}

TEST_F(MetadataDraftKeepingTest, aSaveRefusedBeforeARenewalIsSentOnceMoreAndAnUnreadableCacheStopsNothing) {
  openDraft();
  const AppError refused =
      refusedBeforeRenewal(AppError(AppErrorCode::authentication, "El token de acceso ha caducado.", false));
  service->updateAnswers = {Failure{refused}, Success{metadataDraft("d-us", "us", 4, "Renovada", "Edita", "foto")}};
  cache->failing = true;
  cubit->changeTitle(QStringLiteral("Renovada"));
  clock.advance(700ms);
  ASSERT_TRUE(test::pumpUntil([&] { return state().status == Status::loaded; }));
  EXPECT_EQ(service->callsOf("update"),
            (QStringList{"update d-us v3 Renovada|Edita|foto", "update d-us v3 Renovada|Edita|foto"}));
  EXPECT_FALSE(state().unsaved);

  // Refused twice: the second refusal stands.
  service->updateAnswers = {Failure{refused}};
  cubit->changeTitle(QStringLiteral("Otra"));
  clock.advance(700ms);
  ASSERT_TRUE(test::pumpUntil([&] { return state().status == Status::error; }));
  EXPECT_EQ(service->callsOf("update").size(), 4);
}

}  // namespace
}  // namespace qv
