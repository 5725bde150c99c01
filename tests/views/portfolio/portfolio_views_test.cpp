// The portfolio home page (texts by state, cards in order with their status lines, the three
// starts) and the folder row (its height, drop markers, count and presses), with snapshots saved
// in the shots folder for a look.
#include "views/portfolio/folder_tree_row.h"
#include "views/portfolio/portfolio_home.h"

#include "l10n/app_locale.h"
#include "l10n/app_localizations.h"
#include "state/portfolio/portfolio_state.h"
#include "views/components/qv_button.h"
#include "views/components/qv_glyph_button.h"
#include "views/components/qv_progress_bar.h"

#include "support/component_environment.h"
#include "support/pixel_checks.h"
#include "support/qt_printers.h"
#include "support/screen_shots.h"

#include <QDir>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace qv {
namespace {

// Gives hand-made states and parameters straight to the widgets and reads back their texts,
// geometry and pixels, with no state holder or service involved. The home tests share a fixture
// whose callbacks write to two lists, one for chosen items and one for the starts. The row tests
// build a host that puts one row on a white ground, then probe single pixels of a rendered image.
// Events are processed after a show or a resize, because positions and sizes are settled only
// then.
const QString kShots = QStringLiteral("quorvanta_portfolio");

// The picture is kept for people to look at; no test compares it with a stored one.
void shoot(QWidget& widget, const QString& name) {
  test::snapshot(widget).save(test::shotPath(kShots, name + QStringLiteral(".png")));
}

// Fields not named here keep their defaults, and the tests switch on flags such as paused or
// isBanned afterwards.
PortfolioItemBo entry(QString uuid, QString name, PortfolioItemType type = PortfolioItemType::tracked) {
  return {.uuid = std::move(uuid), .type = type, .name = std::move(name), .platform = QStringLiteral("ios")};
}

// The state always counts as loaded; stale and refreshing are separate flags, so a test can
// combine them freely.
PortfolioState stateWith(QList<PortfolioItemBo> items, bool stale = false, bool refreshing = false) {
  PortfolioOverviewBo overview;
  overview.items = std::move(items);
  return PortfolioState().copyWith(
      {.loadStatus = PortfolioLoadStatus::loaded, .overview = overview, .refreshing = refreshing, .stale = stale});
}

class PortfolioHomeTest : public ::testing::Test {
 protected:
  PortfolioHomeTest() {
    // The language scope is set on the window before the page is built inside it; the expected
    // texts are the Spanish ones.
    AppLocalizations::setScope(&window, AppLocale(QStringLiteral("es")));
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(0xF7, 0xF8, 0xFB));
    window.setPalette(palette);
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    // The callbacks capture the fixture, which outlives the page because the page is a child of
    // its window member.
    home = new PortfolioHome({.onSelectItem = [this](QString uuid) { selected << uuid; },
                              .onAddApp = [this] { presses << "add"; },
                              .onResearchIdea = [this] { presses << "idea"; },
                              .onGettingStarted = [this] { presses << "start"; }},
                             &window);
    column->addWidget(home);
    window.resize(760, 720);
  }

  // The state is applied before the window shows, and the events processed afterwards bring the
  // layout up to date for the geometry checks.
  void show(const PortfolioState& state) {
    home->showState(state);
    window.show();
    QCoreApplication::processEvents();
  }

  // Declared before the window, so the environment is set up first and torn down after the widgets
  // that use it.
  test::ComponentEnvironment env;
  QWidget window;
  PortfolioHome* home = nullptr;
  QStringList selected;
  QStringList presses;
};

TEST_F(PortfolioHomeTest, cardsFollowTheOverviewOrderWithTheFirstStatusLineThatApplies) {
  // Carries both flags to show their precedence: its card reads as withdrawn and not as paused.
  PortfolioItemBo bannedAndPaused = entry("b", "Retirada");
  bannedAndPaused.isBanned = true;
  bannedAndPaused.paused = true;
  PortfolioItemBo paused = entry("p", "Pausada");
  paused.paused = true;
  PortfolioItemBo idea = entry("t", "Idea de juego", PortfolioItemType::temporary);
  show(stateWith({paused, idea, bannedAndPaused, entry("a", "Mi app publicada")}));

  QStringList uuids;
  QStringList subtitles;
  for (const PortfolioEntryCard* card : home->cards()) {
    uuids << card->item().uuid;
    subtitles << card->subtitle();
  }
  // The order is the one given to the state, p, t, b, a: the cards are sorted neither by name nor
  // by status.
  EXPECT_EQ(uuids, (QStringList{"p", "t", "b", "a"}));
  EXPECT_EQ(subtitles, (QStringList{QStringLiteral("Seguimiento pausado"),
                                    QStringLiteral("Investigación · sin posiciones propias"),
                                    QStringLiteral("Retirada de App Store · revisar"), QStringLiteral("App publicada")}));
  shoot(window, QStringLiteral("home_fresh"));

  // Index 2 is the card of "b", so the uuid reported must be that one and not a position.
  QTest::mouseClick(home->cards()[2], Qt::LeftButton);
  EXPECT_EQ(selected, QStringList{"b"});
}

TEST_F(PortfolioHomeTest, aStaleCopyBeingRefreshedShowsTheLocalCopyTextAndTheProgressBarTogether) {
  // A fresh copy comes first as the baseline, with the ordinary intro and no progress bar.
  show(stateWith({entry("a", "Mi app")}));
  EXPECT_EQ(home->introLabel()->text(),
            QStringLiteral("Selecciona una app para revisar sus datos y continuar tu investigación."));
  EXPECT_FALSE(home->progressBar()->isVisible());

  show(stateWith({entry("a", "Mi app"), entry("t", "Idea", PortfolioItemType::temporary)}, true, true));
  EXPECT_EQ(home->introLabel()->text(),
            QStringLiteral("Estás viendo tu última copia local. Conecta para actualizarla."));
  EXPECT_TRUE(home->progressBar()->isVisible());
  EXPECT_FALSE(home->progressBar()->params().value);  // no amount: it sweeps
  shoot(window, QStringLiteral("home_stale_refreshing"));

  // Stale without refreshing keeps the local copy text but hides the bar, so each of the two
  // follows its own flag.
  show(stateWith({entry("a", "Mi app")}, true, false));
  EXPECT_FALSE(home->progressBar()->isVisible());
  EXPECT_EQ(home->introLabel()->text(),
            QStringLiteral("Estás viendo tu última copia local. Conecta para actualizarla."));
}

TEST_F(PortfolioHomeTest, theThreeStartsShowTheirTextsAndToneAndRunTheirCallbacks) {
  show(stateWith({entry("a", "Mi app")}));
  const auto buttons = home->startButtons();
  // Stops the test before the indexed reads below if a start is missing.
  ASSERT_EQ(buttons.size(), 3);
  EXPECT_EQ(buttons[0]->params().label, QStringLiteral("Añadir app"));
  EXPECT_EQ(buttons[0]->params().tone, QvButtonTone::primary);
  EXPECT_EQ(buttons[0]->params().icon, QvIcon::add);
  EXPECT_EQ(buttons[1]->params().label, QStringLiteral("Investigar una idea"));
  EXPECT_EQ(buttons[1]->params().tone, QvButtonTone::secondary);
  EXPECT_EQ(buttons[1]->params().icon, QvIcon::flask);
  EXPECT_EQ(buttons[2]->params().label, QStringLiteral("Cómo empezar"));
  EXPECT_EQ(buttons[2]->params().tone, QvButtonTone::ghost);
  // The icon is optional, and the ghost start has none.
  EXPECT_FALSE(buttons[2]->params().icon);
  // Clicked in display order, so the list of presses also shows that no two callbacks are swapped.
  for (QvButton* button : buttons) {
    EXPECT_EQ(button->params().size, QvButtonSize::medium);
    QTest::mouseClick(button, Qt::LeftButton);
  }
  EXPECT_EQ(presses, (QStringList{"add", "idea", "start"}));

  QStringList texts;
  // Searches labels at any depth and then asks whether each text is among them, so additional
  // labels do no harm.
  for (const QLabel* label : home->findChildren<QLabel*>()) texts << label->text();
  for (const char* expected : {"Tu espacio de trabajo", "Tus apps e investigaciones",
                               "Siguiente paso: abre una app, elige su mercado y añade las keywords que quieras seguir.",
                               "Pausada y retirada describen el estado de seguimiento; no equivalen a cero instalaciones."})
    EXPECT_TRUE(texts.contains(QString::fromUtf8(expected))) << expected;
}

TEST_F(PortfolioHomeTest, aNarrowPageWrapsTheStartsOntoMoreLines) {
  show(stateWith({entry("a", "Mi app")}));
  const auto buttons = home->startButtons();
  // At the fixture's width of 760 the first and last starts share a line; this is the state the
  // narrow window must change.
  EXPECT_EQ(buttons[0]->y(), buttons[2]->y());
  window.resize(300, 720);
  QCoreApplication::processEvents();
  EXPECT_GT(buttons[2]->y(), buttons[0]->y());
  shoot(window, QStringLiteral("home_narrow"));
}

TEST_F(PortfolioHomeTest, aStartFollowsItsLabelWhenItChangesAfterTheRowWasPlaced) {
  show(stateWith({entry("a", "Mi app")}));
  const auto buttons = home->startButtons();
  // Each start is at least as wide as its label asks for before anything changes.
  for (QvButton* button : buttons) EXPECT_GE(button->width(), button->sizeHint().width()) << button->params().label.toStdString();

  // A label (or its animated size) that arrives once the page stands, with no resize after it.
  QvButton::Params longer = buttons[1]->params();
  longer.label = QStringLiteral("Investigar una idea nueva para una app");
  buttons[1]->setParams(longer);
  // The changed size hint reaches the row through posted events, so these must run before the
  // geometry is read.
  QCoreApplication::processEvents();
  EXPECT_GE(buttons[1]->width(), buttons[1]->sizeHint().width());
  // QRect::right() is x plus width minus 1: a start at x 100 and 150 wide has its right edge at
  // 249, and the next one may not begin left of that.
  EXPECT_GE(buttons[2]->x(), buttons[1]->geometry().right()) << "the next start moves along instead of being covered";
}

// --- the folder row ---

struct RowHost {
  // Takes the parameters by value, so a test can go on changing its own copy without affecting the
  // row until it calls setParams.
  explicit RowHost(FolderTreeRow::Params params) {
    // The row is assigned inside the argument, so the pointer is set before the ground is built
    // around it.
    ground = std::make_unique<test::WhiteGround>(row = new FolderTreeRow(std::move(params)));
    ground->root().resize(260, FolderTreeRow::kHeight);
    ground->root().show();
    QCoreApplication::processEvents();
    // The offscreen pointer may rest on the new window; the row is drawn as not hovered.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(row, &leave);
  }
  // Drawn over white whatever palette an earlier test's theme left on the application.
  QImage image() {
    QImage image(row->size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    // DrawChildren alone leaves out the window background, so the white fill shows wherever the
    // row paints nothing itself.
    row->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
  }

  FolderTreeRow* row = nullptr;
  std::unique_ptr<test::WhiteGround> ground;
};

// By default a collapsed folder with three entries; the tests state just what they vary.
FolderTreeRow::Params rowParams(QvDropState drop, bool expanded = false, int count = 3) {
  return {.folder = {.id = QStringLiteral("f-1"), .name = QStringLiteral("Juegos de estrategia"), .count = count},
          .expanded = expanded,
          .dropState = drop};
}

TEST(FolderTreeRow, is32HighAndDrawsEachDropMarker) {
  test::ComponentEnvironment env;
  const QColor marker(0x86, 0xA4, 0xFF);
  const QColor inside(0xEA, 0xF0, 0xFF);
  struct Case {
    QvDropState drop;
    const char* name;
  };
  for (const Case c : {Case{QvDropState::none, "none"}, Case{QvDropState::before, "before"},
                       Case{QvDropState::inside, "inside"}, Case{QvDropState::after, "after"}}) {
    SCOPED_TRACE(c.name);
    // The row is expanded in the inside case alone; the other three markers are drawn on a
    // collapsed row.
    RowHost host(rowParams(c.drop, c.drop == QvDropState::inside));
    EXPECT_EQ(host.row->height(), 32);
    const QImage image = host.image();
    shoot(*host.row, QStringLiteral("folder_row_") + QString::fromLatin1(c.name));
    const int middleX = host.row->menuButton()->x() - 2;  // between the count and the menu button
    // A marker line is two pixels thick: rows 0 and 1 at the top, rows 30 and 31 at the bottom of
    // a row 32 high. Rows 2 and 29 are checked below, so a thicker line fails as well.
    const bool top = image.pixelColor(middleX, 0) == marker && image.pixelColor(middleX, 1) == marker;
    const bool bottom = image.pixelColor(middleX, 31) == marker && image.pixelColor(middleX, 30) == marker;
    EXPECT_EQ(top, c.drop == QvDropState::before);
    EXPECT_EQ(bottom, c.drop == QvDropState::after);
    EXPECT_FALSE(image.pixelColor(middleX, 2) == marker);
    EXPECT_FALSE(image.pixelColor(middleX, 29) == marker);
    // Inside fills the row (away from its rounded corners) and draws no line.
    const QColor fill = image.pixelColor(middleX, 16);
    if (c.drop == QvDropState::inside) {
      EXPECT_TRUE(test::colourIs(fill, inside));
      // The fill must reach the very first and last rows too, where the other states would draw
      // their lines.
      EXPECT_TRUE(test::colourIs(image.pixelColor(middleX, 0), inside));
      EXPECT_TRUE(test::colourIs(image.pixelColor(middleX, 31), inside));
      EXPECT_FALSE(test::containsColour(image, marker));
    } else {
      EXPECT_TRUE(test::colourIs(fill, Qt::white));
    }
  }
}

TEST(FolderTreeRow, showsTheCountAsIsTheArrowByExpansionAndReportsPresses) {
  test::ComponentEnvironment env;
  QStringList calls;
  // A count of 0 is the edge case: it must still be drawn and not be left out as if it were empty.
  FolderTreeRow::Params params = rowParams(QvDropState::none, false, 0);
  params.onToggle = [&] { calls << "toggle"; };
  params.onTap = [&] { calls << "tap"; };
  params.onMenu = [&] { calls << "menu"; };
  RowHost host(params);
  EXPECT_EQ(host.row->expandButton()->params().icon, QvIcon::chevronRight);
  EXPECT_EQ(host.row->accessibleName(), QStringLiteral("Juegos de estrategia"));
  // The count "0" is drawn between the name and the menu button.
  const QRect name = host.row->nameRect();
  // The strip begins one pixel past the name and ends just before the menu button: with the name
  // ending at 150 and the button at 220 it starts at 151, is 69 wide and ends at 219.
  const QRect countArea(name.right() + 1, 0, host.row->menuButton()->x() - name.right() - 1, 32);
  bool countDrawn = false;
  const QImage image = host.image();
  // Looks at the middle 16 of the 32 rows, where the digit sits; a single pixel that is not white
  // is enough.
  for (int x = countArea.left(); x < countArea.right(); ++x)
    for (int y = 8; y < 24; ++y) countDrawn |= image.pixelColor(x, y) != QColor(Qt::white);
  EXPECT_TRUE(countDrawn);

  QTest::mouseClick(host.row->expandButton(), Qt::LeftButton);
  QTest::mouseClick(host.row, Qt::LeftButton, {}, name.center());
  QTest::mouseClick(host.row->menuButton(), Qt::LeftButton);
  // The right button opens the menu from the name and from the arrow alike, so the last two
  // presses add "menu" and neither "tap" nor "toggle".
  QTest::mouseClick(host.row, Qt::RightButton, {}, name.center());
  QTest::mouseClick(host.row->expandButton(), Qt::RightButton);
  EXPECT_EQ(calls, (QStringList{"toggle", "tap", "menu", "menu", "menu"}));

  params.expanded = true;
  // The same row takes the new parameters, so the arrow has to change in place.
  host.row->setParams(params);
  EXPECT_EQ(host.row->expandButton()->params().icon, QvIcon::chevronDown);
  shoot(*host.row, QStringLiteral("folder_row_expanded_empty"));
}

TEST(FolderTreeRow, aLongNameIsCutWithAnEllipsisBeforeTheCount) {
  test::ComponentEnvironment env;
  // A count of three digits takes more room from the name than the default does.
  FolderTreeRow::Params params = rowParams(QvDropState::none, true, 128);
  params.folder.name = QStringLiteral("Una carpeta con un nombre larguísimo que no cabe en la barra lateral");
  RowHost host(params);
  EXPECT_LT(host.row->nameRect().right(), host.row->menuButton()->x());
  // The name must also keep a usable width: cutting it down to almost nothing would satisfy the
  // check above.
  EXPECT_GT(host.row->nameRect().width(), 40);
  shoot(*host.row, QStringLiteral("folder_row_long_name"));
}

}  // namespace
}  // namespace qv
