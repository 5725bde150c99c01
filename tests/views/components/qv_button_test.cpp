// QvButton and its wrappers: colours by tone and state, sizes, loading, inactivity, keyboard,
// the split variant, screen readers, parameter updates and transitions.
#include "views/components/qv_button.h"
#include "views/components/qv_icon_button.h"
#include "views/components/qv_split_button.h"
#include "views/components/qv_theme.h"
#include "views/components/qv_tokens.h"

#include "support/component_environment.h"
#include "support/pixel_checks.h"
#include "support/qt_printers.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace qv {
namespace {

using namespace std::chrono_literals;

using test::colourIs;
using test::containsColour;
using test::near;
using test::over;

// Bounding box of the pixels that differ from `background`, inside `area`.
QRect inkBox(const QImage& image, const QColor& background, const QRect& area) {
  // Starts as a null rectangle, which a union ignores, so the first differing pixel becomes the
  // whole box. With no ink the result stays null and its width is 0. Coordinates are those of the
  // image, not of the area.
  QRect box;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      // The tolerance of 8 keeps slight shade differences of the background from counting as ink.
      if (!near(image.pixelColor(x, y), background, 8)) box |= QRect(x, y, 1, 1);
    }
  }
  return box;
}

// Inside the rounded corners.
constexpr int kRadius = 8;

// A shown, active window holding the buttons, so pointer, focus and keys travel the real way.
class QvButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QvTheme::materialTheme().applyTo(*qApp);
    window.resize(700, 160);
    window.show();
    // Keyboard focus is only held in the active window. Without this line focusWidget() could stay
    // null and the Tab tests would have nothing to look at.
    QApplication::setActiveWindow(&window);
  }

  // The default type serves the plain button, so most calls need no template argument. The
  // wrappers are named, as in add<QvSplitButton>(params). The window is the parent and deletes
  // what is added here.
  template <typename Button = QvButton, typename P>
  Button* add(P params) {
    auto* button = new Button(std::move(params), &window);
    // The new button is already a child of the window when this runs, hence the minus one: the
    // first stands at y 40, the second at 90.
    button->move(20, 40 + 50 * int(window.children().size() - 1));
    // No layout manages the window, so each button gets its preferred size by hand. A later
    // setParams is not followed by this step, which is why tests of changed sizes read sizeHint()
    // and not width().
    button->resize(button->sizeHint());
    button->show();
    return button;
  }

  static QPoint centre(QWidget* w) { return w->rect().center(); }

  // Declared before the window, so it is built first and destroyed last. The buttons, which go
  // with the window, have the environment around them for their whole life.
  test::ComponentEnvironment env;
  QWidget window;
  // The fixture is built anew for each test, so both counters start from 0.
  int pressed = 0;
  int menuPressed = 0;
};

struct ButtonToneCase {
  const char* name;
  QvButtonTone tone;
  bool hovered;
  QColor fill;
  QColor edge;  // leftmost pixel column, where a 1 px border lies
};

class QvButtonToneTest : public QvButtonTest, public ::testing::WithParamInterface<ButtonToneCase> {};

TEST_P(QvButtonToneTest, paintsTheToneFillAndBorder) {
  const ButtonToneCase& c = GetParam();
  // Neither label nor icon is given, so the centre pixel shows bare fill and no glyph can cover
  // it.
  auto* button = add(QvButton::Params{.tone = c.tone, .size = QvButtonSize::medium, .variant = QvButtonVariant::text, .onPressed = [this] { ++pressed; }});
  // The hovered colour is read without moving the clock. This relies on the environment not
  // animating by default; the motion tests below set their own flags to allow it.
  if (c.hovered) QTest::mouseMove(button, centre(button));
  const QImage image = test::snapshot(*button);
  const int middle = image.height() / 2;
  EXPECT_TRUE(colourIs(image.pixelColor(image.width() / 2, middle), c.fill));
  // Column 0 at half height is away from the rounded corners. It shows the border where the tone
  // has one, as secondary does, and the fill where it has none.
  EXPECT_TRUE(colourIs(image.pixelColor(0, middle), c.edge));
  EXPECT_FALSE(button->showsFocusRing());
}

// Translucent fills show the page behind them.
const QColor kDangerHovered = over(QColor(0xC9, 0x36, 0x36, 224), tokens::pageBackground);

// In these rows only secondary has an edge that differs from its fill, and hovering changes its
// fill but not its border. The last argument turns the name field into the test's suffix, so names
// must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Tones, QvButtonToneTest,
    ::testing::Values(ButtonToneCase{"primary", QvButtonTone::primary, false, tokens::primary, tokens::primary},
                      ButtonToneCase{"primaryHovered", QvButtonTone::primary, true, tokens::primaryHovered,
                               tokens::primaryHovered},
                      ButtonToneCase{"secondary", QvButtonTone::secondary, false, tokens::white, tokens::strongBorder},
                      ButtonToneCase{"secondaryHovered", QvButtonTone::secondary, true, tokens::hoverFill,
                               tokens::strongBorder},
                      ButtonToneCase{"ghost", QvButtonTone::ghost, false, tokens::pageBackground, tokens::pageBackground},
                      ButtonToneCase{"ghostHovered", QvButtonTone::ghost, true, tokens::hoverFill, tokens::hoverFill},
                      ButtonToneCase{"danger", QvButtonTone::danger, false, tokens::danger, tokens::danger},
                      ButtonToneCase{"dangerHovered", QvButtonTone::danger, true, kDangerHovered, kDangerHovered}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QvButtonTest, keyboardFocusDrawsATwoPixelPrimaryRingOnEveryToneAndClicksTakeNoFocus) {
  std::vector<QvButton*> buttons;
  for (const auto tone : {QvButtonTone::primary, QvButtonTone::secondary, QvButtonTone::ghost, QvButtonTone::danger}) {
    // Creation order is also the Tab order, which the loop below depends on.
    buttons.push_back(add(QvButton::Params{.tone = tone, .size = QvButtonSize::medium, .variant = QvButtonVariant::text, .onPressed = [this] { ++pressed; }}));
  }
  QTest::mouseClick(buttons[1], Qt::LeftButton, {}, centre(buttons[1]));
  EXPECT_EQ(pressed, 1);
  // Two things hang on this: a click must not take focus, and with nothing focused the first Tab
  // lands on the first button.
  EXPECT_EQ(QApplication::focusWidget(), nullptr);

  for (QvButton* button : buttons) {
    QTest::keyClick(&window, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), button);
    EXPECT_TRUE(button->showsFocusRing());
    const QImage image = test::snapshot(*button);
    const int middle = image.height() / 2;
    EXPECT_TRUE(colourIs(image.pixelColor(0, middle), tokens::primary));
    EXPECT_TRUE(colourIs(image.pixelColor(1, middle), tokens::primary));
    // Column 2 is the first one inside the ring and must show the face again. The primary tone is
    // left out because its own face is the ring's colour, so the check could not tell them apart.
    if (button->params().tone != QvButtonTone::primary) {
      EXPECT_FALSE(colourIs(image.pixelColor(2, middle), tokens::primary));
    }
  }

  // A pointer press hides the ring; focus stays.
  QvButton* last = buttons.back();
  // Only the press is examined, before the release, so the ring has to go as soon as the pointer
  // goes down.
  QTest::mousePress(last, Qt::LeftButton, {}, centre(last));
  EXPECT_FALSE(last->showsFocusRing());
  EXPECT_EQ(QApplication::focusWidget(), last);
  QTest::mouseRelease(last, Qt::LeftButton, {}, centre(last));
}

// What the screen shows of a button's keyboard focus, tone by tone: the ring must stand out from
// the face it is drawn on, which an accent ring on an accent fill does not, and pointer focus
// shows none.
struct FocusRingCase {
  const char* name;
  QvButtonTone tone;
  QvButtonVariant variant;
};

class QvButtonFocusRingTest : public QvButtonTest, public ::testing::WithParamInterface<FocusRingCase> {
 protected:
  // Pixels whose new colour stands out from the old one to the eye, on each side of the button,
  // walking in from the middle of that edge as far as a focus ring reaches; the fewest of the four
  // sides. A change of hue alone, like an accent line on a red fill, does not count.
  static int fewestContrastingOnASide(const QImage& before, const QImage& after) {
    // How many pixels are looked at from the edge inwards. A ring drawn deeper than this would go
    // uncounted.
    constexpr int kDepth = 6;
    constexpr qreal kVisible = 3;
    const int midX = before.width() / 2, midY = before.height() / 2;
    // Compares the same spot in both images at each step. On the right side of a 100 px wide
    // button it reads columns 99 down to 94.
    const auto walk = [&](QPoint from, QPoint step) {
      int count = 0;
      for (int i = 0; i < kDepth; ++i) {
        const QColor a = before.pixelColor(from + i * step), b = after.pixelColor(from + i * step);
        if (test::contrastRatio(a, b) >= kVisible) ++count;
      }
      return count;
    };
    // Taking the minimum means one bare side fails the button: counts of 2, 2, 2 and 0 give 0,
    // where a sum or an average would hide the gap.
    return std::min({walk({0, midY}, {1, 0}), walk({before.width() - 1, midY}, {-1, 0}), walk({midX, 0}, {0, 1}),
                     walk({midX, before.height() - 1}, {0, -1})});
  }
};

TEST_P(QvButtonFocusRingTest, tabFocusRingsTheFaceVisiblyAndPointerFocusShowsNoRing) {
  const FocusRingCase& c = GetParam();
  // One set of parameters serves all variants in the table. The menu command is there for the
  // split one, which has a second part to press.
  auto* button = add(QvButton::Params{.label = QStringLiteral("Guardar"),
                                      .tone = c.tone,
                                      .size = QvButtonSize::medium,
                                      .variant = c.variant,
                                      .icon = QvIcon::check,
                                      .onPressed = [this] { ++pressed; },
                                      .onMenuPressed = [this] { ++menuPressed; }});
  // The reference picture, taken before anything has focus. It comes from what was really painted
  // to the window, so a ring that is computed but never asks for a repaint would leave the later
  // picture unchanged.
  const QImage unfocused = test::paintedOnScreen(*button);
  ASSERT_FALSE(unfocused.isNull());

  QTest::keyClick(&window, Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), button);
  const QImage focused = test::paintedOnScreen(*button);
  test::saveScreenShot(focused, QStringLiteral("button_focus_ring_") + QString::fromLatin1(c.name));
  // A ring all round the face, at the least, and one that reads against the face on every side.
  EXPECT_GE(test::changedPixels(unfocused, focused), 2 * (button->width() + button->height()));
  // On its weakest side the ring must still show at least two contrasting pixels among the six
  // examined.
  EXPECT_GE(fewestContrastingOnASide(unfocused, focused), 2);

  // Focus given by the pointer draws nothing.
  button->clearFocus();
  // The reason decides whether a ring appears. Focus is cleared first because setting it on a
  // widget that already holds it sends no new focus event.
  button->setFocus(Qt::MouseFocusReason);
  ASSERT_EQ(QApplication::focusWidget(), button);
  EXPECT_EQ(test::changedPixels(unfocused, test::paintedOnScreen(*button)), 0);

  // Nor does the keyboard's focus once the pointer presses the button: the screen is that of a
  // button merely under the pointer.
  button->clearFocus();
  // The pointer now rests on the button and its hover look is part of every picture from here on.
  // A new reference is needed, or the hover fill would be counted as part of the ring.
  QTest::mouseMove(button, centre(button));
  const QImage hovered = test::paintedOnScreen(*button);
  QTest::keyClick(&window, Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), button);
  // Proves that the ring does appear on a hovered button; otherwise the equality after the press
  // would hold without showing anything.
  EXPECT_GT(test::changedPixels(hovered, test::paintedOnScreen(*button)), 0);
  QTest::mousePress(button, Qt::LeftButton, {}, centre(button));
  // Zero difference also means that a held button has no look of its own: it is drawn exactly like
  // a hovered one.
  EXPECT_EQ(test::changedPixels(hovered, test::paintedOnScreen(*button)), 0);
  QTest::mouseRelease(button, Qt::LeftButton, {}, centre(button));
  // Only the press and release on the button count as a click. Tab and the two changes of focus
  // ran no command.
  EXPECT_EQ(pressed, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Tones, QvButtonFocusRingTest,
    ::testing::Values(FocusRingCase{"primary", QvButtonTone::primary, QvButtonVariant::text},
                      FocusRingCase{"secondary", QvButtonTone::secondary, QvButtonVariant::text},
                      FocusRingCase{"ghost", QvButtonTone::ghost, QvButtonVariant::text},
                      FocusRingCase{"danger", QvButtonTone::danger, QvButtonVariant::text},
                      FocusRingCase{"primaryIconOnly", QvButtonTone::primary, QvButtonVariant::iconOnly},
                      FocusRingCase{"dangerIconOnly", QvButtonTone::danger, QvButtonVariant::iconOnly},
                      FocusRingCase{"primarySplit", QvButtonTone::primary, QvButtonVariant::split}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QvButtonTest, activateKeysRunTheCommandOfTheFocusedButton) {
  auto* button = add(QvButton::Params{.label = QStringLiteral("Guardar"),
                      .tone = QvButtonTone::primary, .size = QvButtonSize::medium, .variant = QvButtonVariant::text, .onPressed = [this] { ++pressed; }});
  button->setFocus(Qt::TabFocusReason);
  ASSERT_EQ(QApplication::focusWidget(), button);
  // Return and Enter are separate keys in Qt, the second being the one on the number pad. Each
  // click is a press and a release and must run the command once, three in total, not once for
  // each half.
  for (const auto key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) QTest::keyClick(button, key);
  EXPECT_EQ(pressed, 3);
  QTest::keyClick(button, Qt::Key_A);
  EXPECT_EQ(pressed, 3);
}

TEST_F(QvButtonTest, enabledButtonWithoutCommandIsInactive) {
  // The enabled flag is left at its default and no command is given, so the missing command alone
  // has to make the button inactive.
  auto* button = add(QvButton::Params{.label = QStringLiteral("Guardar"),
                      .tone = QvButtonTone::primary, .size = QvButtonSize::medium, .variant = QvButtonVariant::text, .icon = QvIcon::add});
  const QImage image = test::snapshot(*button);
  // Column 4 falls in the left padding, ahead of the glyph that starts at 13, and shows plain
  // fill.
  EXPECT_TRUE(colourIs(image.pixelColor(4, image.height() / 2), tokens::disabledFill));
  EXPECT_TRUE(containsColour(image, tokens::faintText)) << "label in the faint colour";
  EXPECT_TRUE(containsColour(image, tokens::white)) << "the glyph keeps the tone's white";
  EXPECT_EQ(button->cursor().shape(), Qt::ArrowCursor);
  EXPECT_FALSE(button->isActive());

  // Tab passes it by.
  auto* next = add(QvButton::Params{.label = QStringLiteral("Siguiente"),
                      .tone = QvButtonTone::primary, .size = QvButtonSize::medium, .variant = QvButtonVariant::text, .onPressed = [this] { ++pressed; }});
  // The inactive button was added first and would be the first stop, so landing on the second
  // proves it was skipped.
  QTest::keyClick(&window, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), next);
  EXPECT_EQ(next->cursor().shape(), Qt::PointingHandCursor);
}

struct BlockedCase {
  const char* name;
  bool enabled;
  bool loading;
  // The two blocked states look different: a disabled button turns to the disabled fill, while a
  // loading one keeps its tone although it reacts to nothing.
  QColor fill;
};

class QvButtonBlockedTest : public QvButtonTest, public ::testing::WithParamInterface<BlockedCase> {};

TEST_P(QvButtonBlockedTest, ignoresClicksAndActivateKeys) {
  const BlockedCase& c = GetParam();
  auto* button = add(QvButton::Params{.label = QStringLiteral("Guardar"),
                      .tone = QvButtonTone::primary, .size = QvButtonSize::medium, .variant = QvButtonVariant::text,
                                      .loading = c.loading,
                                      .enabled = c.enabled,
                                      .onPressed = [this] { ++pressed; }});
  // Asks for focus on purpose, and the request must be refused: hasFocus() is still false after
  // the click and the keys.
  button->setFocus(Qt::TabFocusReason);
  QTest::mouseClick(button, Qt::LeftButton, {}, centre(button));
  QTest::keyClick(button, Qt::Key_Space);
  // Sent to the window as well as to the button, so a key that arrives by either way is shown to
  // run nothing.
  QTest::keyClick(&window, Qt::Key_Space);
  EXPECT_EQ(pressed, 0);
  EXPECT_FALSE(button->hasFocus());
  EXPECT_EQ(button->cursor().shape(), Qt::ArrowCursor);
  const QImage image = test::snapshot(*button);
  EXPECT_TRUE(colourIs(image.pixelColor(4, image.height() / 2), c.fill));
}

INSTANTIATE_TEST_SUITE_P(States, QvButtonBlockedTest,
                         ::testing::Values(BlockedCase{"disabled", false, false, tokens::disabledFill},
                                           BlockedCase{"loadingStaysBlue", true, true, tokens::primary}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(QvButtonTest, loadingKeepsTheWidthAndShowsOnlyASixteenPixelSpinner) {
  QvButton::Params params{.label = QStringLiteral("Guardar cambios"), .tone = QvButtonTone::primary, .size = QvButtonSize::medium, .variant = QvButtonVariant::text,
                          .icon = QvIcon::check,
                          .onPressed = [this] { ++pressed; }};
  auto* button = add(params);
  // Measured before loading starts. The label and glyph vanish while loading, but their room must
  // stay reserved, or neighbours would jump each time a command begins and ends.
  const QSize idle = button->sizeHint();
  params.loading = true;
  button->setParams(params);
  EXPECT_EQ(button->sizeHint(), idle);

  const QImage image = test::snapshot(*button);
  // The inset of 8 leaves out the rounded corners, where the page shows through and would count as
  // ink. What remains on the primary fill is the spinner alone, so any leftover label would widen
  // the box beyond 17.
  const QRect ink = inkBox(image, tokens::primary, image.rect().adjusted(kRadius, kRadius, -kRadius, -kRadius));
  EXPECT_GE(ink.width(), 16);
  // One pixel of slack, as a round shape with smoothed edges can touch a seventeenth column or
  // row.
  EXPECT_LE(ink.width(), 17);
  EXPECT_GE(ink.height(), 16);
  EXPECT_LE(ink.height(), 17);
  EXPECT_LE(std::abs(ink.center().x() - image.width() / 2), 1);
  EXPECT_LE(std::abs(ink.center().y() - image.height() / 2), 1);
}

struct SizeCase {
  const char* name;
  QvButtonVariant variant;
  QvButtonSize size;
  QString label;
  QSize expected;
};

class QvButtonSizeTest : public QvButtonTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(QvButtonSizeTest, takesItsHeightFromTheSizeAndKeepsItsMinimumWidth) {
  const SizeCase& c = GetParam();
  // Each case gets a glyph, so text buttons without a label are measured as glyph-only ones.
  auto* button = add(QvButton::Params{
      .label = c.label, .tone = QvButtonTone::primary, .size = c.size, .variant = c.variant, .icon = QvIcon::add, .onPressed = [] {}});
  EXPECT_EQ(button->sizeHint(), c.expected);
}

// The small icon button is 33 wide but 32 high, because its 17 px glyph and two paddings of 8 need
// more than the height. The large text button without a label is held at its minimum of 50. The
// long label stops at 280, and with paddings of 13, the glyph and a gap of 7 it comes to 330.
INSTANTIATE_TEST_SUITE_P(
    Sizes, QvButtonSizeTest,
    ::testing::Values(SizeCase{"iconOnlySmallFitsGlyphAndPadding", QvButtonVariant::iconOnly, QvButtonSize::small, {},
                               QSize(8 + 17 + 8, 32)},
                      SizeCase{"iconOnlyMedium", QvButtonVariant::iconOnly, QvButtonSize::medium,
                               QStringLiteral("ignored"), QSize(36, 36)},
                      SizeCase{"iconOnlyLarge", QvButtonVariant::iconOnly, QvButtonSize::large, {}, QSize(42, 42)},
                      SizeCase{"glyphOnlyTextLarge", QvButtonVariant::text, QvButtonSize::large, {}, QSize(50, 42)},
                      SizeCase{"longLabelElidedAt280", QvButtonVariant::text, QvButtonSize::medium, QString(120, 'W'),
                               QSize(13 + 17 + 7 + 280 + 13, 36)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QvButtonTest, longLabelIsCutOnOneLineWithinTheLimit) {
  auto* button = add(QvButton::Params{.label = QString(120, 'W'),
                                      .tone = QvButtonTone::secondary,
                                      .size = QvButtonSize::medium,
                                      .variant = QvButtonVariant::text,
                                      .onPressed = [] {}});
  const QImage image = test::snapshot(*button);
  // Secondary has a white face, so white is the background here. The inset also drops its grey
  // border, which would otherwise stretch the box to the full button.
  const QRect ink = inkBox(image, tokens::white, image.rect().adjusted(kRadius, kRadius, -kRadius, -kRadius));
  // With no glyph the label starts right after the left padding of 13 and may use at most 280 from
  // there.
  EXPECT_GE(ink.left(), 13);
  EXPECT_LE(ink.right(), 13 + 280);
  // Room for a single line of text; a label that wrapped would be taller.
  EXPECT_LE(ink.height(), 18);
  // The ellipsis leaves a gap before the last glyph, where full "W"s would run to the edge.
  EXPECT_LT(ink.right(), 13 + 280 - 2);
  EXPECT_EQ(button->height(), 36);
}

TEST_F(QvButtonTest, textLargeIsFortyTwoHighAndAtLeastFiftyWide) {
  auto* button = add(QvButton::Params{
      .label = QStringLiteral("A"), .tone = QvButtonTone::primary, .size = QvButtonSize::large, .variant = QvButtonVariant::text, .onPressed = [] {}});
  EXPECT_EQ(button->height(), 42);
  // One letter needs far less room, so this is the minimum width at work and not the text.
  EXPECT_EQ(button->width(), 50);
}

struct SplitCase {
  const char* name;
  bool withCommand;
  bool onArrow;
  int expectedPressed;
  int expectedMenu;
};

class QvSplitButtonTest : public QvButtonTest, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(QvSplitButtonTest, eachPartRunsItsOwnCommandOnlyWhileActive) {
  const SplitCase& c = GetParam();
  // The menu command is set in each case and only the main command comes and goes. That isolates
  // the rule of the third row: without a main command the whole button is inactive, its arrow
  // included.
  QvSplitButton::Params params{.label = QStringLiteral("Añadir"), .icon = QvIcon::add,
                               .onMenuPressed = [this] { ++menuPressed; }};
  if (c.withCommand) params.onPressed = [this] { ++pressed; };
  auto* button = add<QvSplitButton>(params);
  EXPECT_EQ(button->height(), 36);
  // Height 36 puts 18 in the middle. The arrow is aimed at from the right edge, since the label's
  // width moves it, and 20 from the left is within the label part.
  const QPoint target = c.onArrow ? QPoint(button->width() - 17, 18) : QPoint(20, 18);
  QTest::mouseClick(button, Qt::LeftButton, {}, target);
  EXPECT_EQ(pressed, c.expectedPressed);
  EXPECT_EQ(menuPressed, c.expectedMenu);
}

INSTANTIATE_TEST_SUITE_P(Parts, QvSplitButtonTest,
                         ::testing::Values(SplitCase{"labelPart", true, false, 1, 0},
                                           SplitCase{"arrowPart", true, true, 0, 1},
                                           SplitCase{"arrowWithoutCommandDoesNothing", false, true, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(QvButtonTest, screenReadersSeeAButtonNamedByLabelOrTooltipThatTheyCanPress) {
  auto* labelled = add(QvButton::Params{.label = QStringLiteral("Guardar"),
                      .tone = QvButtonTone::primary, .size = QvButtonSize::medium, .variant = QvButtonVariant::text, .tooltip = QStringLiteral("Guarda todo"),
                                        .onPressed = [this] { ++pressed; }});
  // Has no label, so its name must come from the tooltip, while the first button has both and is
  // named by its label. It is also loading, which a screen reader must see as disabled.
  auto* icon = add<QvIconButton>(QvIconButton::Params{.icon = QvIcon::refresh, .tooltip = QStringLiteral("Actualizar"),
                                                      .onPressed = [this] { ++pressed; }, .loading = true});

  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(labelled);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->role(), QAccessible::Button);
  EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Guardar"));
  EXPECT_FALSE(a->state().disabled);
  ASSERT_NE(a->actionInterface(), nullptr);
  // Runs the command with no pointer or key event, the way assistive software does.
  a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(pressed, 1);

  QAccessibleInterface* b = QAccessible::queryAccessibleInterface(icon);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->role(), QAccessible::Button);
  EXPECT_EQ(b->text(QAccessible::Name), QStringLiteral("Actualizar"));
  EXPECT_TRUE(b->state().disabled);
  // The action can still be called on a disabled button, so the button itself has to refuse it.
  // The count stays at the 1 left by the first button.
  b->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(pressed, 1);
  EXPECT_EQ(icon->size(), QSize(36, 36));
  EXPECT_EQ(icon->toolTip(), QStringLiteral("Actualizar"));
}

TEST_F(QvButtonTest, newParametersReplaceTheCommandEvenWhenNothingDrawnChanges) {
  QvButton::Params params{.label = QStringLiteral("Uno"), .tone = QvButtonTone::primary, .size = QvButtonSize::medium, .variant = QvButtonVariant::text, .onPressed = [this] { ++pressed; }};
  auto* button = add(params);
  // Only the function differs. A setParams that returned early when nothing visible changed would
  // keep the old command, and the click would raise the wrong counter.
  params.onPressed = [this] { ++menuPressed; };
  button->setParams(params);
  QTest::mouseClick(button, Qt::LeftButton, {}, centre(button));
  EXPECT_EQ(pressed, 0);
  EXPECT_EQ(menuPressed, 1);

  const int narrow = button->sizeHint().width();
  params.label = QStringLiteral("Uno, dos y tres");
  button->setParams(params);
  // Here the new width is there at once, since no animation is allowed. The last test checks the
  // same change with animations on.
  EXPECT_GT(button->sizeHint().width(), narrow);

  // An empty function counts as no command, so the button must turn inactive and be disabled
  // through the update alone, without being rebuilt.
  params.onPressed = nullptr;
  button->setParams(params);
  EXPECT_FALSE(button->isActive());
  EXPECT_FALSE(button->isEnabled());
}

TEST_F(QvButtonTest, aCommandMayDeleteItsButton) {
  // Declared ahead and captured by reference, because the command is written before add() has
  // returned the button it will delete.
  QvButton* button = nullptr;
  button = add(QvButton::Params{.label = QStringLiteral("Cerrar"),
                      .tone = QvButtonTone::primary, .size = QvButtonSize::medium, .variant = QvButtonVariant::text, .onPressed = [&] {
                                  ++pressed;
                                  // The button dies inside its own mouse release. After the
                                  // command returns, its event code may not touch any member, or
                                  // this test reads freed memory.
                                  delete button;
                                }});
  // Turns null when the button is destroyed, so it can be asked after the click, when the plain
  // pointer is no longer valid.
  QPointer<QvButton> guard(button);
  QTest::mouseClick(button, Qt::LeftButton, {}, centre(button));
  EXPECT_EQ(pressed, 1);
  EXPECT_TRUE(guard.isNull());
}

// Transitions run on the virtual clock with animations allowed.
struct ButtonMotionCase {
  const char* name;
  QvAccessibilitySettings::Flags flags;
  bool animates;
};

class QvButtonMotionTest : public QvButtonTest, public ::testing::WithParamInterface<ButtonMotionCase> {};

TEST_P(QvButtonMotionTest, hoverFadesOverOneHundredMillisecondsUnlessAnimationsAreDisabled) {
  const ButtonMotionCase& c = GetParam();
  // Set before the button exists, so the flags hold from its first state on.
  env.setFlags(c.flags);
  auto* button = add(QvButton::Params{.tone = QvButtonTone::primary, .size = QvButtonSize::medium, .variant = QvButtonVariant::text, .onPressed = [] {}});
  const auto fill = [&] {
    const QImage image = test::snapshot(*button);
    return image.pixelColor(image.width() / 2, image.height() / 2);
  };
  QTest::mouseMove(button, centre(button));
  if (!c.animates) {
    EXPECT_TRUE(colourIs(fill(), tokens::primaryHovered));
    // With animations off the change is a single step. A pending timer would mean a transition was
    // started all the same.
    EXPECT_EQ(env.clock.pendingTimers(), 0u);
    return;
  }
  // The virtual clock has not moved since the pointer arrived, so the button still shows its
  // starting colour.
  EXPECT_TRUE(colourIs(fill(), tokens::primary));
  env.clock.advance(50ms);
  const QColor halfway = fill();
  // At 50 of 100 ms the colour must be the exact middle of both, so an easing curve is only
  // acceptable if it passes through one half at half time.
  EXPECT_TRUE(colourIs(halfway, qvLerp(tokens::primary, tokens::primaryHovered, 0.5))) << "halfway";
  env.clock.advance(50ms);
  EXPECT_TRUE(colourIs(fill(), tokens::primaryHovered));
  // A little past the end, so that a frame already scheduled can run out before the timers are
  // counted. A transition that kept asking for frames would still show one here.
  env.clock.advance(20ms);
  EXPECT_EQ(env.clock.pendingTimers(), 0u) << "frames stop once the transition ends";
}

// The middle row keeps two settings apart: a screen reader in use does not by itself switch off
// the fades, only disableAnimations does.
INSTANTIATE_TEST_SUITE_P(
    Flags, QvButtonMotionTest,
    ::testing::Values(ButtonMotionCase{"animationsOn", {}, true},
                      ButtonMotionCase{"screenReaderStillAnimates", {.accessibleNavigation = true}, true},
                      ButtonMotionCase{"animationsDisabled", {.disableAnimations = true}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QvButtonTest, aNewLabelGrowsTheButtonOverTheTransition) {
  env.setFlags({});
  QvButton::Params params{.label = QStringLiteral("Uno"), .tone = QvButtonTone::primary, .size = QvButtonSize::medium, .variant = QvButtonVariant::text, .onPressed = [] {}};
  auto* button = add(params);
  const int before = button->sizeHint().width();
  params.label = QStringLiteral("Uno, dos, tres y cuatro");
  button->setParams(params);
  // The size hint is itself animated and starts from the old width, so a layout around the button
  // grows with it instead of jumping.
  EXPECT_EQ(button->sizeHint().width(), before);
  env.clock.advance(50ms);
  const int halfway = button->sizeHint().width();
  env.clock.advance(50ms);
  const int after = button->sizeHint().width();
  // Compared by order and not by number, because the final width depends on the font. Strict on
  // both sides: a jump at the start or at the end would make the halfway width equal to one of
  // them.
  EXPECT_GT(halfway, before);
  EXPECT_LT(halfway, after);
}

}  // namespace
}  // namespace qv
