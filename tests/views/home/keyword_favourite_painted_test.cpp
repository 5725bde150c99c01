// A keyword's favourite star as the screen shows it, over the real home page and keyword table:
// each way of turning the favourite on and off (the star itself, the keyboard on the star, the
// row's menu) leaves the filled or the empty star painted, without anything else repainting the
// row. Read from the screen's backing store; the last state is saved to qv_keyword_star in the
// shots folder.
#include "home_fixture.h"

#include "views/components/qv_context_menu.h"
#include "views/components/qv_icon_button.h"
#include "views/components/qv_tokens.h"

#include "support/pixel_checks.h"
#include "support/screen_shots.h"

#include <QDir>
#include <QScrollArea>
#include <QTest>

namespace qv {
namespace {

using test::HomeFixture;

TrackedKeywordBo starredKeyword(bool favourite) {
  TrackedKeywordBo row = test::keywordRow(QStringLiteral("kw-1"));
  row.keyword = QStringLiteral("focus timer");
  row.isFavorite = favourite;
  return row;
}

class KeywordFavouritePaintedTest : public HomeFixture {
 protected:
  // App "a" on its keywords tab, its table holding one favourite keyword; the server stores what
  // it is sent.
  void openKeywords() {
    test::ModeServices& normal = services(ExperienceMode::normal);
    normal.portfolio->refreshAnswer = Success{test::overviewOf({"a"})};
    MarketContextBo context = test::contextBo(QStringLiteral("ctx-a"));
    context.ownerUuid = QStringLiteral("a");
    normal.research->contextsAnswers.insert(QStringLiteral("a"), Success{QList<MarketContextBo>{context}});
    normal.research->keywordsAnswer = [](const test::KeywordPageQuery&) -> Result<PageBo<TrackedKeywordBo>> {
      return Success{test::keywordPage({starredKeyword(true)})};
    };
    normal.research->favoriteAnswer = [](const QString&, bool favourite) -> Result<TrackedKeywordBo> {
      return Success{starredKeyword(favourite)};
    };
    open(ExperienceMode::normal, QStringLiteral("/workspace/apps/a/keywords"));
    // The table stands below the dashboard's cards: scrolled to, as a user would.
    for (QWidget* up = star(); up; up = up->parentWidget())
      if (auto* area = qobject_cast<QScrollArea*>(up)) area->ensureWidgetVisible(star());
    settle();
  }

  QvIconButton* star() const { return window.findChild<QvIconButton*>(QStringLiteral("keyword-row-favorite")); }

  // Whether the star on screen is the filled one: the middle of the empty star is hollow.
  bool paintedFilled() const {
    QvIconButton* button = star();
    const QImage painted = test::paintedOnScreen(*button);
    const QPoint middle(button->width() / 2, button->height() / 2);
    return test::showsInk(painted, middle, tokens::secondaryText, painted.pixelColor(4, button->height() / 2));
  }

  bool storedFavourite() { return holder<KeywordsCubit>().state().page->items.first().isFavorite; }
};

TEST_F(KeywordFavouritePaintedTest, everyWayOfTogglingTheFavouritePaintsTheStarItShows) {
  openKeywords();
  ASSERT_TRUE(star());
  ASSERT_TRUE(storedFavourite());
  ASSERT_TRUE(paintedFilled());

  const auto byStar = [this] { QTest::mouseClick(star(), Qt::LeftButton); };
  const auto byKeyboard = [this] {
    star()->setFocus(Qt::TabFocusReason);
    settle();
    ASSERT_EQ(QApplication::focusWidget(), star());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  };
  const auto byRowMenu = [this] {
    const auto onKeywordMenu = page()->workspaceContent()->params().onKeywordMenu;
    onKeywordMenu(holder<KeywordsCubit>().state().page->items.first());
    settle();
    choose(QStringLiteral("favorite"));
  };
  const struct {
    const char* way;
    std::function<void()> toggle;
    bool favourite;  // after the toggle
  } steps[] = {
      {"star, off", byStar, false},         {"star, on", byStar, true},
      {"keyboard, off", byKeyboard, false}, {"keyboard, on", byKeyboard, true},
      {"row menu, off", byRowMenu, false},  {"row menu, on", byRowMenu, true},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.way);
    const QImage before = test::paintedOnScreen(*star());
    step.toggle();
    settle();
    ASSERT_EQ(storedFavourite(), step.favourite);
    EXPECT_EQ(star()->params().icon, step.favourite ? QvIcon::star : QvIcon::starOutline);
    EXPECT_GT(test::changedPixels(before, test::paintedOnScreen(*star())), 0) << "the new star was never painted";
    EXPECT_EQ(paintedFilled(), step.favourite);
  }
  test::paintedOnScreen(window).save(
      test::shotPath(QStringLiteral("qv_keyword_star"), QStringLiteral("after_menu_on.png")));
}

}  // namespace
}  // namespace qv
