// The window's floating layer: one per window, input only where entries are, shadows that catch
// no pointer, presses outside entries, window resizes, entries that go away, and entries that close
// with the overlay scope they were opened from.
#include "views/components/qv_modal_presenter.h"
#include "views/components/qv_overlay_layer.h"
#include "views/components/qv_tokens.h"

#include "support/async_wait.h"
#include "support/component_environment.h"
#include "support/pixel_checks.h"
#include "support/qt_printers.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace qv {
namespace {

// Counts the presses it receives and paints itself plainly, so the shadow shows on it.
class PressTarget final : public QWidget {
 public:
  using QWidget::QWidget;
  int presses = 0;

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    ++presses;
    event->accept();
  }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), tokens::pageBackground);
  }
};

class QvOverlayLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.resize(400, 300);
    page = new PressTarget(&window);
    page->setGeometry(window.rect());
    neighbour = new PressTarget(&window);
    neighbour->setGeometry(20, 20, 80, 30);
    window.show();
    QApplication::setActiveWindow(&window);
  }

  // An opaque entry at `geometry` in the layer of the window.
  PressTarget* addEntry(QvOverlayLayer* layer, const QRect& geometry, QvOverlayLayer::EntryOptions options = {}) {
    auto* entry = new PressTarget();
    entry->setGeometry(geometry);
    layer->addEntry(entry, std::move(options));
    return entry;
  }

  // A real press and release at a window position, through the window's own hit testing.
  void clickWindowAt(const QPoint& position) {
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, position);
  }

  test::ComponentEnvironment env;
  QWidget window;
  PressTarget* page = nullptr;
  PressTarget* neighbour = nullptr;
};

TEST_F(QvOverlayLayerTest, oneLayerPerWindowCoversItAndStaysHiddenWhileEmpty) {
  QvOverlayLayer* layer = QvOverlayLayer::of(neighbour);
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(QvOverlayLayer::of(page), layer);
  EXPECT_EQ(QvOverlayLayer::of(&window), layer);
  EXPECT_EQ(layer->parentWidget(), &window);
  EXPECT_EQ(layer->geometry(), window.rect());
  EXPECT_TRUE(layer->isHidden());
  EXPECT_EQ(QvOverlayLayer::of(nullptr), nullptr);

  QWidget other;
  EXPECT_NE(QvOverlayLayer::of(&other), layer);
}

TEST_F(QvOverlayLayerTest, takesThePointerOnlyOverItsEntries) {
  QvOverlayLayer* layer = QvOverlayLayer::of(page);
  PressTarget* entry = addEntry(layer, QRect(150, 100, 120, 80),
                                {.shadow = tokens::shadowLarge, .radius = tokens::radiusMedium});
  EXPECT_TRUE(layer->isVisible());
  EXPECT_EQ(window.childAt(160, 110), entry);
  EXPECT_EQ(window.childAt(40, 30), neighbour);
  // Just under the entry the shadow shows, yet the press goes to the page.
  const QPoint underEntry(210, 190);
  EXPECT_EQ(window.childAt(underEntry), page);

  clickWindowAt(QPoint(160, 110));
  clickWindowAt(QPoint(40, 30));
  clickWindowAt(underEntry);
  EXPECT_EQ(entry->presses, 1);
  EXPECT_EQ(neighbour->presses, 1);
  EXPECT_EQ(page->presses, 1);

  const QImage image = test::snapshot(window);
  const QColor shadowed = image.pixelColor(underEntry);
  EXPECT_LT(shadowed.lightness(), tokens::pageBackground.lightness() - 3) << "shadow under the entry";
  EXPECT_TRUE(test::colourIs(image.pixelColor(390, 10), tokens::pageBackground)) << "no shadow far away";
}

TEST_F(QvOverlayLayerTest, pressesOutsideTheEntryAndItsTapGroupRunTheHandlerAndStillArrive) {
  QvOverlayLayer* layer = QvOverlayLayer::of(page);
  int outside = 0;
  addEntry(layer, QRect(150, 100, 120, 80),
           {.onOutsidePress = [&] { ++outside; }, .tapGroup = {QPointer<QWidget>(neighbour)}});

  clickWindowAt(QPoint(160, 110));  // the entry
  clickWindowAt(QPoint(40, 30));    // the tap group
  EXPECT_EQ(outside, 0);

  clickWindowAt(QPoint(300, 250));  // the page
  EXPECT_EQ(outside, 1);
  EXPECT_EQ(page->presses, 1);

  // Presses sent to a widget directly count the same way.
  QTest::mouseClick(page, Qt::LeftButton, {}, QPoint(10, 280));
  QTest::mouseClick(neighbour, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(outside, 2);
}

TEST_F(QvOverlayLayerTest, anEntryMayRemoveItselfFromItsOutsideHandler) {
  QvOverlayLayer* layer = QvOverlayLayer::of(page);
  QPointer<PressTarget> entry;
  entry = addEntry(layer, QRect(150, 100, 120, 80), {.onOutsidePress = [&] { layer->removeEntry(entry); }});
  clickWindowAt(QPoint(300, 250));
  EXPECT_FALSE(layer->hasEntry(entry));
  EXPECT_TRUE(layer->isHidden());
  EXPECT_EQ(window.childAt(160, 110), page);
  EXPECT_EQ(page->presses, 1);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(entry.isNull());
}

TEST_F(QvOverlayLayerTest, anEntryDeletedByItsOwnerLeavesTheLayer) {
  QvOverlayLayer* layer = QvOverlayLayer::of(page);
  PressTarget* first = addEntry(layer, QRect(150, 100, 120, 80), {.shadow = tokens::shadowLarge});
  PressTarget* second = addEntry(layer, QRect(20, 200, 60, 40), {.onOutsidePress = [] {}});
  delete first;
  EXPECT_EQ(window.childAt(160, 110), page);
  EXPECT_EQ(window.childAt(30, 210), second);
  delete second;
  EXPECT_TRUE(layer->isHidden());
  clickWindowAt(QPoint(300, 250));
  EXPECT_EQ(page->presses, 1);
}

TEST_F(QvOverlayLayerTest, followsTheWindowSizeAndStaysAboveLaterChildren) {
  QvOverlayLayer* layer = QvOverlayLayer::of(page);
  QSignalSpy areaChanged(layer, &QvOverlayLayer::areaChanged);
  PressTarget* entry = addEntry(layer, QRect(150, 100, 120, 80));

  window.resize(500, 420);
  EXPECT_EQ(layer->geometry(), QRect(0, 0, 500, 420));
  EXPECT_EQ(areaChanged.count(), 1);

  auto* later = new PressTarget(&window);
  later->setGeometry(window.rect());
  later->show();
  EXPECT_EQ(window.childAt(160, 110), entry);
  EXPECT_EQ(window.childAt(10, 400), later);
}

TEST_F(QvOverlayLayerTest, geometryChangesOfAnEntryMoveItsInputArea) {
  QvOverlayLayer* layer = QvOverlayLayer::of(page);
  PressTarget* entry = addEntry(layer, QRect(150, 100, 120, 80));
  entry->setGeometry(10, 200, 50, 50);
  EXPECT_EQ(window.childAt(160, 110), page);
  EXPECT_EQ(window.childAt(20, 210), entry);
  entry->setGeometry(QRect());
  EXPECT_EQ(window.childAt(20, 210), page) << "an entry without size takes no input";
  EXPECT_EQ(window.childAt(0, 0), page);
  entry->setGeometry(10, 200, 50, 50);
  EXPECT_EQ(window.childAt(20, 210), entry);
}

// A part of the window that owns private data: what was opened from inside it, or from an entry
// opened from inside it, closes when it goes, each its own way or else removed, while what it
// provides to its subtree is still there; what was opened elsewhere stays.
TEST_F(QvOverlayLayerTest, entriesOfAScopeCloseWhenItGoesWhileItsHoldersAreStillThere) {
  auto* scope = new QWidget(page);
  QvOverlayLayer::markScope(scope);
  QvOverlayLayer::markScope(scope);
  EXPECT_EQ(scope->findChildren<QObject*>(QStringLiteral("qvOverlayScope"), Qt::FindDirectChildrenOnly).size(), 1);
  const QPointer<QObject> holder = new QObject(scope);
  auto* inside = new QWidget(new QWidget(scope));
  auto* otherScope = new QWidget(page);
  QvOverlayLayer::markScope(otherScope);
  QvOverlayLayer* layer = QvOverlayLayer::of(page);

  QStringList closed;
  QPointer<PressTarget> own;
  own = addEntry(layer, QRect(10, 10, 50, 50), {.openedFrom = inside, .closeWithScope = [&] {
                                                  closed << (holder ? "own, holder there" : "own, holder gone");
                                                  layer->removeEntry(own);
                                                }});
  const QPointer<PressTarget> removed = addEntry(layer, QRect(70, 10, 50, 50), {.openedFrom = inside});
  // Opened from a control of an entry of the scope, and closing without removing itself.
  const QPointer<PressTarget> nested =
      addEntry(layer, QRect(130, 10, 50, 50), {.openedFrom = new QWidget(own), .closeWithScope = [&] { closed << "nested"; }});
  const QPointer<PressTarget> moved = addEntry(layer, QRect(190, 10, 50, 50), {.openedFrom = otherScope});
  layer->addEntry(moved, {.openedFrom = inside});
  const QPointer<PressTarget> elsewhere = addEntry(layer, QRect(10, 70, 50, 50), {.openedFrom = otherScope});
  const QPointer<PressTarget> windowWide = addEntry(layer, QRect(70, 70, 50, 50), {.openedFrom = page});
  const QPointer<PressTarget> unbound = addEntry(layer, QRect(130, 70, 50, 50));

  delete scope;
  EXPECT_EQ(closed, (QStringList{"own, holder there", "nested"}));
  for (const QPointer<PressTarget>& gone : {own, removed, nested, moved}) EXPECT_FALSE(layer->hasEntry(gone));
  for (const QPointer<PressTarget>& kept : {elsewhere, windowWide, unbound}) EXPECT_TRUE(layer->hasEntry(kept));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(own.isNull() && removed.isNull() && nested.isNull() && moved.isNull());
  EXPECT_EQ(window.childAt(80, 80), windowWide);
}

// A modal of a scope that goes hears it first (where unsaved text is kept), then closes as the
// user would close it, waking its waiters; a modal opened outside the scope stays open.
TEST_F(QvOverlayLayerTest, aModalOfAScopeThatGoesKeepsWhatItHoldsThenClosesAndWakesItsWaiters) {
  auto* scope = new QWidget(page);
  QvOverlayLayer::markScope(scope);
  auto* anchor = new QWidget(scope);
  QStringList heard;
  QPointer<QvModalPresenter> modal = QvModalPresenter::present(
      anchor, {.content = new QWidget(),
               .width = 200,
               .onClosed = [&] { heard << "closed"; },
               .onScopeGone = [&] { heard << (modal && !modal->isClosed() ? "scope gone, still open" : "scope gone, closed"); }});
  QPointer<QvModalPresenter> outside = QvModalPresenter::present(page, {.content = new QWidget(), .width = 200});
  const auto woken = std::make_shared<bool>(false);
  const auto waiting = [](QPointer<QvModalPresenter> presenter, std::shared_ptr<bool> flag) -> Task<void> {
    co_await presenter->waitClosed();
    *flag = true;
  };
  Task<void> waiter = waiting(modal, woken);

  delete scope;
  EXPECT_EQ(heard, (QStringList{"scope gone, still open", "closed"}));
  EXPECT_TRUE(*woken);
  ASSERT_TRUE(outside);
  EXPECT_FALSE(outside->isClosed());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(modal.isNull());
  outside->closeModal();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
}  // namespace qv
