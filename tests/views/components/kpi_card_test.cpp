// The KPI card: what each of its three views shows, the worded and coloured delta, and the help
// glyph and trend line appearing only when the model has them. Screens go to hK1 in the shots
// folder.
#include "views/components/kpi_card.h"

#include "views/components/qv_glyph_button.h"
#include "views/components/qv_theme.h"
#include "views/components/qv_tokens.h"
#include "views/components/sparkline.h"

#include "support/component_environment.h"
#include "support/screen_shots.h"

#include <QApplication>
#include <QDir>
#include <QLabel>

#include <gtest/gtest.h>

namespace qv {
namespace {

// Fills all the optional parts, so a card built from it that hides one does so because of its
// view, not because the model lacks it.
QvKpiModel kpiCardModel() {
  return {.label = QStringLiteral("Top 10"),
          .value = QStringLiteral("42"),
          .delta = 12.345,
          .sparkline = {3, 5, 4, 8},
          .help = QStringLiteral("Keywords entre las diez primeras.")};
}

TEST(KpiCardTest, writesTheDeltaWithAnArrowAndOneDecimalInItsDirectionColour) {
  struct Case {
    double delta;
    QString text;
    QColor color;
  };
  // Arrow and colour come from the raw sign, not the rounded figure: -0.04 prints as 0.0% yet
  // keeps the down arrow and the danger colour, and exactly 0 counts as up. The minus is dropped,
  // since the arrow stands for it. 12.35 gives 12.3 because the nearest double lies just below
  // 12.35.
  const QList<Case> cases{{0, "▲ 0.0%", tokens::success},
                          {-2.345, "▼ 2.3%", tokens::danger},
                          {12.35, "▲ 12.3%", tokens::success},
                          {-0.04, "▼ 0.0%", tokens::danger}};
  for (const Case& c : cases) {
    EXPECT_EQ(KpiCard::deltaText(c.delta), c.text) << c.delta;
    EXPECT_EQ(KpiCard::deltaColor(c.delta), c.color) << c.delta;
  }
  test::ComponentEnvironment env;
  KpiCard card({.model = {.label = "Top 3", .value = "7", .delta = -2.345, .sparkline = {}, .help = std::nullopt}});
  EXPECT_EQ(card.deltaLabel()->text(), "▼ 2.3%");
  EXPECT_EQ(card.deltaLabel()->palette().color(QPalette::WindowText), tokens::danger);
}

TEST(KpiCardTest, loadingWinsOverErrorAndBothHideTheFigure) {
  test::ComponentEnvironment env;
  struct Case {
    bool loading;
    bool error;
    KpiCard::View view;
  };
  for (const Case& c : {Case{true, true, KpiCard::View::loading}, Case{true, false, KpiCard::View::loading},
                        Case{false, true, KpiCard::View::error}, Case{false, false, KpiCard::View::figure}}) {
    KpiCard card({.model = kpiCardModel(), .loading = c.loading, .error = c.error});
    card.resize(300, 132);
    // isVisible is false for a child whose window is not shown, so without this call the checks
    // below would fail for the part that should be visible.
    card.show();
    EXPECT_EQ(card.view(), c.view);
    EXPECT_EQ(card.valueText()->isVisible(), c.view == KpiCard::View::figure);
    EXPECT_EQ(card.errorText()->isVisible(), c.view == KpiCard::View::error);
    // Checked in all four cases: the error text is set even while it is hidden.
    EXPECT_EQ(card.errorText()->text(), "No se pudo cargar");
  }
}

TEST(KpiCardTest, showsHelpDeltaAndTrendOnlyWhenTheModelHasThem) {
  test::ComponentEnvironment env;
  QvTheme::materialTheme().applyTo(*qApp);
  // Declared before the cards, so it is destroyed after them: each card then takes itself off its
  // parent first, and the window does not try to delete an object on the stack.
  QWidget window;
  window.resize(640, 320);
  KpiCard full({.model = kpiCardModel()}, &window);
  full.setGeometry(10, 10, 300, 132);
  KpiCard bare({.model = {.label = "Descargas estimadas",
                         .value = "No disponible",
                         .delta = std::nullopt,
                         .sparkline = {},
                         .help = std::nullopt}},
               &window);
  bare.setGeometry(320, 10, 300, 132);
  // This card and the next have no expectations of their own; they put the loading and error views
  // in the saved picture.
  KpiCard loading({.model = kpiCardModel(), .loading = true}, &window);
  loading.setGeometry(10, 160, 300, 132);
  KpiCard failed({.model = kpiCardModel(), .error = true}, &window);
  failed.setGeometry(320, 160, 300, 132);
  window.show();

  EXPECT_EQ(full.labelText()->text(), "Top 10");
  EXPECT_EQ(full.valueText()->text(), "42");
  EXPECT_TRUE(full.helpButton()->isVisible());
  EXPECT_EQ(full.helpButton()->params().tooltip, "Keywords entre las diez primeras.");
  EXPECT_TRUE(full.deltaLabel()->isVisible());
  ASSERT_TRUE(full.sparkline()->isVisible());
  EXPECT_EQ(full.sparkline()->params().values, (QList<double>{3, 5, 4, 8}));
  EXPECT_EQ(full.sparkline()->params().variant, SparklineVariant::line);
  EXPECT_FALSE(full.sparkline()->params().lowerIsBetter);
  EXPECT_FALSE(full.sparkline()->params().showDots);
  EXPECT_EQ(full.sparkline()->height(), 28);

  // The parts exist even when the model lacks them and are merely hidden, which is why the
  // accessors can be dereferenced here.
  EXPECT_FALSE(bare.helpButton()->isVisible());
  EXPECT_FALSE(bare.deltaLabel()->isVisible());
  EXPECT_FALSE(bare.sparkline()->isVisible());

  // A new model is taken over; the same one changes nothing.
  bare.setParams({.model = kpiCardModel()});
  // The hidden trend line must appear on setParams alone, with no new card and no event loop turn
  // in between.
  EXPECT_TRUE(bare.sparkline()->isVisible());
  EXPECT_EQ(bare.valueText()->text(), "42");

  window.grab().save(test::shotPath(QStringLiteral("hK1"), QStringLiteral("kpi_cards.png")));
}

}  // namespace
}  // namespace qv
