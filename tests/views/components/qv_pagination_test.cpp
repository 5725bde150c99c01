// QvPagination: range and page texts, when the arrows work, what they and the page-size select
// report, and the page count the bar is given.
#include "views/components/qv_pagination.h"
#include "views/components/qv_button.h"
#include "views/components/qv_dropdown_menu.h"
#include "views/components/qv_theme.h"

#include "support/component_environment.h"
#include "support/qt_printers.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <limits>

namespace qv {
namespace {

// Shared ground for the bar tests: params() builds parameters whose callbacks append to `pages`
// and `sizes`, and add() puts a bar into the shown window, so a test clicks and then compares the
// vectors. The callbacks only record; nothing feeds a reported page back, so the bar keeps its
// page until a test calls setParams().
class QvPaginationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QvTheme::materialTheme().applyTo(*qApp);
    window.resize(640, 400);
    window.show();
    QApplication::setActiveWindow(&window);
  }

  // The callbacks capture the fixture, so a bar given these parameters must not report after the
  // test object is gone. The options stay at 25, 50 and 100 whatever `pageSize` is, which lets a
  // case pass a size that is none of them.
  QvPagination::Params params(int page, int pageCount, int pageSize, qint64 total, bool loading = false) {
    return {.page = page,
            .pageCount = pageCount,
            .pageSize = pageSize,
            .total = total,
            .pageSizeOptions = {25, 50, 100},
            .onPageChanged = [this](int p) { pages.push_back(p); },
            .onPageSizeChanged = [this](int s) { sizes.push_back(s); },
            .loading = loading};
  }

  // The window owns the bar. There is no layout, so the bar is sized from its own hint.
  QvPagination* add(QvPagination::Params p) {
    auto* bar = new QvPagination(std::move(p), &window);
    bar->move(20, 20);
    bar->resize(bar->sizeHint());
    // Qt leaves a child hidden when it is added to a parent that is already visible, so it needs
    // its own show().
    bar->show();
    return bar;
  }

  // Declared before the window so that it is destroyed after the window and the bars in it.
  test::ComponentEnvironment env;
  QWidget window;
  std::vector<int> pages;
  std::vector<int> sizes;
};

// The first five values after the name go into the bar; the texts and the two arrow states are
// what it must then show.
struct BarCase {
  const char* name;
  int page;
  int pageCount;
  int pageSize;
  qint64 total;
  bool loading;
  QString range;
  QString pageText;
  bool previous;
  bool next;
};

class QvPaginationTextTest : public QvPaginationTest, public ::testing::WithParamInterface<BarCase> {};

TEST_P(QvPaginationTextTest, showsTheRangeAndThePageAndEnablesTheArrowsThatLeadSomewhere) {
  const BarCase& c = GetParam();
  auto* bar = add(params(c.page, c.pageCount, c.pageSize, c.total, c.loading));
  EXPECT_EQ(bar->rangeLabel()->text(), c.range);
  EXPECT_EQ(bar->pageLabel()->text(), c.pageText);
  EXPECT_EQ(bar->previousButton()->isActive(), c.previous);
  EXPECT_EQ(bar->nextButton()->isActive(), c.next);
  EXPECT_EQ(bar->previousButton()->isEnabled(), c.previous) << "screen readers and Tab skip an inactive arrow";
  EXPECT_EQ(bar->nextButton()->isEnabled(), c.next);
}

// The first row is (page - 1) * pageSize + 1 and the last is page * pageSize, cut to the total:
// page 2 of 25 with 30 rows gives 26 and min(50, 30) = 30. An empty list reads 0–0, not 1–0. The
// huge case starts at 2147483646 * 100 + 1 = 214748364601, far past 32 bits. The case names become
// test names, so they must be unique and hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, QvPaginationTextTest,
    ::testing::Values(
        BarCase{"emptyList", 1, 1, 25, 0, false, QStringLiteral("0–0 de 0"), QStringLiteral("1 / 1"), false, false},
        BarCase{"lastPageOfThirtyAtFive", 6, 6, 5, 30, false, QStringLiteral("26–30 de 30"), QStringLiteral("6 / 6"),
                true, false},
        BarCase{"secondPageClampsTheLastRowToTheTotal", 2, 2, 25, 30, false, QStringLiteral("26–30 de 30"),
                QStringLiteral("2 / 2"), true, false},
        BarCase{"firstOfMany", 1, 4, 25, 90, false, QStringLiteral("1–25 de 90"), QStringLiteral("1 / 4"), false, true},
        BarCase{"middlePage", 2, 4, 25, 90, false, QStringLiteral("26–50 de 90"), QStringLiteral("2 / 4"), true, true},
        BarCase{"loadingTurnsBothArrowsOff", 2, 4, 25, 90, true, QStringLiteral("26–50 de 90"),
                QStringLiteral("2 / 4"), false, false},
        // Rows beyond the int range are counted in 64 bits.
        BarCase{"lastPageOfAHugeTotal", std::numeric_limits<int>::max(), std::numeric_limits<int>::max(), 100,
                214748364700, false, QStringLiteral("214748364601–214748364700 de 214748364700"),
                QStringLiteral("2147483647 / 2147483647"), true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QvPaginationTest, arrowsReportTheNeighbouringPagesAndShowTheirTooltips) {
  auto* bar = add(params(3, 5, 25, 120));
  EXPECT_EQ(bar->previousButton()->toolTip(), QStringLiteral("Página anterior"));
  EXPECT_EQ(bar->nextButton()->toolTip(), QStringLiteral("Página siguiente"));

  // The first click leaves the bar on page 3, so the second one reports 4, not 3.
  QTest::mouseClick(bar->previousButton(), Qt::LeftButton);
  QTest::mouseClick(bar->nextButton(), Qt::LeftButton);
  EXPECT_EQ(pages, (std::vector<int>{2, 4})) << "the bar reports; the caller changes the page";

  // Previous is off for two reasons here, page 1 and loading, but next only because of loading,
  // since 1 is below 5.
  bar->setParams(params(1, 5, 25, 120, true));
  QTest::mouseClick(bar->previousButton(), Qt::LeftButton);
  QTest::mouseClick(bar->nextButton(), Qt::LeftButton);
  EXPECT_EQ(pages.size(), 2u) << "nothing while loading, nor before the first page";

  bar->setParams(params(1, 5, 25, 120));
  EXPECT_EQ(bar->rangeLabel()->text(), QStringLiteral("1–25 de 120"));
  QTest::mouseClick(bar->nextButton(), Qt::LeftButton);
  EXPECT_EQ(pages.back(), 2) << "new parameters take effect in the arrows' commands";
}

TEST_F(QvPaginationTest, pageSizeSelectLabelsEachOptionPerPageAndReportsTheChoice) {
  auto* bar = add(params(1, 2, 50, 90));
  // This pointer is used again after setParams(), so the bar must update its select in place, not
  // build a new one.
  QvSelect<int>* select = bar->pageSizeSelect();
  EXPECT_EQ(select->shownText(), QStringLiteral("50 / página"));
  EXPECT_TRUE(select->isInteractive());
  EXPECT_EQ(select->fieldRect().height(), 32) << "compact";

  QTest::mouseClick(select, Qt::LeftButton, {}, select->fieldRect().center());
  ASSERT_TRUE(select->isOpen());
  QStringList labels;
  for (const QvDropdownMenuRow* row : select->menu()->rows()) labels << row->params().label;
  EXPECT_EQ(labels, (QStringList{QStringLiteral("25 / página"), QStringLiteral("50 / página"),
                                 QStringLiteral("100 / página")}));
  EXPECT_EQ(select->menu()->searchBox(), nullptr);
  // Rows follow the order of the options, so index 2 is 100.
  QTest::mouseClick(select->menu()->rows()[2], Qt::LeftButton);
  EXPECT_EQ(sizes, (std::vector<int>{100}));

  // The options are still 25, 50 and 100, so 10 matches none and the earlier "50 / página" must
  // give way to the prompt.
  auto p = params(1, 2, 10, 90);
  bar->setParams(std::move(p));
  EXPECT_EQ(select->shownText(), QStringLiteral("Seleccionar")) << "a page size among no options";
  QTest::mouseClick(select, Qt::LeftButton, {}, select->fieldRect().center());
  EXPECT_TRUE(select->isOpen()) << "the select stays usable while a page loads too";
}

struct PageCountCase {
  qint64 total;
  int pageSize;
  int expected;
};

// Division rounds up: 26 rows at 25 need 2 pages, 31 at 5 need 7. A total of zero or less, or a
// page size of zero or less, gives 1, so there is no division by zero. Counts above the int range
// stop at its maximum. The largest qint64 also catches a round-up written as total + pageSize - 1,
// which would overflow.
TEST(QvPaginationPageCount, roundsUpAndStaysWithinOneAndTheIntRange) {
  const PageCountCase cases[] = {
      {0, 25, 1},
      {1, 25, 1},
      {25, 25, 1},
      {26, 25, 2},
      {30, 5, 6},
      {31, 5, 7},
      {-4, 25, 1},
      {100, 0, 1},
      {100, -5, 1},
      {qint64(std::numeric_limits<int>::max()) * 3, 1, std::numeric_limits<int>::max()},
      {std::numeric_limits<qint64>::max(), 1, std::numeric_limits<int>::max()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(QvPagination::pageCountFor(c.total, c.pageSize), c.expected)
        << "total " << c.total << ", page size " << c.pageSize;
  }
}

}  // namespace
}  // namespace qv
