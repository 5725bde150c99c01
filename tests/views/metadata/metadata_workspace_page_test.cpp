// The metadata workspace page over a real state holder and a scripted service on the virtual
// clock: the view and texts of each state, when the fields are refilled, counters and limit
// errors, highlighting a covered keyword, the panels before and after the analysis, the banners,
// and the storefront selector; with snapshots saved under hM in the shots folder for a look.
#include "views/metadata/metadata_workspace_page.h"

#include "state/metadata/metadata_workspace_cubit.h"
#include "views/components/async_state_panel.h"
#include "views/components/qv_activity_indicator.h"
#include "views/components/qv_button.h"
#include "views/components/qv_dropdown_selector.h"
#include "views/components/qv_theme.h"
#include "views/components/qv_tokens.h"
#include "views/navigation/view_scope.h"

#include "state/metadata/metadata_state_fakes.h"
#include "support/async_wait.h"
#include "support/qt_printers.h"
#include "support/screen_shots.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace qv {
namespace {

using namespace std::chrono_literals;
using Status = MetadataWorkspaceStatus;
using test::metadataCoverage;
using test::metadataDraft;
using test::metadataLimits;

// These tests queue answers on the scripted service, let the cubit load them and then read the
// page's widgets by object name. Edits travel the other way: text set in a field reaches the
// cubit, and advancing the virtual clock by 700 ms starts the save. Gates on the service hold a
// call half way, so that a test can look at the page or type while the call is pending. Answers
// have to be in place before the call that uses them gets through, and pending events have to be
// handled before widgets are read.
MarketContextBo pageMarket(int index, QString storefront) {
  return {.uuid = QStringLiteral("ctx-%1").arg(index), .ownerUuid = QStringLiteral("app-1"),
          .storefront = std::move(storefront), .platform = QStringLiteral("ios"), .enabled = true, .sortOrder = index};
}

// The uuid matches the ownerUuid that pageMarket() writes, so the app and its contexts belong
// together.
const PortfolioItemBo kPageApp{.uuid = QStringLiteral("app-1"), .name = QStringLiteral("Fotos"), .platform = QStringLiteral("ios")};

// Covers the shapes the panels have to draw: issues of two severities, keywords found in one field
// or in none, and numbers that are missing. "collage" has just a difficulty, 41.26, which shows up
// as "41.3" beside two "N/D".
const MetadataAnalysisBo kPageAnalysis{
    .issues = {{.field = "subtitle", .severity = "warning", .message = "El subtítulo es corto."},
               {.field = "title", .severity = "error", .message = "El título repite términos."}},
    .coverage = {metadataCoverage("Editor", {"title"}), metadataCoverage("album", {"subtitle"}),
                 MetadataCoverageBo{.keyword = "collage", .fields = {}, .popularity = std::nullopt,
                                    .difficulty = 41.26, .rank = std::nullopt}},
    .candidates = {metadataCoverage("filtros", {})},
    .duplicatedTerms = {"foto", "editor"}};

// The page hangs on the window, while the cubit is held apart by the fixture, which also deletes
// it. The constructor leaves the page on show before anything is loaded, so a test can check that
// first state or call open() to reach the workspace.
class MetadataWorkspacePageTest : public ::testing::Test {
 protected:
  MetadataWorkspacePageTest() {
    QvTheme::materialTheme().applyTo(*qApp);
    // Without its own background fill the window would not be sure to paint the palette colour set
    // below into the saved pictures.
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, tokens::pageBackground);
    window.setPalette(palette);
    // The page's params carry no cubit, so it is provided on the window that becomes the page's
    // parent, before the page is made. It is borrowed because the fixture's destructor deletes it.
    provideBorrowed<MetadataWorkspaceCubit>(&window, cubit.data());
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(24, 24, 24, 24);
    // The callback writes down the chosen uuids and does not load the chosen context, so a
    // selection can be checked without changing the cubit.
    page = new MetadataWorkspacePage({.contexts = contexts,
                                      .active = contexts[0],
                                      .onContextSelected = [this](const MarketContextBo& c) { chosen << c.uuid; }},
                                     &window);
    column->addWidget(page);
    window.resize(1200, 800);
    window.show();
    settle();
  }
  // The order matters. The page goes first, while the cubit it shows still exists; then the cubit
  // is closed, and the gates are opened so that calls still held can run on before the cubit is
  // deleted. The analysis gate is not opened here, so a test that holds it has to open it itself.
  ~MetadataWorkspacePageTest() override {
    delete page;
    cubit->close();
    service->updateGate.hold(false);
    service->draftsGate.hold(false);
    delete cubit.data();
  }

  // Handles the events that are pending now and returns. Work that needs more turns, such as a
  // save that has to be answered, is waited for with test::pumpUntil instead.
  static void settle() { QApplication::processEvents(); }
  // A failed ASSERT here ends press() but not the test that called it, so the test goes on to its
  // next line. The check for an active button tells a disabled button apart from a click that had
  // no effect.
  static void press(QvButton* button) {
    ASSERT_TRUE(button);
    ASSERT_TRUE(button->isActive());
    QTest::mouseClick(button, Qt::LeftButton);
    settle();
  }

  // Settles first so that pending layout and state changes are in the picture.
  void shoot(const QString& name) {
    settle();
    window.grab().save(test::shotPath(QStringLiteral("hM"), QStringLiteral("%1.png").arg(name)));
  }

  // Brings the page to a loaded draft of version 3. Passing std::nullopt as the rules does not
  // make the rules call fail: it answers with success and an empty rule set, which is how a
  // storefront without limits is played.
  void open(std::optional<MetadataRuleSetBo> rules = metadataLimits(), MetadataAnalysisBo analysis = kPageAnalysis) {
    service->draftsAnswers = {Success{QList<MetadataDraftBo>{
        metadataDraft("d-us", "us", 3, "Fotos Editor", "Edita y comparte", "foto,album,collage")}}};
    service->rulesAnswers = {Success{rules.value_or(MetadataRuleSetBo{})}};
    service->analyzeAnswers = {Success{analysis}};
    // The three answers above are set before this call because loadFor asks the service for them
    // while it runs.
    test::await(cubit->loadFor(contexts[0], kPageApp));
    settle();
  }

  // Searches the window's whole tree of children, so it also finds a dialog parented inside it.
  // Gives null when no child has both the name and the type T.
  template <typename T = QWidget>
  T* find(const char* name) const {
    return window.findChild<T*>(QString::fromLatin1(name));
  }
  // A widget that does not exist counts as not shown, so a false answer covers both a hidden and
  // an absent widget. isVisibleTo asks about the widgets up to the window, not whether the window
  // itself is on screen.
  bool shown(const char* name) const {
    const QWidget* widget = find(name);
    return widget && widget->isVisibleTo(&window);
  }
  QLineEdit* title() const { return find<QLineEdit>("metadataTitleField"); }
  QLineEdit* subtitle() const { return find<QLineEdit>("metadataSubtitleField"); }
  QPlainTextEdit* keywords() const { return find<QPlainTextEdit>("metadataKeywordField"); }
  // The container has to exist. Hidden and empty labels are left out, so a text that the page
  // keeps in a hidden label does not count as shown.
  QStringList visibleTexts(const char* container) const {
    QStringList texts;
    for (QLabel* label : find(container)->findChildren<QLabel*>())
      if (label->isVisibleTo(&window) && !label->text().isEmpty()) texts << label->text();
    return texts;
  }

  QList<MarketContextBo> contexts{pageMarket(0, "us"), pageMarket(1, "es"), pageMarket(2, "gb")};
  QStringList chosen;
  // The clock and the service come before the cubit because members are built in the order they
  // are declared and the cubit takes both.
  VirtualClock clock;
  std::shared_ptr<test::ScriptedMetadataService> service = std::make_shared<test::ScriptedMetadataService>();
  QPointer<MetadataWorkspaceCubit> cubit = new MetadataWorkspaceCubit(service, clock);
  // As a member, the window is destroyed after the destructor's body has run, so the page and the
  // cubit are already gone by then.
  QWidget window;
  MetadataWorkspacePage* page = nullptr;
};

TEST_F(MetadataWorkspacePageTest, loadingAndAFailedOpeningShowTheirPanelsAndRetryReloads) {
  // Nothing has been loaded yet, so the cubit's first state already shows as loading.
  EXPECT_EQ(page->view(), MetadataWorkspacePage::View::loading);
  auto* loading = find<AsyncStatePanel>("metadataLoadingPanel");
  EXPECT_EQ(loading->params().title, "Cargando metadata");
  EXPECT_EQ(loading->params().message, "Preparando el borrador privado.");

  // Just the drafts call fails; the rules are answered well, so the failed view comes from the
  // drafts alone.
  service->draftsAnswers = {Failure{AppError(AppErrorCode::offline, QStringLiteral("Sin conexión."), true)}};
  service->rulesAnswers = {Success{metadataLimits()}};
  test::await(cubit->loadFor(contexts[0], kPageApp));
  settle();
  EXPECT_EQ(page->view(), MetadataWorkspacePage::View::failed);
  auto* failed = find<AsyncStatePanel>("metadataFailedPanel");
  EXPECT_EQ(failed->params().title, "No se pudo abrir el borrador");
  EXPECT_EQ(failed->params().message, "Sin conexión.");
  EXPECT_EQ(failed->params().action->label, "Reintentar");
  shoot("metadata_failed");

  service->draftsAnswers = {Success{QList<MetadataDraftBo>{metadataDraft("d-us", "us", 3, "Fotos")}}};
  // Drops the calls of the failed opening, so the count of one below belongs to the retry.
  service->calls.clear();
  press(failed->actionButton());
  // The button starts the load without giving the test anything to await, so the test pumps until
  // the view changes.
  ASSERT_TRUE(test::pumpUntil([&] { return page->view() == MetadataWorkspacePage::View::workspace; }));
  EXPECT_EQ(service->callsOf("drafts").size(), 1);
  EXPECT_EQ(title()->text(), "Fotos");
}

TEST_F(MetadataWorkspacePageTest, theWorkspaceShowsTextsCountersAndPanels) {
  open();
  EXPECT_EQ(page->view(), MetadataWorkspacePage::View::workspace);
  EXPECT_EQ(title()->text(), "Fotos Editor");
  EXPECT_EQ(subtitle()->text(), "Edita y comparte");
  EXPECT_EQ(keywords()->toPlainText(), "foto,album,collage");
  // "Fotos Editor" has 5 + 1 + 6 = 12 characters.
  EXPECT_EQ(find<QLabel>("titleCounter")->text(), "12 / 30 caracteres Unicode");
  // The commas count towards the limit: "foto,album,collage" is 4 + 1 + 5 + 1 + 7 = 18.
  EXPECT_EQ(find<QLabel>("keyword_fieldCounter")->text(), "18 / 100 caracteres Unicode");
  EXPECT_FALSE(shown("titleOverLimit"));
  EXPECT_EQ(find<QLabel>("metadataSaveStatus")->text(), "Guardado");
  EXPECT_FALSE(shown("metadataSavingIndicator"));
  EXPECT_FALSE(shown("metadataConflictBanner"));
  EXPECT_FALSE(shown("metadataSaveErrorBanner"));

  const QStringList coverage = visibleTexts("metadataCoverage");
  EXPECT_TRUE(coverage.contains("Cobertura"));
  EXPECT_TRUE(coverage.contains("Candidatas sin usar"));
  EXPECT_TRUE(coverage.contains("title · pop 50 · dif 30.0 · rank 4"));
  // This is "collage", which no field contains. The list of fields is empty but its separator
  // stays, hence the leading " · ".
  EXPECT_TRUE(coverage.contains(" · pop N/D · dif 41.3 · rank N/D"));
  // A candidate is in no field by definition, so its line leaves out the list of fields and the
  // separator with it.
  EXPECT_TRUE(coverage.contains("pop 50 · dif 30.0 · rank 4"));
  const QStringList validation = visibleTexts("metadataValidation");
  EXPECT_TRUE(validation.contains("El título repite términos."));
  EXPECT_TRUE(validation.contains("Repetidas: foto, editor"));
  EXPECT_FALSE(validation.contains("Sin incidencias"));
  shoot("metadata_workspace");
}

TEST_F(MetadataWorkspacePageTest, typingSavesAndASavedVersionLeavesTheFieldsWhileAReloadRefillsThem) {
  open();
  // 37 characters against a limit of 30.
  title()->setText(QStringLiteral("Fotos Editor Pro Máx Ultra Plus Extra"));
  settle();
  // Nothing is being saved while a text is over its limit.
  EXPECT_EQ(cubit->state().status, Status::loaded);
  EXPECT_EQ(find<QLabel>("metadataSaveStatus")->text(), "Cambios pendientes");
  EXPECT_FALSE(shown("metadataSavingIndicator"));
  EXPECT_TRUE(shown("titleOverLimit"));
  EXPECT_EQ(find<QLabel>("titleOverLimit")->text(), "Supera el límite configurado");
  shoot("metadata_over_limit");

  // Back within the limit at 9 characters, so this text can be saved.
  title()->setText(QStringLiteral("Fotos Pro"));
  // Held before the clock moves, so the save stops at the gate and the test can type while it is
  // pending.
  service->updateGate.hold(true);
  clock.advance(700ms);
  ASSERT_EQ(service->updateGate.waiting(), 1u);
  // The user keeps typing while the save is on its way; its answer must not undo that.
  title()->setText(QStringLiteral("Fotos Pro 2"));
  // Lets just the waiting save through. The gate stays held, so a later save of "Fotos Pro 2"
  // could not slip past it and blur the result.
  service->updateGate.releaseNext();
  // The opened draft had version 3, so version 4 shows that the answer to the save has reached the
  // state.
  ASSERT_TRUE(test::pumpUntil([&] { return cubit->state().draft->version == 4; }));
  settle();
  EXPECT_EQ(title()->text(), "Fotos Pro 2");

  // Reopening the stored draft (the same uuid) puts the stored texts back.
  service->updateGate.hold(false);
  service->draftsAnswers = {Success{QList<MetadataDraftBo>{metadataDraft("d-us", "us", 9, "Del servidor")}}};
  test::await(cubit->resolveConflict());
  settle();
  EXPECT_EQ(title()->text(), "Del servidor");
  // The new draft has no subtitle, so the earlier "Edita y comparte" has to be cleared and not
  // left standing.
  EXPECT_EQ(subtitle()->text(), "");
}

TEST_F(MetadataWorkspacePageTest, withoutLimitsThereAreNoCountersOrLimitErrors) {
  open(std::nullopt);
  // Far over the 30 characters the other tests allow for a title, so a limit still in force would
  // show here.
  title()->setText(QString(200, u'x'));
  settle();
  EXPECT_FALSE(shown("titleCounter"));
  EXPECT_FALSE(shown("subtitleCounter"));
  EXPECT_FALSE(shown("keyword_fieldCounter"));
  EXPECT_FALSE(shown("titleOverLimit"));
  clock.advance(700ms);
  ASSERT_TRUE(test::pumpUntil([&] { return cubit->state().status == Status::loaded; }));
  // With no limit to exceed, the long title does not hold the save back.
  EXPECT_EQ(service->callsOf("update").size(), 1);
}

TEST_F(MetadataWorkspacePageTest, tappingACoveredKeywordSelectsItIgnoringCaseInItsField) {
  open();
  struct Case {
    const char* name;
    MetadataCoverageBo entry;
    const char* field;
    int start;
    int length;
  };
  // The starts count from zero in the texts of open(): "Fotos " takes 6 characters, "Edita y " 8,
  // "foto," 5 and "foto,album," 11. The first entry names two fields, and the title is the one
  // that gets the selection.
  const Case cases[] = {
      {"title, other case", metadataCoverage("EDITOR", {"title", "subtitle"}), "title", 6, 6},
      {"subtitle", metadataCoverage("comparte", {"subtitle"}), "subtitle", 8, 8},
      {"no field names: the keyword field", metadataCoverage("Album", {}), "keywords", 5, 5},
      {"another field name: the keyword field", metadataCoverage("collage", {"description"}), "keywords", 11, 7},
  };
  for (const Case& c : cases) {
    // Called directly, so the cases do not depend on a row for the entry being in the coverage
    // panel.
    page->highlight(c.entry);
    if (QLatin1String(c.field) == QLatin1String("keywords")) {
      EXPECT_EQ(keywords()->textCursor().selectionStart(), c.start) << c.name;
      EXPECT_EQ(keywords()->textCursor().selectedText().size(), c.length) << c.name;
    } else {
      QLineEdit* edit = QLatin1String(c.field) == QLatin1String("title") ? title() : subtitle();
      EXPECT_EQ(edit->selectionStart(), c.start) << c.name;
      EXPECT_EQ(edit->selectionLength(), c.length) << c.name;
    }
  }
  // A keyword missing from its field changes nothing.
  title()->setSelection(0, 2);
  page->highlight(metadataCoverage("ausente", {"title"}));
  // QLineEdit gives -1 when nothing is selected, so 0 and 2 show that the earlier selection was
  // kept and not cleared.
  EXPECT_EQ(title()->selectionStart(), 0);
  EXPECT_EQ(title()->selectionLength(), 2);
  EXPECT_EQ(title()->text(), "Fotos Editor");
}

TEST_F(MetadataWorkspacePageTest, beforeTheAnalysisTheCoverageWaitsAndValidationHasNoIssues) {
  // With the analysis held, the draft and its rules arrive and the workspace opens while loadFor
  // is still running.
  service->analyzeGate.hold(true);
  service->draftsAnswers = {Success{QList<MetadataDraftBo>{metadataDraft("d-us", "us", 3, "Fotos")}}};
  service->rulesAnswers = {Success{metadataLimits()}};
  // Kept and not awaited yet: it cannot finish until the gate opens, so awaiting it here would
  // block the test.
  auto loading = cubit->loadFor(contexts[0], kPageApp);
  settle();
  EXPECT_TRUE(shown("metadataCoverageProgress"));
  EXPECT_TRUE(shown("metadataNoIssues"));
  EXPECT_TRUE(visibleTexts("metadataValidation").contains("Sin incidencias"));
  shoot("metadata_before_analysis");

  // A failed analysis is shown nowhere.
  service->analyzeAnswers = {Failure{AppError(AppErrorCode::serviceUnavailable, QStringLiteral("Análisis caído."), true)}};
  service->analyzeGate.hold(false);
  test::await(std::move(loading));
  settle();
  // The error is in the state, so the loop below shows that the page leaves it out, and not that
  // it never arrived.
  EXPECT_TRUE(cubit->state().error);
  EXPECT_TRUE(shown("metadataCoverageProgress"));
  for (QLabel* label : window.findChildren<QLabel*>())
    if (label->isVisibleTo(&window)) {
      EXPECT_NE(label->text(), "Análisis caído.");
    }
}

TEST_F(MetadataWorkspacePageTest, theBannersOfAConflictAndAFailedSaveCallTheirOperations) {
  open();
  // The answer is queued before the edit, so the save that the edit starts after 700 ms is the one
  // refused.
  service->updateAnswers = {Failure{AppError(AppErrorCode::conflict, QStringLiteral("Versión antigua."), false)}};
  title()->setText(QStringLiteral("Mío"));
  clock.advance(700ms);
  ASSERT_TRUE(test::pumpUntil([&] { return cubit->state().status == Status::conflict; }));
  settle();
  EXPECT_TRUE(shown("metadataConflictBanner"));
  EXPECT_EQ(find<QLabel>("metadataConflictBannerText")->text(), "El borrador cambió en otro equipo.");
  EXPECT_EQ(find<QLabel>("metadataSaveStatus")->text(), "Conflicto de versión");
  EXPECT_FALSE(shown("metadataSaveErrorBanner"));
  shoot("metadata_conflict");
  // Cleared so that the empty list expected after "Cancelar" speaks for the question alone.
  service->calls.clear();
  // Reloading asks first; "Cancelar" keeps the user's text.
  press(find<QvButton>("metadataConflictBannerAction"));
  ASSERT_TRUE(test::pumpUntil([&] { return find<QvButton>("keywordConfirmationCancel") != nullptr; }));
  EXPECT_EQ(find<QLabel>("keywordConfirmationMessage")->text(),
            "Se descartarán los textos que has escrito y no se han guardado en este borrador.");
  shoot("metadata_reload_question");
  press(find<QvButton>("keywordConfirmationCancel"));
  settle();
  EXPECT_TRUE(service->calls.isEmpty());
  EXPECT_EQ(title()->text(), "Mío");
  EXPECT_EQ(cubit->state().status, Status::conflict);

  press(find<QvButton>("metadataConflictBannerAction"));
  // Waits for the button to be visible as well as found, since a button left over from the first
  // question would be found by the same name.
  ASSERT_TRUE(test::pumpUntil([&] {
    QvButton* confirm = find<QvButton>("keywordConfirmationConfirm");
    return confirm && confirm->isVisible();
  }));
  press(find<QvButton>("keywordConfirmationConfirm"));
  ASSERT_TRUE(test::pumpUntil([&] { return cubit->state().status == Status::loaded; }));
  EXPECT_EQ(service->callsOf("drafts").size(), 1);
  settle();
  // The reload is served by the drafts answer that open() set, so "Mío" gives way to the title of
  // that draft.
  EXPECT_EQ(title()->text(), "Fotos Editor");

  // "Guardar mi versión" saves the user's text over the server's current version.
  service->updateAnswers = {Failure{AppError(AppErrorCode::conflict, QStringLiteral("Versión antigua."), false)}};
  title()->setText(QStringLiteral("Mía otra vez"));
  clock.advance(700ms);
  ASSERT_TRUE(test::pumpUntil([&] { return cubit->state().status == Status::conflict; }));
  settle();
  service->calls.clear();
  // Removes the conflict answer, so the next save is accepted.
  service->updateAnswers.clear();
  service->draftsAnswers = {Success{QList<MetadataDraftBo>{metadataDraft("d-us", "us", 9, "De otro equipo")}}};
  EXPECT_EQ(find<QvButton>("metadataConflictBannerKeepMine")->params().label, "Guardar mi versión");
  press(find<QvButton>("metadataConflictBannerKeepMine"));
  ASSERT_TRUE(test::pumpUntil([&] { return cubit->state().status == Status::loaded; }));
  // Version 9 comes from the draft just fetched, not from the version 3 the user was editing;
  // sending 3 again would repeat the conflict. The title is the user's, and "De otro equipo" is
  // overwritten.
  EXPECT_EQ(service->callsOf("update"), QStringList{"update d-us v9 Mía otra vez|Edita y comparte|foto,album,collage"});
  settle();
  EXPECT_EQ(title()->text(), "Mía otra vez");

  service->calls.clear();
  service->updateAnswers = {Failure{AppError(AppErrorCode::offline, QString(), true)}};
  title()->setText(QStringLiteral("Otra vez"));
  clock.advance(700ms);
  ASSERT_TRUE(test::pumpUntil([&] { return cubit->state().status == Status::error; }));
  settle();
  EXPECT_TRUE(shown("metadataSaveErrorBanner"));
  EXPECT_FALSE(shown("metadataConflictBanner"));
  EXPECT_EQ(find<QLabel>("metadataSaveStatus")->text(), "Error al guardar");
  service->updateAnswers.clear();
  press(find<QvButton>("metadataSaveErrorBannerAction"));
  ASSERT_TRUE(test::pumpUntil([&] { return cubit->state().status == Status::loaded; }));
  // One call is the save that failed offline and the other is the retry from the banner.
  EXPECT_EQ(service->callsOf("update").size(), 2);
}

// In these cases the unsaved flag changes the text for a loaded draft alone: false gives
// "Guardado", true gives "Cambios pendientes". A conflict, an error or a save in progress is told
// with its own text although the flag is set.
TEST(MetadataWorkspacePageText, saveStatusByStatus) {
  const struct {
    Status status;
    bool unsaved;
    const char* text;
  } cases[] = {{Status::conflict, true, "Conflicto de versión"}, {Status::error, true, "Error al guardar"},
               {Status::saving, true, "Guardando…"},           {Status::loaded, false, "Guardado"},
               {Status::loaded, true, "Cambios pendientes"},   {Status::initial, false, "Guardado"}};
  for (const auto& c : cases) {
    MetadataWorkspaceState state;
    state.status = c.status;
    state.unsaved = c.unsaved;
    EXPECT_EQ(MetadataWorkspacePage::saveStatusText(state), QString::fromUtf8(c.text)) << c.text;
  }
}

TEST_F(MetadataWorkspacePageTest, theSelectorListsStorefrontsAndIsSearchableFromNineContexts) {
  open();
  auto* selector = find<QvDropdownSelector<QString>>("metadataStorefrontSelector");
  ASSERT_TRUE(selector);
  EXPECT_EQ(selector->params().value, "ctx-0");
  EXPECT_EQ(selector->params().labelOf("ctx-1"), "ES");
  EXPECT_FALSE(selector->params().searchable);
  // Calling the callback stands in for picking an entry, so no popup has to be opened.
  const auto onChanged = selector->params().onChanged;
  onChanged("ctx-2");
  // A uuid that is in none of the contexts is dropped, so the list below holds "ctx-2" alone.
  onChanged("ctx-unknown");
  EXPECT_EQ(chosen, QStringList{"ctx-2"});

  // The two sides of the limit: 8 contexts give a plain list, 9 a searchable one.
  for (const auto& [count, searchable] : {std::pair{8, false}, std::pair{9, true}}) {
    QList<MarketContextBo> many;
    for (int i = 0; i < count; ++i) many << pageMarket(i, QStringLiteral("s%1").arg(i));
    // The selector found earlier is read again after this, so new params have to update that
    // widget and not replace it.
    page->setParams({.contexts = many, .active = many[3]});
    EXPECT_EQ(selector->params().searchable, searchable) << count;
    EXPECT_EQ(selector->params().value, "ctx-3") << count;
    EXPECT_EQ(selector->params().values.size(), static_cast<std::size_t>(count)) << count;
  }
}

TEST(MetadataWorkspacePageText, coverageSubtitlesWriteMissingNumbersAsND) {
  const MetadataCoverageBo full{.keyword = "a", .fields = {"title", "keyword_field"}, .popularity = 61,
                                .difficulty = 33.24, .rank = 2};
  // 33.24 is cut to one decimal, "33.2". The second argument decides whether the fields lead the
  // line.
  EXPECT_EQ(MetadataWorkspacePage::coverageSubtitle(full, true), "title, keyword_field · pop 61 · dif 33.2 · rank 2");
  const MetadataCoverageBo empty{.keyword = "b"};
  EXPECT_EQ(MetadataWorkspacePage::coverageSubtitle(empty, false), "pop N/D · dif N/D · rank N/D");
}

}  // namespace
}  // namespace qv
