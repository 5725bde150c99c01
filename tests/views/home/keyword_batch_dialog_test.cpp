// The add-keywords sheet as the home page opens it: only with an active market, one at a time,
// over the selected app's keyword tab, with a picker for that market and the owner; after it has
// gone the keyword table starts over (same market only) and a toast gives the counts; the picker
// is closed every time.
#include "home_fixture.h"

#include "services/images/artwork_loader.h"
#include "views/components/qv_button.h"
#include "views/components/qv_icon_button.h"
#include "views/components/qv_segmented_tab.h"
#include "views/components/qv_segmented_tabs.h"
#include "views/home/app_context_header.h"
#include "views/keyword_dashboard/keyword_dashboard.h"
#include "views/components/qv_modal_presenter.h"
#include "views/keywords/keyword_picker_sheet.h"

#include "support/fake_backend.h"
#include "support/png_bytes.h"
#include "support/screen_shots.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::HomeFixture;
using test::KeywordSearchCall;
using test::ModeServices;

// The uuid is built from the keyword, so "foto uno" becomes "kw-foto uno" and two rows never share
// one. Store id 777 is the rival that the store link test looks for in the opened address.
KeywordCandidateBo batchCandidate(const QString& keyword) {
  return {.keywordUuid = QStringLiteral("kw-") + keyword,
          .keyword = keyword,
          .popularity = 50,
          .difficulty = 20,
          .trend = {9, 7, 4},
          .competitorTotal = 1,
          .competitors = {{.storeAppId = QStringLiteral("777"), .position = 1, .name = QStringLiteral("Rival")}}};
}

class KeywordBatchDialogTest : public HomeFixture {
 protected:
  KeywordBatchDialogTest() {
    // Each answer is made from the query itself: searching "foto" gives "foto uno" and "foto dos",
    // the two names the write checks expect.
    keywordSearch->answer = [](const KeywordSearchCall& call) -> Result<KeywordSearchPageBo> {
      return Success{KeywordSearchPageBo{.items = {batchCandidate(call.query + " uno"), batchCandidate(call.query + " dos")}}};
    };
  }

  ModeServices& normal() { return services(ExperienceMode::normal); }
  // Also deletes what went: a closed sheet is deleted later.
  void settle() {
    HomeFixture::settle();
    // Without this, findChild could still return a sheet that is closed but waiting for deletion,
    // and the checks that sheet() is null would fail.
    test::deleteRetiredWidgets();
  }

  // One tracked app "a" with the markets "ctx-a" (us) and "ctx-b" (es), shown on its summary tab.
  void openApp() {
    const PortfolioItemBo item = test::portfolioItem(QStringLiteral("a"));
    normal().portfolio->refreshAnswer = Success{PortfolioOverviewBo{.items = {item}}};
    MarketContextBo us = test::contextBo(QStringLiteral("ctx-a"), true, 0);
    MarketContextBo es = test::contextBo(QStringLiteral("ctx-b"), true, 1, std::nullopt, QStringLiteral("es"));
    us.ownerUuid = es.ownerUuid = item.uuid;
    normal().research->contextsAnswers.insert(item.uuid, Success{QList<MarketContextBo>{us, es}});
    open(ExperienceMode::normal, QStringLiteral("/workspace/apps/a/summary"));
    // A failed ASSERT leaves only this helper; the test that called it carries on.
    ASSERT_TRUE(holder<AppContextCubit>().state().active);
  }

  // Looked up afresh on each call, so it follows a sheet that was closed and opened again, and is
  // null when there is none.
  KeywordPickerSheet* sheet() const { return window.findChild<KeywordPickerSheet*>(); }
  QvModalPresenter* sheetPresenter() const { return page()->keywordBatchSheet(); }
  // Goes through the page's action and does not check that a sheet came up, because some tests use
  // it where none, or no second one, may appear.
  void openSheet() {
    page()->runAction(DesktopActionBo::addKeywords);
    settle();
  }
  // Searches and picks both rows.
  void pickBoth() {
    sheet()->searchInput()->setText(QStringLiteral("foto"));
    // Setting the text alone does not bring the rows: the search waits for the debounce, which is
    // passed here on the test clock, without real waiting. The settle that follows lets the answer
    // arrive and the rows be built.
    clock.advance(KeywordPickerCubit::kDebounce);
    settle();
    for (int i = 0; i < 2; ++i) {
      // The row is found again on each pass, since picking one can rebuild the list and leave an
      // older pointer dangling.
      auto* row = window.findChild<QWidget*>(QStringLiteral("keyword-picker-row-%1").arg(i));
      ASSERT_TRUE(row);
      QTest::mouseClick(row->findChild<QvButton*>(QStringLiteral("keyword-picker-select")), Qt::LeftButton);
      settle();
    }
  }
  void pressAdd() {
    QTest::mouseClick(sheet()->addButton(), Qt::LeftButton);
    settle();
  }
  // Counts first-page loads of ctx-a, newest first, since the fixture started. Loads for ctx-b,
  // other pages or other orders are left out. Opening the app or its keyword tab may add to the
  // count, so tests compare it with a value taken just before the step they check.
  int pageOneReloads() const {
    int count = 0;
    for (const auto& query : services_const().research->keywordQueries)
      if (query.page == 1 && query.ordering == KeywordSortBo::createdDesc && query.contextUuid == "ctx-a") ++count;
    return count;
  }
  const ModeServices& services_const() const { return modeServices.at(ExperienceMode::normal); }
  // The label of the tab the header underlines, empty when none.
  QString underlinedTab() const {
    auto* header = window.findChild<AppContextHeader*>();
    if (!header) return {};
    auto* tabs = header->findChild<QvSegmentedTabs*>();
    if (!tabs) return {};
    QStringList selected;
    for (QvSegmentedTab* tab : tabs->tabs())
      if (tab->params().selected) selected << tab->params().label;
    // Joining shows a double selection too: two underlined tabs would give "Resumen,Keywords",
    // which equals neither expected label.
    return selected.join(',');
  }
  void shoot(const QString& name) {
    settle();
    window.grab().save(test::shotPath(QStringLiteral("hE"), QStringLiteral("%1.png").arg(name)));
  }
};

TEST_F(KeywordBatchDialogTest, withoutAnActiveMarketOnlyTheToastShows) {
  const PortfolioItemBo item = test::portfolioItem(QStringLiteral("a"));
  normal().portfolio->refreshAnswer = Success{PortfolioOverviewBo{.items = {item}}};
  // The answer with the markets is held back, so the app page opens while no market is active yet.
  auto held = normal().research->holdContextsOf(item.uuid);
  open(ExperienceMode::normal, QStringLiteral("/workspace/apps/a/summary"));
  ASSERT_FALSE(holder<AppContextCubit>().state().active);

  openSheet();

  // Comparing the whole list also proves that no other toast came up.
  EXPECT_EQ(host().toastIds(), QStringList{"keywords-require-context"});
  ASSERT_TRUE(toast("keywords-require-context"));
  EXPECT_EQ(toast("keywords-require-context")->params().message, "Espera a que termine de cargar el mercado activo.");
  EXPECT_EQ(toast("keywords-require-context")->params().tone, QvToastTone::info);
  EXPECT_FALSE(sheet());
  EXPECT_TRUE(pickerRequests.isEmpty());
  // Lets the waiting load finish before the test ends.
  held->hold(false);
}

TEST_F(KeywordBatchDialogTest, aWholeBatchClosesTheSheetRefreshesTheTableAndReportsTheCounts) {
  openApp();
  openSheet();
  ASSERT_TRUE(sheet());
  EXPECT_EQ(pickerRequests, QStringList{"ctx-a ana@example.com"});
  // The app was opened on its summary tab; asking for the sheet has moved the route to the
  // keywords tab beneath it.
  EXPECT_EQ(holder<DesktopShellCubit>().state().route.location(), "/workspace/apps/a/keywords");
  EXPECT_TRUE(sheet()->findChild<QLabel*>(QStringLiteral("keyword-picker-title"))->text() == "US · ios");
  pickBoth();
  shoot("home-keyword-sheet");
  // Ten added for two picked rows is deliberate in effect: the toast can show 10 only if it takes
  // its counts from the answer, not from the selection.
  normal().research->addAnswer = Success{BatchKeywordResultBo{.added = 10, .duplicate = 2, .rejected = 0}};
  // Taken after the sheet is open, so loads caused by the move to the keywords tab are not
  // mistaken for the refresh after saving.
  const int reloadsBefore = pageOneReloads();

  pressAdd();

  EXPECT_FALSE(sheet());
  EXPECT_EQ(normal().research->writes.last(), "add ctx-a foto uno,foto dos ana@example.com");
  EXPECT_GT(pageOneReloads(), reloadsBefore);
  ASSERT_TRUE(toast("keywords-added"));
  EXPECT_EQ(toast("keywords-added")->params().message, "10 añadidas · 2 duplicadas · 0 rechazadas");
  EXPECT_EQ(toast("keywords-added")->params().tone, QvToastTone::success);
  EXPECT_FALSE(toast("keywords-added")->params().persistent);
  EXPECT_EQ(holder<DesktopShellCubit>().state().route.location(), "/workspace/apps/a/keywords");
  ASSERT_EQ(pickers.size(), 1);
  // The picker may already be deleted, which leaves a null pointer, or still exist in its closed
  // state; both count as closed.
  EXPECT_TRUE(!pickers[0] || pickers[0]->isClosed());
  shoot("home-keywords-added");
}

TEST_F(KeywordBatchDialogTest, afterTheSaveTheHeaderUnderlinesTheKeywordsTabShown) {
  openApp();
  EXPECT_EQ(underlinedTab(), "Resumen");
  openSheet();
  pickBoth();
  normal().research->addAnswer = Success{BatchKeywordResultBo{.added = 2}};
  pressAdd();
  ASSERT_TRUE(window.findChild<KeywordDashboard*>());
  EXPECT_TRUE(window.findChild<KeywordDashboard*>()->isVisible());
  EXPECT_EQ(underlinedTab(), "Keywords");
}

TEST_F(KeywordBatchDialogTest, thePickersRowsAskForTheirCompetitorsArtwork) {
  const QByteArray png = test::pngBytes({8, 8}, Qt::red);
  test::FakeBackend images;
  // The path is registered in its encoded form, as it arrives in the request: the space in "foto
  // uno" becomes %20.
  images.on("GET", "/art/foto%20uno.png", test::FakeAnswer::text(png));
  images.on("GET", "/art/foto%20dos.png", test::FakeAnswer::text(png));
  const QString base = images.baseUrl();
  keywordSearch->answer = [base](const KeywordSearchCall& call) -> Result<KeywordSearchPageBo> {
    QList<KeywordCandidateBo> items{batchCandidate(call.query + " uno"), batchCandidate(call.query + " dos")};
    for (KeywordCandidateBo& item : items)
      item.competitors[0].artworkUrl = QUrl(base + QStringLiteral("/art/") + item.keyword + QStringLiteral(".png"));
    return Success{KeywordSearchPageBo{.items = items}};
  };
  auto* loader = new ArtworkLoader(&window);
  // Provided before the app and the sheet are opened, so the rows find the loader when they are
  // built. The window is its parent and deletes it.
  provideBorrowed<ArtworkLoader>(&window, loader);
  openApp();
  openSheet();
  pickBoth();
  // The pictures come over a real local connection, which the test clock cannot move forward, so
  // the test pumps events until both are cached.
  ASSERT_TRUE(test::pumpUntil([&] { return loader->cachedImages() == 2; }));
  // One request per picture, however often the rows were built again meanwhile.
  EXPECT_EQ(images.requests().size(), 2);
  // Closes the sheet while the local image server still exists.
  page()->keywordBatchSheet()->closeModal();
  settle();
}

TEST_F(KeywordBatchDialogTest, aBatchWithARejectionStaysOpenAndClosingItGivesAWarning) {
  openApp();
  openSheet();
  pickBoth();
  normal().research->addAnswer = Success{BatchKeywordResultBo{
      .added = 1, .duplicate = 0, .rejected = 1, .rejectedValues = {QStringLiteral("foto dos")}}};

  pressAdd();
  // One rejected keyword is enough to keep the sheet open, and the toast is held back until it
  // closes.
  ASSERT_TRUE(sheet());
  EXPECT_FALSE(toast("keywords-added"));

  QTest::mouseClick(sheet()->cancelButton(), Qt::LeftButton);
  settle();
  EXPECT_FALSE(sheet());
  ASSERT_TRUE(toast("keywords-added"));
  EXPECT_EQ(toast("keywords-added")->params().message, "1 añadidas · 0 duplicadas · 1 rechazadas");
  // A rejection turns the tone to warning even though one keyword was added; duplicates alone, as
  // in the batch of 10 added and 2 duplicated, leave it at success.
  EXPECT_EQ(toast("keywords-added")->params().tone, QvToastTone::warning);
}

TEST_F(KeywordBatchDialogTest, closingWithoutSavingShowsNothingRefreshesNothingAndClosesThePicker) {
  openApp();
  openSheet();
  const int reloadsBefore = pageOneReloads();
  // Wider than pageOneReloads: this counts every keyword query, whatever its page, order or
  // market.
  const auto loadsBefore = normal().research->keywordQueries.size();
  // A guarded pointer, because the settle after closing may delete the picker before it is
  // checked.
  QPointer<KeywordPickerCubit> picker = pickers.value(0);
  ASSERT_TRUE(picker);

  QTest::mouseClick(sheet()->closeButton(), Qt::LeftButton);
  settle();

  EXPECT_FALSE(sheet());
  EXPECT_FALSE(toast("keywords-added"));
  EXPECT_EQ(pageOneReloads(), reloadsBefore);
  EXPECT_EQ(normal().research->keywordQueries.size(), loadsBefore);
  EXPECT_TRUE(!picker || picker->isClosed());

  // Escape closes it as well, and it opens again afterwards, each time with a new picker.
  openSheet();
  ASSERT_TRUE(sheet());
  QTest::keyClick(sheetPresenter(), Qt::Key_Escape);
  settle();
  EXPECT_FALSE(sheet());
  openSheet();
  EXPECT_TRUE(sheet());
  // Three openings, three pickers: the first, the one after the close button and the one after
  // Escape.
  EXPECT_EQ(pickerRequests.size(), 3);
}

TEST_F(KeywordBatchDialogTest, aSecondRequestWhileOpenDoesNothing) {
  openApp();
  openSheet();
  openSheet();
  // Calls the dialog directly as well, so the guard is shown to hold for both ways in and not just
  // for the action.
  detach(page()->showKeywordBatchDialog());
  settle();
  EXPECT_EQ(pickerRequests.size(), 1);
  EXPECT_EQ(window.findChildren<KeywordPickerSheet*>().size(), 1);
}

TEST_F(KeywordBatchDialogTest, aMarketChangeWhileOpenStillReportsTheCountsButLeavesTheTable) {
  openApp();
  openSheet();
  pickBoth();
  detach(holder<AppContextCubit>().selectContext(QStringLiteral("ctx-b")));
  settle();
  ASSERT_EQ(holder<AppContextCubit>().state().active->uuid, "ctx-b");
  normal().research->addAnswer = Success{BatchKeywordResultBo{.added = 2}};
  // Read after the switch to ctx-b, so only what the save itself causes can change it.
  const int reloadsBefore = pageOneReloads();

  pressAdd();

  EXPECT_FALSE(sheet());
  // The write still names ctx-a: the picker keeps the market it was opened for, not the one active
  // when Add is pressed.
  EXPECT_EQ(normal().research->writes.last(), "add ctx-a foto uno,foto dos ana@example.com");
  EXPECT_EQ(pageOneReloads(), reloadsBefore);
  ASSERT_TRUE(toast("keywords-added"));
  EXPECT_EQ(toast("keywords-added")->params().message, "2 añadidas · 0 duplicadas · 0 rechazadas");
}

TEST_F(KeywordBatchDialogTest, aCompetitorOpensItsStorePageInTheMarketsStorefront) {
  openApp();
  openSheet();
  pickBoth();
  auto* competitors = window.findChild<QWidget*>(QStringLiteral("keyword-picker-competitors"));
  ASSERT_TRUE(competitors);
  QWidget* icon = nullptr;
  // Labels are skipped, and the last other widget found is kept as the one to click.
  for (QWidget* child : competitors->findChildren<QWidget*>())
    if (!qobject_cast<QLabel*>(child)) icon = child;
  ASSERT_TRUE(icon);
  QTest::mouseClick(icon, Qt::LeftButton);
  settle();
  ASSERT_FALSE(links->requested().isEmpty());
  // "us" comes from the market ctx-a and 777 from the rival in batchCandidate.
  EXPECT_TRUE(links->requested().last().toString().contains("/us/app/id777")) << links->requested().last().toString().toStdString();
}

}  // namespace
}  // namespace qv
