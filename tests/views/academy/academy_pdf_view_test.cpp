// AcademyPdfView on generated documents: the toolbar before and after the document is ready,
// page moves, the search wait and match navigation, link confirmation, unreadable bytes, and the
// image budget and rendering thread while a long document scrolls at the largest zoom.
#include "views/academy/academy_pdf_view.h"

#include "views/academy/academy_pdf_module.h"
#include "views/academy/external_link_confirmation_dialog.h"
#include "views/academy/pdf_pages_view.h"
#include "views/academy/pdf_text_searcher.h"
#include "views/components/qv_button.h"
#include "views/components/qv_search_field.h"
#include "views/components/qv_theme.h"

#include "support/async_wait.h"
#include "support/component_environment.h"
#include "support/pdf_fixtures.h"
#include "support/qt_printers.h"
#include "support/screen_shots.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <set>

namespace qv {
namespace {

using namespace std::chrono_literals;

// Twelve pages; pages 3, 5 and 9 hold two words starting with "quo" each.
QByteArray twelvePages() {
  // In page order the six "quo" matches are 1 and 2 on page 3, 3 and 4 on page 5, and 5 and 6 on
  // page 9. The longer "quorum" occurs once on each of these pages, three times in all. The search
  // tests count on this.
  QStringList pages;
  for (int i = 1; i <= 12; ++i) {
    const bool match = i == 3 || i == 5 || i == 9;
    pages << QStringLiteral("Leccion %1. %2").arg(i).arg(match ? QStringLiteral("Quorvanta y el quorum.")
                                                               : QStringLiteral("Texto de relleno."));
  }
  return test::textPdf(pages);
}

// Holds one viewer inside a real window. A test calls open, then waitUntilOpened, and from there
// drives the widgets by object name; the callbacks write into reportedPages and confirmedLinks,
// which the tests compare. Time-based behaviour moves with env.clock, while loading, searching and
// drawing are awaited by pumping events.
class AcademyPdfViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QvTheme::materialTheme().applyTo(*qApp);
    window.resize(900, 700);
    column = new QVBoxLayout(&window);
    column->setContentsMargins(12, 12, 12, 12);
  }

  // Returns while the document is still loading, so a test can look at that state first. The
  // window owns the viewer; a test that opens another one deletes the earlier one itself, since
  // `view` keeps just the latest.
  AcademyPdfView* open(const QByteArray& bytes, int initialPage = 1) {
    view = new AcademyPdfView({.bytes = bytes,
                               .initialPage = initialPage,
                               .onPage = [this](int page) { reportedPages << page; },
                               .onLink = [this](const QUrl& url) { confirmedLinks << url; }},
                              &window);
    column->addWidget(view);
    window.show();
    QApplication::setActiveWindow(&window);
    return view;
  }

  void waitUntilOpened() {
    // Leaving the loading state covers failure as well as success, so tests that need a document
    // check the status too. A failed ASSERT ends this helper but not the calling test.
    ASSERT_TRUE(test::pumpUntil([this] { return view->status() != AcademyPdfStatus::loading; }));
    QApplication::processEvents();
  }

  // Until the pages in sight are drawn.
  void waitForPages() {
    // Pending events run first, because a scroll or zoom may not have asked for its pages yet and
    // isRendering would then be false too early.
    QApplication::processEvents();
    ASSERT_TRUE(test::pumpUntil([this] { return !pages()->isRendering(); }, 30s));
  }

  template <typename T = QWidget>
  T* find(const char* name) {
    // Searches the whole tree below the window by object name. A missing widget is reported with
    // its name, and null is still returned.
    T* widget = window.findChild<T*>(QString::fromLatin1(name));
    EXPECT_TRUE(widget) << name;
    return widget;
  }

  QString indicator() { return find<QLabel>("pdf-page-indicator")->text(); }
  void click(const char* name) { QTest::mouseClick(find(name), Qt::LeftButton); }
  // A click delivered at once, without running the event loop (which would let the document open).
  void clickNow(const char* name) {
    QWidget* target = find(name);
    const QPointF at = QRectF(target->rect()).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // For a release, the set of buttons still held is empty, since Qt describes the state after
    // the event.
    QMouseEvent release(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
  }
  PdfPagesView* pages() { return view->pages(); }

  // Adds to the text already in the field, so successive calls build up one word. The search
  // itself waits for env.clock, which the caller must advance.
  void typeSearch(const QString& keys) {
    auto* field = find<QvSearchField>("pdf-search");
    field->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(field->lineEdit(), keys);
  }

  // Useful once the typing delay has passed: before that no search runs and the wait would end at
  // once.
  void waitForSearch() {
    ASSERT_TRUE(test::pumpUntil([this] { return !view->searcher()->isRunning(); }));
    QApplication::processEvents();
  }

  // The counter's text, or "" while it is hidden.
  QString counter() {
    auto* label = find<QLabel>("pdf-match-counter");
    // isVisibleTo asks whether the label would show if the window did, so the answer does not
    // depend on the window's own state.
    return label->isVisibleTo(&window) ? label->text() : QString();
  }

  // Turns a position in page points into viewport pixels. With the page's corner at (12, 20) and a
  // zoom of 1.5, the point (100, 40) lands on (162, 80). `page` counts from 0 here, unlike the
  // indicator, which counts from 1.
  QPoint onPage(int page, QPointF points) {
    return pages()->pageRectInViewport(page).topLeft() + (points * pages()->zoom()).toPoint();
  }

  void clickOnPage(int page, QPointF points) {
    QTest::mouseClick(pages()->viewport(), Qt::LeftButton, {}, onPage(page, points));
  }

  // The open link confirmation, or null.
  ExternalLinkConfirmationDialog* confirmation() {
    for (auto* dialog : window.findChildren<ExternalLinkConfirmationDialog*>()) {
      // Skips a dialog that is closed but still exists as a child of the window.
      if (dialog->isVisibleTo(&window)) return dialog;
    }
    return nullptr;
  }

  // Without running the event loop when `settle` is false, so a passing state can be caught.
  void shoot(const QString& name, bool settle = true) {
    if (settle) QApplication::processEvents();
    // Layouts are normally applied by the event loop; activating this one by hand gives the
    // widgets their places even when the loop is not run.
    window.layout()->activate();
    window.grab().save(test::shotPath(QStringLiteral("quorvanta_academy_pdf"), name + QStringLiteral(".png")));
  }

  // Declared before the window, so it is built first and destroyed last: the widgets live entirely
  // inside the test environment.
  test::ComponentEnvironment env;
  QWidget window;
  QVBoxLayout* column = nullptr;
  AcademyPdfView* view = nullptr;
  QList<int> reportedPages;
  QList<QUrl> confirmedLinks;
};

TEST_F(AcademyPdfViewTest, toolbarDoesNothingUntilTheDocumentIsReadyThenCountsPages) {
  open(twelvePages());
  EXPECT_EQ(indicator(), QStringLiteral("Cargando PDF"));
  shoot(QStringLiteral("loading"), false);
  for (const char* name : {"pdf-next-page", "pdf-zoom-in", "pdf-zoom-out", "pdf-fit-page"}) clickNow(name);
  // Page 0 stands for no page yet; pages count from 1 once the document is ready.
  EXPECT_EQ(view->currentPage(), 0);
  waitUntilOpened();
  ASSERT_EQ(view->status(), AcademyPdfStatus::ready);
  EXPECT_EQ(indicator(), QStringLiteral("1 / 12"));
  // The first zoom fits the widest page into the width.
  const qreal fitWidth = (pages()->viewport()->width() - 2.0 * PdfPagesView::kMargin) / 612.0;
  // One margin is kept on each side and the rest is divided by the page width of 612 points. With
  // a margin of 16, a viewport 644 wide would give (644 - 32) / 612 = 1.
  EXPECT_NEAR(pages()->zoom(), fitWidth, 1e-6);
  // Opening the document is not a page move, so nothing is reported for the first page.
  EXPECT_TRUE(reportedPages.isEmpty());
  // The labels of the icon buttons are their tooltips.
  EXPECT_EQ(find("pdf-fit-page")->toolTip(), QStringLiteral("Ajustar página"));
  EXPECT_EQ(find("pdf-previous-match")->toolTip(), QStringLiteral("Coincidencia anterior"));
}

TEST_F(AcademyPdfViewTest, pageButtonsStopAtBothEndsAndReportEachNewPage) {
  open(twelvePages());
  waitUntilOpened();
  click("pdf-previous-page");
  EXPECT_EQ(indicator(), QStringLiteral("1 / 12"));
  for (int i = 0; i < 11; ++i) click("pdf-next-page");
  EXPECT_EQ(indicator(), QStringLiteral("12 / 12"));
  click("pdf-next-page");
  EXPECT_EQ(indicator(), QStringLiteral("12 / 12"));
  // Eleven clicks lead from page 1 to page 12. The clicks beyond either end add no entry, neither
  // a 1 at the start nor a second 12.
  EXPECT_EQ(reportedPages, (QList<int>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  click("pdf-previous-page");
  EXPECT_EQ(indicator(), QStringLiteral("11 / 12"));
}

TEST_F(AcademyPdfViewTest, opensOnTheInitialPageAndReportsTheNextPageScrolledToOnce) {
  open(twelvePages(), 7);
  waitUntilOpened();
  EXPECT_EQ(indicator(), QStringLiteral("7 / 12"));
  // The seventh page has index 6, and it rests one margin below the top edge of the viewport.
  EXPECT_EQ(pages()->pageRectInViewport(6).top(), PdfPagesView::kMargin);
  EXPECT_TRUE(reportedPages.isEmpty());
  // Scroll on in small steps until page 8 fills the viewport.
  QScrollBar* bar = pages()->verticalScrollBar();
  // The bar must move by the distance between page 8's present top and its resting place: at value
  // 1000, with a top of 800 and a margin of 16, the target is 1784. The std::min in the loop makes
  // the last step end exactly there.
  const int target = bar->value() + pages()->pageRectInViewport(7).top() - PdfPagesView::kMargin;
  while (bar->value() < target) bar->setValue(std::min(target, bar->value() + 37));
  EXPECT_EQ(indicator(), QStringLiteral("8 / 12"));
  // The many small steps yield a single report, made for the change of page and not for each
  // scroll.
  EXPECT_EQ(reportedPages, QList<int>{8});
}

TEST_F(AcademyPdfViewTest, zoomStepsAndFitPageKeepTheCurrentPage) {
  open(twelvePages(), 4);
  waitUntilOpened();
  const qreal start = pages()->zoom();
  click("pdf-zoom-in");
  EXPECT_GT(pages()->zoom(), start);
  click("pdf-zoom-out");
  // The starting zoom is fitted to the width and need not be one of the fixed steps, so one step
  // in and one out may not lead back to it; the second step out goes below it.
  click("pdf-zoom-out");
  EXPECT_LT(pages()->zoom(), start);
  click("pdf-fit-page");
  // The whole current page is in sight.
  EXPECT_TRUE(pages()->viewport()->rect().contains(pages()->pageRectInViewport(3)));
  EXPECT_EQ(indicator(), QStringLiteral("4 / 12"));
  // More clicks than there are steps to climb, so the last ones also check that the zoom stays at
  // the largest step.
  for (int i = 0; i < 20; ++i) click("pdf-zoom-in");
  EXPECT_EQ(pages()->zoom(), PdfPagesView::kZoomSteps.back());
}

TEST_F(AcademyPdfViewTest, typingStartsOneSearchHalfASecondAfterTheLastKeyAndGoesToTheFirstMatch) {
  open(twelvePages());
  waitUntilOpened();
  std::set<QString> searched;
  QObject::connect(view->searcher(), &PdfTextSearcher::changed, view, [&] {
    // Changes with an empty pattern are left out, so the set holds just the texts that were really
    // searched.
    if (!view->searcher()->pattern().isEmpty()) searched.insert(view->searcher()->pattern());
  });
  typeSearch(QStringLiteral("q"));
  env.clock.advance(200ms);
  typeSearch(QStringLiteral("u"));
  env.clock.advance(200ms);
  typeSearch(QStringLiteral("o"));
  // By now 899 ms have passed since the first key but 499 ms since the last. A delay that did not
  // restart with each key would already have searched.
  env.clock.advance(499ms);
  EXPECT_TRUE(searched.empty());
  EXPECT_EQ(counter(), QString());
  env.clock.advance(1ms);
  // A search for "q" or "qu" along the way would show up as a further entry.
  EXPECT_EQ(searched, std::set<QString>{QStringLiteral("quo")});
  waitForSearch();
  EXPECT_EQ(counter(), QStringLiteral("1/6"));
  // The view has moved from page 1 to page 3, where the first match lies, without a click on a
  // match button.
  EXPECT_EQ(indicator(), QStringLiteral("3 / 12"));
  EXPECT_FALSE(find("pdf-search-spinner")->isVisibleTo(&window));
  EXPECT_TRUE(find("pdf-previous-match")->isEnabled());
  EXPECT_TRUE(find("pdf-next-match")->isEnabled());
  waitForPages();
  shoot(QStringLiteral("matches"));
}

TEST_F(AcademyPdfViewTest, matchButtonsWalkTheMatchesAndClearingRemovesThem) {
  open(twelvePages());
  waitUntilOpened();
  // Capitals find the same six matches as "quo", so the search ignores case.
  typeSearch(QStringLiteral("QUO"));
  env.clock.advance(500ms);
  waitForSearch();
  EXPECT_EQ(counter(), QStringLiteral("1/6"));
  click("pdf-next-match");
  click("pdf-next-match");
  EXPECT_EQ(counter(), QStringLiteral("3/6"));
  // Match 3 is the first one on page 5; going from match 2 to match 3 therefore also turns the
  // page.
  EXPECT_EQ(indicator(), QStringLiteral("5 / 12"));
  click("pdf-previous-match");
  EXPECT_EQ(counter(), QStringLiteral("2/6"));
  click("pdf-previous-match");
  click("pdf-previous-match");
  EXPECT_EQ(counter(), QStringLiteral("6/6"));  // past the first one comes the last one
  EXPECT_EQ(indicator(), QStringLiteral("9 / 12"));

  auto* field = find<QvSearchField>("pdf-search");
  QTest::mouseClick(field->clearButton(), Qt::LeftButton);
  // The clock is not advanced here: clearing takes effect at once, without the typing delay.
  EXPECT_EQ(counter(), QString());
  EXPECT_FALSE(find("pdf-previous-match")->isEnabled());
  EXPECT_FALSE(find("pdf-next-match")->isEnabled());
}

TEST_F(AcademyPdfViewTest, searchFieldTakesAtMostOneHundredTwentyCharacters) {
  open(twelvePages());
  waitUntilOpened();
  typeSearch(QString(130, QLatin1Char('a')));
  // The surplus keys are dropped while the text typed before them stays.
  EXPECT_EQ(find<QvSearchField>("pdf-search")->text().size(), AcademyPdfView::kSearchMaxLength);
}

// One row of the table below. `current` is the index of the selected match from 0, or -1 when none
// is selected; `counter` is empty when no counter is to be shown.
struct CounterCase {
  int matches;
  int current;
  std::optional<QString> counter;
  bool previous;
  bool next;
};

class AcademyPdfMatchLabelsTest : public ::testing::TestWithParam<CounterCase> {};

TEST_P(AcademyPdfMatchLabelsTest, counterAndMatchButtonsFollowTheMatches) {
  const CounterCase c = GetParam();
  EXPECT_EQ(academyPdfMatchCounter(c.matches, c.current), c.counter);
  EXPECT_EQ(academyPdfPreviousMatchEnabled(c.matches, c.current), c.previous);
  EXPECT_EQ(academyPdfNextMatchEnabled(c.matches), c.next);
}

// With matches but none selected the counter reads 0 and just the next button works. On the last
// match, index 3 of 4, next stays enabled because stepping on wraps round to the first.
INSTANTIATE_TEST_SUITE_P(Cases, AcademyPdfMatchLabelsTest,
                         ::testing::Values(CounterCase{0, -1, std::nullopt, false, false},
                                           CounterCase{4, -1, QStringLiteral("0/4"), false, true},
                                           CounterCase{4, 0, QStringLiteral("1/4"), true, true},
                                           CounterCase{4, 3, QStringLiteral("4/4"), true, true}));

TEST(AcademyPdfPageIndicatorTest, readsLoadingThenCurrentPageOfCount) {
  EXPECT_EQ(academyPdfPageIndicator(AcademyPdfStatus::loading, 0, 0), QStringLiteral("Cargando PDF"));
  // A ready document whose current page is still 0 reads as page 1, so the indicator does not show
  // "0 / 12".
  EXPECT_EQ(academyPdfPageIndicator(AcademyPdfStatus::ready, 0, 12), QStringLiteral("1 / 12"));
  EXPECT_EQ(academyPdfPageIndicator(AcademyPdfStatus::ready, 7, 12), QStringLiteral("7 / 12"));
  EXPECT_EQ(academyPdfPageIndicator(AcademyPdfStatus::failed, 0, 0), QString());
}

TEST_F(AcademyPdfViewTest, webLinkOpensOnlyAfterConfirmationAndPageLinkDoesNothing) {
  const QUrl url(QStringLiteral("https://example.org/clases/aso"));
  open(test::linkPdf(url.toString()));
  waitUntilOpened();
  waitForPages();

  // This link leads to a page of the same document. It brings up no dialog and does not move the
  // view, so the indicator stays on page 1.
  clickOnPage(0, test::kPageLinkRect.center());
  EXPECT_EQ(confirmation(), nullptr);
  EXPECT_EQ(indicator(), QStringLiteral("1 / 2"));

  clickOnPage(0, test::kWebLinkRect.center());
  ExternalLinkConfirmationDialog* dialog = confirmation();
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("external-link-title"))->text(),
            QStringLiteral("Abrir enlace externo"));
  // The question names the host alone, not the path of the link, whereas the callback later
  // receives the full URL.
  EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("external-link-message"))->text(),
            QStringLiteral("¿Quieres abrir example.org?"));
  shoot(QStringLiteral("link_confirmation"));
  // A click beside the alert leaves it open.
  QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(4, 4));
  // Comparing the pointers shows that it is the same dialog, not one closed and opened anew.
  ASSERT_EQ(confirmation(), dialog);
  QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
  EXPECT_EQ(confirmation(), nullptr);
  // Cancelling hands nothing on; the list fills after the open button of the second dialog, and
  // then with one entry.
  EXPECT_TRUE(confirmedLinks.isEmpty());

  clickOnPage(0, test::kWebLinkRect.center());
  ASSERT_TRUE(confirmation());
  QTest::mouseClick(confirmation()->openButton(), Qt::LeftButton);
  EXPECT_EQ(confirmation(), nullptr);
  EXPECT_EQ(confirmedLinks, QList<QUrl>{url});
}

TEST_F(AcademyPdfViewTest, dragOverALinkPansInsteadOfOpeningIt) {
  open(test::linkPdf());
  waitUntilOpened();
  click("pdf-zoom-in");
  QWidget* viewport = pages()->viewport();
  const QPoint start = onPage(0, test::kWebLinkRect.center());
  const int before = pages()->verticalScrollBar()->value();
  QTest::mousePress(viewport, Qt::LeftButton, {}, start);
  // A move has no button of its own, so NoButton is given as its cause and the left button as
  // held; the held button is what marks it as a drag.
  QMouseEvent move(QEvent::MouseMove, start - QPoint(0, 60), viewport->mapToGlobal(start - QPoint(0, 60)),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &move);
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, start - QPoint(0, 60));
  // Dragging up by 60 pixels pulls the page along and raises the scroll value by the same 60. The
  // release is over another spot than the press and must not count as a click on the link.
  EXPECT_EQ(pages()->verticalScrollBar()->value(), before + 60);
  EXPECT_EQ(confirmation(), nullptr);
}

TEST_F(AcademyPdfViewTest, confirmationOfAViewerThatWentHandsNothingOn) {
  open(test::linkPdf());
  waitUntilOpened();
  clickOnPage(0, test::kWebLinkRect.center());
  ASSERT_TRUE(confirmation());
  // `view` dangles from here on, so the checks below use just the window and the recorded links.
  // The dialog has to go together with the viewer.
  delete view;
  EXPECT_EQ(confirmation(), nullptr);
  EXPECT_TRUE(confirmedLinks.isEmpty());
}

TEST_F(AcademyPdfViewTest, unreadableBytesShowTheLessonTextAndLeaveTheButtonsInert) {
  open(QByteArray("%PDF-1.4 esto no es un documento"));
  waitUntilOpened();
  EXPECT_EQ(view->status(), AcademyPdfStatus::failed);
  auto* text = find<QLabel>("pdf-unreadable");
  EXPECT_TRUE(text->isVisibleTo(&window));
  EXPECT_EQ(text->text(), QStringLiteral("No se pudo abrir el PDF. Vuelve a seleccionar la clase."));
  EXPECT_FALSE(pages()->isVisibleTo(&window));
  for (const char* name : {"pdf-next-page", "pdf-previous-page", "pdf-zoom-in", "pdf-zoom-out", "pdf-fit-page"}) {
    click(name);
  }
  // The buttons still exist and take the clicks, but without a document there is no page to move
  // to.
  EXPECT_EQ(view->currentPage(), 0);
  EXPECT_EQ(indicator(), QString());
  shoot(QStringLiteral("unreadable"));
}

TEST_F(AcademyPdfViewTest, viewerMadeThroughItsLibraryOpensTheDocumentAndReportsPages) {
  // The way the program makes it: the library found next to the program, loaded on first use.
  view = qobject_cast<AcademyPdfView*>(createAcademyPdfView(
      {.bytes = twelvePages(), .initialPage = 4, .onPage = [this](int page) { reportedPages << page; }}, &window));
  // The cast gives null when no viewer was made or when it is of another type, so this must stop
  // the test before the widget is used.
  ASSERT_NE(view, nullptr);
  column->addWidget(view);
  window.show();
  waitUntilOpened();
  EXPECT_EQ(view->status(), AcademyPdfStatus::ready);
  EXPECT_EQ(view->currentPage(), 4);
  click("pdf-next-page");
  EXPECT_EQ(reportedPages, QList<int>{5});
}

TEST_F(AcademyPdfViewTest, emptyOrCutOffBytesNeverLeaveTheViewerLoading) {
  const QByteArray whole = twelvePages();
  // The last looks whole from outside, so the PDF library itself refuses it.
  for (const QByteArray& bytes : {QByteArray(), whole.left(whole.size() / 2), whole.left(40), whole.mid(40),
                                  QByteArray("%PDF-1.4 esto no es un documento\n%%EOF\n")}) {
    // The inputs are no bytes at all, the first half, the first 40 bytes, everything after them,
    // and a text with header and end marker but no document between. Each must end in the failed
    // state; a viewer stuck in loading would run into the wait's limit.
    open(bytes);
    waitUntilOpened();
    EXPECT_EQ(view->status(), AcademyPdfStatus::failed) << bytes.size();
    // Removes the viewer before the next round, so lookups by name cannot meet widgets of the
    // earlier one.
    delete view;
  }
}

TEST_F(AcademyPdfViewTest, textTypedWhileTheDocumentOpensIsSearchedOnceItIsReady) {
  open(twelvePages());
  typeSearch(QStringLiteral("quorum"));
  env.clock.advance(500ms);
  // The typing delay has ended and the searcher has its pattern, though the document is still
  // opening; the matches can come only after it is ready.
  EXPECT_EQ(view->searcher()->pattern(), QStringLiteral("quorum"));
  EXPECT_EQ(view->status(), AcademyPdfStatus::loading);
  waitUntilOpened();
  waitForSearch();
  EXPECT_EQ(counter(), QStringLiteral("1/3"));
}

TEST_F(AcademyPdfViewTest, longDocumentAtTheLargestZoomStaysWithinTheImageBudgetAndRendersOffTheWindowThread) {
  QStringList texts;
  for (int i = 1; i <= 200; ++i) texts << QStringLiteral("Página %1").arg(i);
  window.resize(700, 600);
  // Small pages render fast, and a few dozen of them at the largest zoom still fill the budget.
  open(test::textPdf(texts, QPageSize(QPageSize::A6)));
  waitUntilOpened();
  while (pages()->zoom() < PdfPagesView::kZoomSteps.back()) click("pdf-zoom-in");
  QScrollBar* bar = pages()->verticalScrollBar();
  waitForPages();
  // Visits the document in sixteenths. A maximum of 1000 gives steps of 62 and stops from 0 to
  // 992, 17 in all. The division needs a maximum of at least 16, or the step would be 0 and the
  // loop endless.
  for (int value = 0; value <= bar->maximum(); value += bar->maximum() / 16) {
    bar->setValue(value);
    waitForPages();
    EXPECT_LE(pages()->renderStats().keptBytes, PdfPageImageCache::kDefaultBudget);
  }
  const PdfPagesView::RenderStats stats = pages()->renderStats();
  // The checks in the loop see the cache at rest after each stop; the peak also covers the moments
  // in between, while pages were being drawn.
  EXPECT_LE(stats.peakKeptBytes, PdfPageImageCache::kDefaultBudget);
  // The budget was nearly reached, so images were dropped on the way.
  EXPECT_GT(stats.peakKeptBytes, PdfPageImageCache::kDefaultBudget * 3 / 4);
  EXPECT_GE(stats.renders, 20);
  // Drawing on the window's own thread would block input and scrolling, so not a single render may
  // be counted there.
  EXPECT_EQ(stats.rendersOnGuiThread, 0);
}

}  // namespace
}  // namespace qv
