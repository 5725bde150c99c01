// The store-listing change markers: which events get a marker and where (a table), and in a
// shown window the marker's looks, its popover with the day's comparisons, the side it opens to,
// and what closes it. Snapshots go to hA in the shots folder for a look.
#include "views/components/metadata_change_markers.h"

#include "views/components/qv_glyph_button.h"
#include "views/components/qv_overlay_layer.h"
#include "views/components/qv_popover.h"
#include "views/components/qv_theme.h"
#include "views/components/qv_tokens.h"
#include "views/components/qv_transition.h"

#include "support/component_environment.h"
#include "support/pixel_checks.h"
#include "support/qt_printers.h"
#include "support/screen_shots.h"

#include <QAccessible>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QLabel>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::colourIs;

// Builds the instant from a UTC date, so the results do not shift with the zone of the machine
// running the tests.
Instant markersUtc(int year, int month, int day, int hour = 0, int minute = 0) {
  const QDateTime at(QDate(year, month, day), QTime(hour, minute), QTimeZone::utc());
  return Instant(std::chrono::milliseconds(at.toMSecsSinceEpoch()));
}

// One point a day from 1 March 2024, at noon UTC.
QList<AppVisibilityPointBo> markerDays(int count) {
  QList<AppVisibilityPointBo> points;
  for (int i = 0; i < count; ++i) points << AppVisibilityPointBo{.registeredAt = markersUtc(2024, 3, 1, 12) + std::chrono::days(i)};
  return points;
}

MetadataChangeEventBo changeOn(Instant at, QList<MetadataChangeBo> changes = {}) {
  return {.registeredAt = at, .changes = std::move(changes)};
}

// The relative place is the point's index over the last index: 11 March is index 10 of 30 points,
// so 10 / 29. For a single point that would be 0 / 0, and it gets 0.5 instead. Placements follow
// the events' order, not the calendar: 30 March comes first because it is listed first. Two events
// on one day keep a placement each, at the same spot.
TEST(MetadataMarkerPlacement, eventsLandOnTheFirstPointOfTheirUtcDayInEventOrder) {
  const QList<AppVisibilityPointBo> thirty = markerDays(30);
  const struct {
    const char* name;
    QList<AppVisibilityPointBo> points;
    QList<MetadataChangeEventBo> events;
    QList<MetadataMarkerPlacement> placements;
  } cases[] = {
      {"no points", {}, {changeOn(markersUtc(2024, 3, 1))}, {}},
      {"no events", thirty, {}, {}},
      {"a day without a point", thirty, {changeOn(markersUtc(2024, 4, 15))}, {}},
      {"first and last day", thirty, {changeOn(markersUtc(2024, 3, 30, 8)), changeOn(markersUtc(2024, 3, 1))},
       {{.event = 0, .point = 29, .relative = 1}, {.event = 1, .point = 0, .relative = 0}}},
      // 23:30 UTC is still the point's day, wherever local time has moved on.
      {"late on a UTC day", thirty, {changeOn(markersUtc(2024, 3, 11, 23, 30))},
       {{.event = 0, .point = 10, .relative = 10.0 / 29}}},
      {"two events on one day", thirty, {changeOn(markersUtc(2024, 3, 3, 1)), changeOn(markersUtc(2024, 3, 3, 22))},
       {{.event = 0, .point = 2, .relative = 2.0 / 29}, {.event = 1, .point = 2, .relative = 2.0 / 29}}},
      {"one point", markerDays(1), {changeOn(markersUtc(2024, 3, 1, 3))}, {{.event = 0, .point = 0, .relative = 0.5}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(placeMetadataMarkers(c.points, c.events), c.placements);
  }
}

TEST(MetadataMarkerPlacement, markersSpreadOverTheStripAndPopoversOpenTowardsItsMiddle) {
  // The arguments are index, count and strip width. A marker is 28 wide, so 428 leaves 400 to
  // spread over: index 29 of 30 takes all of it, a single point half. A width of 20 would leave
  // -8, and the result is held at 0.
  EXPECT_DOUBLE_EQ(MetadataChangeMarkers::markerLeft(0, 30, 428), 0);
  EXPECT_DOUBLE_EQ(MetadataChangeMarkers::markerLeft(29, 30, 428), 400);
  EXPECT_DOUBLE_EQ(MetadataChangeMarkers::markerLeft(0, 1, 428), 200);
  EXPECT_DOUBLE_EQ(MetadataChangeMarkers::markerLeft(5, 30, 20), 0);  // narrower than a marker

  // Both limits belong to the centre: below 0.22 the anchor is the bottom left, above 0.78 the
  // bottom right.
  const struct {
    qreal relative;
    MetadataPopoverAnchor anchor;
  } cases[] = {{0, MetadataPopoverAnchor::bottomLeft},    {0.21, MetadataPopoverAnchor::bottomLeft},
               {0.22, MetadataPopoverAnchor::bottomCenter}, {0.5, MetadataPopoverAnchor::bottomCenter},
               {0.78, MetadataPopoverAnchor::bottomCenter}, {0.79, MetadataPopoverAnchor::bottomRight},
               {1, MetadataPopoverAnchor::bottomRight}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.relative);
    EXPECT_EQ(metadataPopoverAnchor(c.relative), c.anchor);
  }
}

TEST(MetadataMarkerPlacement, thePopoverTitleNamesTheDayInLocalTime) {
  // 23:30 UTC on the 11th is already 01:30 on the 12th two hours further east. Day matching goes
  // by UTC and the title by the given zone, so the two can name different days for one event.
  const Instant late = markersUtc(2024, 3, 11, 23, 30);
  EXPECT_TRUE(sameUtcDay(late, markersUtc(2024, 3, 11)));
  EXPECT_FALSE(sameUtcDay(late, markersUtc(2024, 3, 12)));
  EXPECT_EQ(metadataChangeTitle(late, QTimeZone::utc()), QStringLiteral("Cambios del 11/3/2024"));
  EXPECT_EQ(metadataChangeTitle(late, QTimeZone(2 * 3600)), QStringLiteral("Cambios del 12/3/2024"));
}

// Puts the strip at the bottom of a shown 1000 x 640 window and drives it with simulated clicks.
// env comes before window, so it is built first and destroyed last; markers belongs to the window,
// its parent, and is not deleted here.
class MetadataChangeMarkersTest : public ::testing::Test {
 protected:
  MetadataChangeMarkersTest() {
    QvTheme::materialTheme().applyTo(*qApp);
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    // The pixel checks mix the marker's violet with white, so the ground behind it must be opaque
    // white whatever the theme sets.
    palette.setColor(QPalette::Window, Qt::white);
    window.setPalette(palette);
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    // The stretch takes the spare height and pushes the strip down, which leaves room above for
    // popovers that open upwards.
    column->addStretch(1);
    markers = new MetadataChangeMarkers({}, &window);
    column->addWidget(markers);
    window.resize(1000, 640);
    window.show();
    QApplication::processEvents();
  }

  // Replaces the params and lets the layout run before sizes are read. Fetch markers again with
  // marker(i) after this call, as the old ones may be gone.
  void setEvents(QList<AppVisibilityPointBo> points, QList<MetadataChangeEventBo> events) {
    markers->setParams({.points = std::move(points), .events = std::move(events)});
    QApplication::processEvents();
  }

  MetadataChangeMarker* marker(std::size_t i) const { return markers->markers().at(i); }

  void click(QWidget* widget, QPoint at) {
    // The click goes to the window, not straight to the widget, so Qt finds the target by position
    // and a press outside an open popover is noticed as it would be for a user.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, widget->mapTo(&window, at));
    QApplication::processEvents();
  }
  void click(QWidget* widget) { click(widget, widget->rect().center()); }

  void save(const QString& name) {
    QApplication::processEvents();
    window.grab().save(test::shotPath(QStringLiteral("hA"), QStringLiteral("%1.png").arg(name)));
  }

  test::ComponentEnvironment env;
  QWidget window;
  MetadataChangeMarkers* markers = nullptr;
};

TEST_F(MetadataChangeMarkersTest, withoutAMatchingEventTheStripTakesNoRoom) {
  setEvents(markerDays(30), {changeOn(markersUtc(2023, 1, 1))});
  EXPECT_EQ(markers->height(), 0);
  EXPECT_TRUE(markers->markers().empty());
  // The event lists no changes, yet a matching day is enough to give the strip its height.
  setEvents(markerDays(30), {changeOn(markersUtc(2024, 3, 2))});
  EXPECT_EQ(markers->height(), 38);
}

TEST_F(MetadataChangeMarkersTest, aMarkerIsAVioletRingThatFillsWhileItsPopoverIsOpen) {
  setEvents(markerDays(1), {changeOn(markersUtc(2024, 3, 1), {{.label = "Título", .before = "Fotos", .after = "Fotos Pro"}})});
  MetadataChangeMarker* only = marker(0);
  // One point: the marker sits in the middle of the strip.
  const int strip = 1000 - MetadataChangeMarkers::kLeftInset - MetadataChangeMarkers::kRightInset;
  EXPECT_EQ(only->x(), MetadataChangeMarkers::kLeftInset + (strip - 28) / 2);
  EXPECT_EQ(only->size(), QSize(28, 28));
  EXPECT_EQ(only->toolTip(), QStringLiteral("Cambios en la ficha"));
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(only);
  ASSERT_TRUE(accessible);
  EXPECT_EQ(accessible->role(), QAccessible::Button);
  EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Ver cambios de la ficha para este día"));

  const QColor violet(0x8B, 0x5C, 0xF6);
  const QPoint fillSpot = only->mapTo(&window, QPoint(5, 14));  // inside the ring, left of the glyph
  EXPECT_TRUE(test::near(test::snapshot(window).pixelColor(fillSpot), test::over(qvWithAlpha(violet, 31), Qt::white), 2));
  click(only);
  ASSERT_TRUE(only->isOpen());
  EXPECT_TRUE(colourIs(test::snapshot(window).pixelColor(fillSpot), violet));
  // Its anchor, the bottom centre, sits 8 px above the marker's top centre.
  const QRect popover = only->popover()->geometry();
  const QPoint top = only->mapTo(&window, QPoint(14, 0));
  // QRect's bottom is the last row inside, hence the + 1. The popover's centre also falls short of
  // the true middle: with a width of 420 it is left + 209, so the next check allows 1 px.
  EXPECT_EQ(popover.bottom() + 1, top.y() - 8);
  EXPECT_NEAR(popover.center().x(), top.x(), 1);
  EXPECT_EQ(popover.width(), 420);
  save("marker_popover_middle");

  click(only);  // a second press on the marker closes it
  EXPECT_FALSE(only->isOpen());
}

TEST_F(MetadataChangeMarkersTest, thePopoverListsEachChangeAsBeforeAndAfterAndOpensTowardsTheMiddle) {
  const MetadataChangeEventBo first = changeOn(
      markersUtc(2024, 3, 1, 9),
      {{.label = "Título", .before = "Fotos", .after = "Fotos Pro: editor"},
       {.label = "Subtítulo", .before = std::nullopt, .after = "Retoca en segundos"},
       {.label = "Capturas", .before = "sin capturas", .after = std::nullopt, .beforeUrls = {}, .afterUrls = {"https://img.invalid/1.png", "https://img.invalid/2.png"}}});
  setEvents(markerDays(30), {first, changeOn(markersUtc(2024, 3, 30), {{.label = "Descripción", .before = "<b>a</b>", .after = "b"}})});
  ASSERT_EQ(markers->markers().size(), 2u);

  click(marker(0));
  QvPopover* popover = marker(0)->popover();
  ASSERT_TRUE(popover);
  // Despite the name this is the marker's top centre, 14 px in from its left edge; the popover's
  // left side lines up with it.
  const QPoint markerLeft = marker(0)->mapTo(&window, QPoint(14, 0));
  EXPECT_EQ(popover->x(), markerLeft.x());  // first day: extends to the right
  EXPECT_EQ(popover->findChild<QLabel*>("changeDetailsTitle")->text(),
            metadataChangeTitle(first.registeredAt, QTimeZone::systemTimeZone()));
  EXPECT_LE(popover->height(), 460);
  const QList<QWidget*> comparisons = popover->findChildren<QWidget*>("changeComparison");
  ASSERT_EQ(comparisons.size(), 3);
  // A side without a text label is reported as images, which also keeps a null label from being
  // dereferenced. The side widget itself must exist.
  const auto sideText = [&](int i, const char* side) {
    QLabel* label = comparisons[i]->findChild<QWidget*>(side)->findChild<QLabel*>("changeValueText");
    return label ? label->text() : QStringLiteral("<images>");
  };
  EXPECT_EQ(comparisons[0]->findChild<QLabel*>("changeLabel")->text(), QStringLiteral("Título"));
  EXPECT_EQ(sideText(0, "changeBefore"), QStringLiteral("Fotos"));
  EXPECT_EQ(sideText(0, "changeAfter"), QStringLiteral("Fotos Pro: editor"));
  EXPECT_EQ(sideText(1, "changeBefore"), QStringLiteral("No disponible"));
  // Screenshots on one side, the text on the other; without a loader each shows a broken tile.
  EXPECT_EQ(sideText(2, "changeBefore"), QStringLiteral("sin capturas"));
  EXPECT_EQ(sideText(2, "changeAfter"), QStringLiteral("<images>"));
  EXPECT_EQ(comparisons[2]->findChildren<QWidget*>("changeScreenshot").size(), 2);
  save("marker_popover_first_day");

  // Opening the other marker's popover: the press outside closes the first one.
  click(marker(1));
  EXPECT_FALSE(marker(0)->isOpen());
  ASSERT_TRUE(marker(1)->isOpen());
  QvPopover* last = marker(1)->popover();
  EXPECT_EQ(last->geometry().right() + 1, marker(1)->mapTo(&window, QPoint(14, 0)).x());  // extends to the left
  QLabel* markup = last->findChild<QWidget*>("changeBefore")->findChild<QLabel*>("changeValueText");
  // Listing text is shown literally: the markup in the sample must appear as characters, not as
  // bold.
  EXPECT_EQ(markup->textFormat(), Qt::PlainText);
  save("marker_popover_last_day");

  // The close button, then a press elsewhere in the window.
  click(last->findChild<QvGlyphButton*>("changeDetailsClose"));
  EXPECT_FALSE(marker(1)->isOpen());
  click(marker(1));
  click(&window, QPoint(20, 20));
  EXPECT_FALSE(marker(1)->isOpen());
}

TEST_F(MetadataChangeMarkersTest, replacingOrHidingTheMarkersTakesAnOpenPopoverAlong) {
  setEvents(markerDays(10), {changeOn(markersUtc(2024, 3, 5), {{.label = "Título", .before = "a", .after = "b"}})});
  click(marker(0));
  // QPointer turns null if the popover is deleted, so the check after the replacement can accept
  // either a deleted or a hidden one without touching a stale pointer.
  QPointer<QvPopover> popover = marker(0)->popover();
  ASSERT_TRUE(popover);
  setEvents(markerDays(10), {});
  QApplication::processEvents();
  EXPECT_TRUE(!popover || !popover->isVisible());
  EXPECT_FALSE(QvOverlayLayer::of(&window)->hasEntry(popover));

  setEvents(markerDays(10), {changeOn(markersUtc(2024, 3, 5), {{.label = "Título", .before = "a", .after = "b"}})});
  click(marker(0));
  ASSERT_TRUE(marker(0)->isOpen());
  // Hiding keeps the marker objects, so isOpen can be asked directly, and it must be false with no
  // event processing in between.
  markers->hide();
  EXPECT_FALSE(marker(0)->isOpen());
}

}  // namespace
}  // namespace qv
