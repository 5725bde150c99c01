// A tracked keyword's menu and details modal on the home page: the texts of the details, where
// the menu stands and its entries, the favourite toggle through the demo write guard, and the
// modal keeping the values it opened with. Screenshots go to qv_keyword_menu in the shots folder.
#include "home_fixture.h"
#include "state/keywords/keywords_builders.h"
#include "views/components/qv_button.h"
#include "views/components/qv_context_menu.h"
#include "views/components/qv_modal_base.h"
#include "views/components/qv_modal_presenter.h"
#include "views/home/keyword_details_dialog.h"

#include "support/screen_shots.h"

#include <QDir>
#include <QLabel>
#include <QTest>

namespace qv {
namespace {

using test::HomeFixture;

// The one row that the table's answer and the menu calls are both built from, so they agree on id,
// text and star. The difficulty of 37.46 has two decimals on purpose: the details line must round
// it to 37.5.
TrackedKeywordBo favouriteKeyword() {
  TrackedKeywordBo row = test::keywordRow(QStringLiteral("kw-1"));
  row.keyword = QStringLiteral("focus timer");
  row.isFavorite = true;
  row.rank = 3;
  row.popularity = 61;
  row.difficulty = 37.46;
  return row;
}

TEST(KeywordDetailLines, showTheValuesOrSayThatThereAreNone) {
  TrackedKeywordBo empty = test::keywordRow(QStringLiteral("kw-0"));
  // The three values are cleared by hand, so the case holds whatever defaults the row builder
  // fills in.
  empty.rank.reset();
  empty.popularity.reset();
  empty.difficulty.reset();
  TrackedKeywordBo roundsDown = favouriteKeyword();
  // 12.04 rounds down to 12.0, which also proves that a whole result keeps its one decimal instead
  // of shrinking to "12".
  roundsDown.difficulty = 12.04;
  const std::vector<std::pair<TrackedKeywordBo, QStringList>> cases{
      {empty, {"Ranking: Sin ranking", "Popularidad: Sin datos", "Dificultad: Sin datos"}},
      {favouriteKeyword(), {"Ranking: 3", "Popularidad: 61", "Dificultad: 37.5"}},
      {roundsDown, {"Ranking: 3", "Popularidad: 61", "Dificultad: 12.0"}},
  };
  for (const auto& [keyword, lines] : cases) EXPECT_EQ(keywordDetailLines(keyword), lines);
}

class KeywordMenuTest : public HomeFixture {
 protected:
  test::ModeServices& normal() { return services(ExperienceMode::normal); }
  // App "a" on its keywords tab, its table holding the favourite keyword.
  void openKeywords(ExperienceMode mode = ExperienceMode::normal) {
    // The answers are scripted before open(), because the workspace reads them as it opens: the
    // first test expects a filled keyword page right after this helper returns.
    services(mode).portfolio->refreshAnswer = Success{test::overviewOf({"a"})};
    MarketContextBo context = test::contextBo(QStringLiteral("ctx-a"));
    context.ownerUuid = QStringLiteral("a");
    services(mode).research->contextsAnswers.insert(QStringLiteral("a"), Success{QList<MarketContextBo>{context}});
    services(mode).research->keywordsAnswer = [](const test::KeywordPageQuery&) -> Result<PageBo<TrackedKeywordBo>> {
      return Success{test::keywordPage({favouriteKeyword()})};
    };
    // Answers with the flag it was asked for, as a real store would, so the reply agrees with the
    // toggle and the table can be checked for the new star.
    services(mode).research->favoriteAnswer = [](const QString&, bool favorite) -> Result<TrackedKeywordBo> {
      TrackedKeywordBo stored = favouriteKeyword();
      stored.isFavorite = favorite;
      return Success{stored};
    };
    open(mode, QStringLiteral("/workspace/apps/a/keywords"));
  }
  void shoot(const QString& name) {
    window.grab().save(test::shotPath(QStringLiteral("qv_keyword_menu"), name + QStringLiteral(".png")));
  }
};

TEST_F(KeywordMenuTest, theMenuOpensTheDetailsAndTogglesTheFavourite) {
  openKeywords();
  // The page is optional, so it is tested before its items are read; without a loaded row the
  // later check on the first item would have nothing to look at.
  ASSERT_TRUE(holder<KeywordsCubit>().state().page && !holder<KeywordsCubit>().state().page->items.isEmpty());
  const TrackedKeywordBo row = favouriteKeyword();

  // Goes through the callback handed to the workspace content, which covers the wiring as well;
  // the later menus call showKeywordMenu directly.
  page()->workspaceContent()->params().onKeywordMenu(row);
  ASSERT_TRUE(menu());
  // No pointer position is passed here, so the menu takes its fixed place: x 300 and half the
  // window's height.
  EXPECT_EQ(menu()->geometry().topLeft(), QPoint(300, window.height() / 2));
  const std::vector<QvMenuItem> favourite{{.id = "open", .label = "Abrir", .icon = QvIcon::openInNew},
                                          {.id = "favorite", .label = "Quitar favorito", .icon = QvIcon::star}};
  EXPECT_EQ(menu()->params().items, favourite);
  shoot(QStringLiteral("menu"));

  choose(QStringLiteral("favorite"));
  // The closing 0 is the favourite flag that was sent: the row was starred, so choosing the entry
  // asks for false.
  EXPECT_TRUE(normal().research->writes.contains(QStringLiteral("favorite kw-1 0")))
      << normal().research->writes.join(", ").toStdString();
  EXPECT_FALSE(holder<KeywordsCubit>().state().page->items.first().isFavorite);

  TrackedKeywordBo plain = row;
  plain.isFavorite = false;
  page()->showKeywordMenu(plain);
  // The label and the icon follow the row passed to the menu: without the star, the second entry
  // offers to add it.
  EXPECT_EQ(menu()->params().items[1].label, QStringLiteral("Favorito"));
  EXPECT_EQ(menu()->params().items[1].icon, QvIcon::starOutline);

  // The details show the row as it was handed over, whatever the table shows since.
  choose(QStringLiteral("open"));
  ASSERT_EQ(host().modalId(), QStringLiteral("keyword-kw-1"));
  EXPECT_EQ(host().modal()->frame()->params().width, 500);
  auto* details = host().modal()->findChild<KeywordDetailsDialog*>();
  ASSERT_TRUE(details);
  EXPECT_EQ(details->findChild<QLabel*>(QStringLiteral("keywordDetailsTitle"))->text(), QStringLiteral("focus timer"));
  QStringList lines;
  for (const QLabel* label : details->findChildren<QLabel*>(QStringLiteral("keywordDetailsLine"))) lines << label->text();
  // The modal was opened from plain, which differs from row in the star alone. The three lines
  // don't show the star, so row gives the expected text.
  EXPECT_EQ(lines, keywordDetailLines(row));
  EXPECT_EQ(details->closeButton()->params().label, QStringLiteral("Cerrar"));
  shoot(QStringLiteral("details"));
  QTest::mouseClick(details->closeButton(), Qt::LeftButton);
  settle();
  EXPECT_FALSE(host().modalId());
}

TEST_F(KeywordMenuTest, inDemoModeTheFavouriteSwitchesToNormalModeAndIsNotReplayed) {
  openKeywords(ExperienceMode::demo);
  // Each mode has its own services, so the workspace reached by the switch needs an answer of its
  // own.
  normal().portfolio->refreshAnswer = Success{test::overviewOf({"a"})};
  page()->showKeywordMenu(favouriteKeyword());
  choose(QStringLiteral("favorite"));
  // Deletes the widgets the mode switch retired and lets the new workspace finish loading, before
  // page() is asked for again.
  test::deleteRetiredWidgets();
  settle();
  ASSERT_TRUE(page());
  EXPECT_EQ(holder<ExperienceCubit>().state().mode, ExperienceMode::normal);
  EXPECT_FALSE(host().modalId());
  // Both services are checked: the demo one shows that the write was held back, the normal one
  // that it was not sent after the switch.
  EXPECT_TRUE(services(ExperienceMode::demo).research->writes.isEmpty());
  EXPECT_TRUE(normal().research->writes.isEmpty());
}

}  // namespace
}  // namespace qv
