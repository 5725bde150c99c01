// The search-history menu in the dialog's search field and in the top bar (with its opener): what
// its entries show, picking an entry whose market the catalogue has or lacks, forgetting one entry
// or all of them, and how the menu closes.
#include "app_search_fixture.h"

#include "views/components/qv_glyph_button.h"
#include "views/components/qv_local_date_time.h"
#include "views/components/qv_pressable_widget.h"
#include "views/shell/desktop_top_bar.h"

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::AppSearchFixture;
using test::storeApp;
using test::storePage;

// Each test seeds three past searches into the portfolio state, opens the history menu from one of
// its two buttons, acts on a row and then reads the dialog, that state and the recorded store
// calls. The seeding goes through remember(), which has to run before the menu is opened if rows
// are expected. Rows are addressed by position, so index 1 is the French entry and index 2 the
// Spanish one throughout. Whether a market counts as missing depends on the catalogue, which
// openOnSpanishApp() loads with Spain and the United States and a plain open() leaves out.
class AppSearchHistoryTest : public AppSearchFixture {
 protected:
  // Newest first: notes in the United States, photos in France (outside the catalogue), games
  // by developer in Spain.
  void remember() {
    // The clock is read once, so the three ages are exact offsets from the same moment.
    const Instant now = clock.now();
    history = {{.query = QStringLiteral("notas"), .mode = AppSearchMode::automatic, .storefront = "us", .at = now - 1min},
               {.query = QStringLiteral("fotos"), .mode = AppSearchMode::keyword, .storefront = "fr", .at = now - 2h},
               {.query = QStringLiteral("juegos"), .mode = AppSearchMode::developer, .storefront = "es", .at = now - 48h}};
    portfolio().emitChanges({.searchHistory = history});
  }
  // A failed check here is only recorded, because the fatal gtest assertions cannot be used in a
  // function that returns a value. The card is dereferenced regardless, so the menu must really
  // have opened.
  AppSearchHistoryMenuCard& openMenu(AppSearchHistoryMenu& menu) {
    press(menu.button());
    settle();
    EXPECT_TRUE(menu.isOpen());
    return *menu.menu();
  }
  // The index is zero-based and not range-checked, so it must be below the number of seeded
  // entries.
  void pick(AppSearchHistoryMenu& menu, int index) {
    press(openMenu(menu).entryRows()[std::size_t(index)]);
    settle();
  }
  // The top bar's history button: outside the dialog, opening it first.
  AppSearchHistoryMenu* outsideMenu() {
    // A missing bar or a history view of another type both end as null, which is reported here and
    // still returned to the caller.
    auto* bar = page()->findChild<DesktopTopBar*>();
    auto* menu = bar ? dynamic_cast<AppSearchHistoryMenu*>(bar->params().searchHistoryView) : nullptr;
    EXPECT_TRUE(menu);
    return menu;
  }

  // Empty until remember() fills it. Tests read it for the seeded values, and read the portfolio
  // state for what is left after forgetting.
  QList<AppSearchHistoryEntry> history;
};

TEST_F(AppSearchHistoryTest, listsTheSearchesNewestFirstWithTheirMarketAndMomentUnderTheButton) {
  openOnSpanishApp();
  remember();
  AppSearchDialog& shown = openSearch();
  AppSearchHistoryMenu& menu = *shown.historyMenu();
  EXPECT_EQ(menu.button()->accessibleName(), QStringLiteral("Historial de búsquedas"));
  AppSearchHistoryMenuCard& card = openMenu(menu);

  ASSERT_EQ(card.entryRows().size(), 3u);
  // The expected moment comes from the same formatter, given the card as its widget, so the check
  // does not depend on the machine's locale or time zone.
  const QString when = formatQvLocalDateTime(&card, history[0].at);
  EXPECT_EQ(AppSearchHistoryMenuCard::entryTexts(&card, history[0], holder<AppContextCubit>().state().storefronts),
            (QStringList{"notas", "US · " + when}));
  EXPECT_EQ(card.entryRows()[0]->accessibleName(), QStringLiteral("notas, US · ") + when);
  EXPECT_TRUE(card.entryRows()[1]->accessibleName().endsWith(QStringLiteral(", Mercado no disponible")));
  EXPECT_FALSE(card.entryRows()[2]->accessibleName().contains(QStringLiteral("Mercado no disponible")));
  EXPECT_EQ(card.removeButtons()[0]->accessibleName(), QStringLiteral("Eliminar búsqueda"));
  ASSERT_TRUE(card.clearRow());
  EXPECT_EQ(card.clearRow()->accessibleName(), QStringLiteral("Vaciar historial"));

  // Both rectangles are mapped to window coordinates, since positions relative to different
  // parents could not be compared. QRect::bottom() is top + height - 1: a button at 10 with height
  // 20 ends at 29, so a card starting at 29 still passes.
  const QRect button(menu.button()->mapTo(&window, QPoint()), menu.button()->size());
  const QRect placed(card.mapTo(&window, QPoint()), card.size());
  EXPECT_LE(placed.width(), AppSearchHistoryMenuCard::kMaxWidth);
  EXPECT_GE(placed.top(), button.bottom());
  EXPECT_TRUE(card.entryRows()[0]->hasFocus());
}

TEST_F(AppSearchHistoryTest, withoutACatalogueEveryMarketCounts) {
  open();
  remember();
  AppSearchHistoryMenuCard& card = openMenu(*openSearch().historyMenu());
  // The French entry is the telling one: it is marked as unavailable once a catalogue without
  // France is loaded, but not here.
  for (QvPressableWidget* entry : card.entryRows())
    EXPECT_FALSE(entry->accessibleName().contains(QStringLiteral("Mercado no disponible")));
}

TEST_F(AppSearchHistoryTest, pickingAnEntryInTheDialogRunsItAgainWithItsMarketChosen) {
  normal().portfolio->localPageAnswer = Success{storePage({storeApp("1")})};
  openOnSpanishApp();
  AppSearchDialog& shown = openSearch();
  // A different search with a selected result comes first, so the pick has old text and a
  // selection to replace.
  search(QStringLiteral("otra"));
  press(row("1")->actionButton());
  ASSERT_TRUE(shown.selectedResult());
  remember();

  // Index 2 is "juegos", by developer, in Spain, which is where the values expected below come
  // from.
  pick(*shown.historyMenu(), 2);
  EXPECT_FALSE(shown.historyMenu()->isOpen());
  EXPECT_EQ(shown.searchInput()->text(), QStringLiteral("juegos"));
  EXPECT_EQ(shown.mode(), AppSearchMode::developer);
  EXPECT_EQ(shown.storefront(), QStringLiteral("es"));
  EXPECT_TRUE(shown.storefrontChosen());
  EXPECT_FALSE(shown.selectedResult());
  EXPECT_FALSE(shown.notice());
  letSearchRun();
  EXPECT_EQ(normal().portfolio->count(QStringLiteral("searchAppsPage local developer 1 juegos es")), 1);
}

TEST_F(AppSearchHistoryTest, anEntryWhoseMarketTheCatalogueLacksIsOnlyPutBackInPlace) {
  openOnSpanishApp();
  remember();
  AppSearchDialog& shown = openSearch();
  pick(*shown.historyMenu(), 1);

  const PortfolioState& state = portfolio().state();
  EXPECT_EQ(state.searchQuery, QStringLiteral("fotos"));
  EXPECT_EQ(state.searchStatus, PortfolioSearchStatus::idle);
  EXPECT_EQ(shown.searchInput()->text(), QStringLiteral("fotos"));
  EXPECT_EQ(shown.mode(), AppSearchMode::keyword);
  EXPECT_EQ(shown.storefront(), QStringLiteral("es")) << "the catalogue's first market";
  EXPECT_EQ(shown.notice(),
            QStringLiteral("El mercado del historial no está disponible. Selecciona un mercado para buscar."));
  // Letting the quiet time pass is what gives the zero below its meaning; before that, a search
  // could merely be waiting.
  letSearchRun();
  EXPECT_EQ(normal().portfolio->count(QStringLiteral("searchAppsPage")), 0);

  // Choosing a country runs the search that was put back.
  shown.storefrontSelect()->params().onChanged(QStringLiteral("us"));
  letSearchRun();
  EXPECT_EQ(normal().portfolio->count(QStringLiteral("searchAppsPage local keyword 1 fotos us")), 1);
  EXPECT_FALSE(shown.notice());
}

TEST_F(AppSearchHistoryTest, forgetsOneEntryOrAllOfThemAndThenSaysThereAreNone) {
  open();
  remember();
  AppSearchHistoryMenu& menu = *openSearch().historyMenu();
  // Removing index 1 takes out "fotos", so "juegos" moves up from index 2 to 1.
  press(openMenu(menu).removeButtons()[1]);
  settle();
  EXPECT_FALSE(menu.isOpen());
  ASSERT_EQ(portfolio().state().searchHistory.size(), 2);
  EXPECT_EQ(portfolio().state().searchHistory[1].query, QStringLiteral("juegos"));
  EXPECT_EQ(portfolio().state().searchQuery, QString()) << "forgetting runs nothing";

  // The removal closed the menu, so it has to be opened again to reach the row that clears
  // everything.
  press(openMenu(menu).clearRow());
  settle();
  EXPECT_TRUE(portfolio().state().searchHistory.isEmpty());

  AppSearchHistoryMenuCard& empty = openMenu(menu);
  EXPECT_TRUE(empty.entryRows().empty());
  EXPECT_FALSE(empty.clearRow());
  auto* none = empty.findChild<QvPressableWidget*>(QStringLiteral("app-search-history-empty"));
  ASSERT_TRUE(none);
  EXPECT_EQ(none->accessibleName(), QStringLiteral("No hay búsquedas recientes"));
  EXPECT_FALSE(none->isEnabled());
}

TEST_F(AppSearchHistoryTest, escapeOrAPressOutsideClosesTheMenuAndLeavesTheDialogOpen) {
  open();
  remember();
  AppSearchHistoryMenu& menu = *openSearch().historyMenu();
  // There is no settle() after the key, so the menu must already count as closed when the key
  // press returns.
  QTest::keyClick(openMenu(menu).entryRows()[0], Qt::Key_Escape);
  EXPECT_FALSE(menu.isOpen());
  EXPECT_TRUE(sheet());

  openMenu(menu);
  QWidget* title = dialog().findChild<QLabel*>(QStringLiteral("app-search-title"));
  // The press goes to the window at a point over the title, 4 pixels in and halfway down, rather
  // than straight to the label. It therefore reaches whatever lies on top there, as a real pointer
  // would.
  clickWindowAt(title->mapTo(&window, QPoint(4, title->height() / 2)));
  EXPECT_FALSE(menu.isOpen());
  EXPECT_TRUE(sheet());
}

TEST_F(AppSearchHistoryTest, aPickOutsideTheDialogOpensItOnThePickedSearch) {
  openOnSpanishApp();
  remember();
  AppSearchHistoryMenu* menu = outsideMenu();
  pick(*menu, 2);

  // This has to be fatal, because dialog() dereferences the sheet without checking it.
  ASSERT_TRUE(sheet());
  AppSearchDialog& shown = dialog();
  EXPECT_EQ(shown.searchInput()->text(), QStringLiteral("juegos"));
  EXPECT_EQ(shown.mode(), AppSearchMode::developer);
  EXPECT_EQ(shown.storefront(), QStringLiteral("es"));
  EXPECT_TRUE(shown.storefrontChosen());
  EXPECT_EQ(shown.modeSelect()->shownText(), QStringLiteral("Desarrollador"));
  letSearchRun();
  EXPECT_EQ(normal().portfolio->count(QStringLiteral("searchAppsPage local developer 1 juegos es")), 1);
}

TEST_F(AppSearchHistoryTest, aPickOutsideTheDialogForAMissingMarketOpensItWithTheHistoryNotice) {
  openOnSpanishApp();
  remember();
  pick(*outsideMenu(), 1);

  ASSERT_TRUE(sheet());
  EXPECT_EQ(dialog().searchInput()->text(), QStringLiteral("fotos"));
  // Spain is the fallback here, as the picked entry asked for France.
  EXPECT_EQ(dialog().storefront(), QStringLiteral("es"));
  EXPECT_TRUE(dialog().noticeLabel()->isVisible());
  letSearchRun();
  EXPECT_EQ(normal().portfolio->count(QStringLiteral("searchAppsPage")), 0);
}

}  // namespace
}  // namespace qv
