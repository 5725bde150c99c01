// QvToast: tone colours and glyphs, the 440 limit and the border at 35 %, what the action and
// close buttons run, the inactive action without a callback, and the embedded progress bar.
#include "views/components/qv_toast.h"
#include "views/components/qv_button.h"
#include "views/components/qv_glyph.h"
#include "views/components/qv_glyph_button.h"
#include "views/components/qv_progress_bar.h"
#include "views/components/qv_tokens.h"

#include "support/component_environment.h"
#include "support/pixel_checks.h"
#include "support/qt_printers.h"

#include <QLabel>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::colourIs;

// Builds toasts from one set of parameters and checks their colours, geometry and callbacks. Tests
// start from this helper, change the fields they care about, and read the toast's parts through
// its accessors. Clicks run counters captured by reference, which shows which callback ran and how
// often. Action and progress are optional: their widgets are absent until the parameters ask for
// them. Later parameters go to an existing toast through setParams(), and its action button must
// survive that.
QvToast::Params toast(QvToastTone tone, std::function<void()> onClose = [] {}) {
  return {.message = QStringLiteral("La carpeta se ha creado."), .tone = tone, .onClose = std::move(onClose)};
}

struct ToastToneCase {
  QvToastTone tone;
  QColor color;
  QvIcon icon;
};

TEST(QvToast, eachToneGivesItsGlyphAndABorderOfItsColourAtThirtyFivePercent) {
  test::ComponentEnvironment env;
  const ToastToneCase cases[] = {{QvToastTone::success, QColor(0x20, 0xA4, 0x64), QvIcon::checkCircle},
                            {QvToastTone::info, QColor(0x34, 0x78, 0xF6), QvIcon::info},
                            {QvToastTone::warning, QColor(0xF5, 0xA6, 0x23), QvIcon::warning},
                            {QvToastTone::danger, QColor(0xC9, 0x36, 0x36), QvIcon::error}};
  for (const auto& c : cases) {
    auto* widget = new QvToast(toast(c.tone));
    test::WhiteGround ground(widget);
    EXPECT_EQ(widget->glyph()->params().icon, c.icon);
    EXPECT_EQ(widget->glyph()->params().color, c.color);
    EXPECT_EQ(widget->glyph()->params().size, 19);
    const QImage image = test::snapshot(ground.root());
    QColor border = c.color;
    border.setAlphaF(0.35);
    // Row 0 is the top border. At 35 % over white, the success colour (32, 164, 100) comes to
    // about (177, 223, 201), since red is 0.35 × 32 + 0.65 × 255. Row 5 lies inside the border and
    // must be plain white.
    EXPECT_TRUE(colourIs(image.pixelColor(widget->width() / 2, 0), test::over(border, tokens::white)))
        << int(c.tone);
    EXPECT_TRUE(colourIs(image.pixelColor(widget->width() / 2, 5), tokens::white));
    EXPECT_EQ(widget->entryOptions().shadow->blur, tokens::shadowMedium.blur);
    EXPECT_EQ(widget->entryOptions().radius, 8);
  }
}

TEST(QvToast, isAtMostFourHundredFortyWideAndWrapsALongMessageAboveTheInsets) {
  test::ComponentEnvironment env;
  auto params = toast(QvToastTone::danger);
  params.message = QString(QStringLiteral("No hemos podido conectar con Quorvanta. ")).repeated(6);
  QvToast widget(params);
  EXPECT_EQ(widget.sizeHint().width(), 440);
  // Placed from its hints before it is ever shown, as the overlay host does.
  widget.resize(900, widget.heightForWidth(440));
  EXPECT_EQ(widget.width(), 440);
  const QLabel* message = widget.messageLabel();
  // More than 36 px, so the message takes more than two lines of 18.
  EXPECT_GT(message->height(), 2 * 18) << "the message wraps";
  EXPECT_EQ(widget.height(), 1 + 11 + message->height() + 11 + 1) << "border, insets and the wrapped message";
  EXPECT_EQ(widget.glyph()->toolTip(), params.message) << "the glyph shows the whole message";
  // Plain text keeps markup characters in a message from being interpreted as rich text.
  EXPECT_EQ(message->textFormat(), Qt::PlainText);
}

TEST(QvToast, theCloseButtonRunsOnCloseAndTheActionButtonRunsOnAction) {
  test::ComponentEnvironment env;
  int closed = 0;
  int acted = 0;
  auto params = toast(QvToastTone::danger, [&] { ++closed; });
  QvToast plain(params);
  EXPECT_EQ(plain.actionButton(), nullptr) << "no action: glyph, message and close button only";
  EXPECT_EQ(plain.progressBar(), nullptr);
  EXPECT_EQ(plain.closeButton()->toolTip(), QStringLiteral("Cerrar"));
  EXPECT_EQ(plain.closeButton()->params().glyphSize, 16);
  QTest::mouseClick(plain.closeButton(), Qt::LeftButton);
  EXPECT_EQ(closed, 1);

  // The parameters still carry the onClose that counts in closed, so the final check shows that
  // pressing the action does not close the toast as well.
  params.action = QvAction::report();
  params.onAction = [&] { ++acted; };
  QvToast withAction(params);
  QvButton* action = withAction.actionButton();
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->params().label, QStringLiteral("Informar"));
  EXPECT_EQ(action->params().tone, QvButtonTone::ghost);
  EXPECT_EQ(action->params().size, QvButtonSize::small);
  EXPECT_TRUE(action->isActive());
  QTest::mouseClick(action, Qt::LeftButton);
  EXPECT_EQ(acted, 1);
  EXPECT_EQ(closed, 1);
}

TEST(QvToast, anActionWithoutCallbackIsShownInactive) {
  test::ComponentEnvironment env;
  auto params = toast(QvToastTone::danger);
  // onAction stays unset, which is what makes the button inactive; the action alone only makes it
  // appear.
  params.action = QvAction::report();
  QvToast widget(params);
  QvButton* action = widget.actionButton();
  ASSERT_NE(action, nullptr);
  EXPECT_FALSE(action->isActive());
  EXPECT_FALSE(action->isEnabled());

  // A callback given later wakes it up.
  int acted = 0;
  params.onAction = [&] { ++acted; };
  // The test goes on using the pointer it took earlier, so setParams() must update the existing
  // button and not build another.
  widget.setParams(params);
  EXPECT_TRUE(action->isActive());
  QTest::mouseClick(action, Qt::LeftButton);
  EXPECT_EQ(acted, 1);

  // Another callback with nothing drawn changed still replaces the first.
  int other = 0;
  // Two std::function values cannot be compared, so a changed callback cannot be detected. The new
  // one has to be stored even when the toast looks the same; acted staying at 1 shows the old one
  // is gone.
  params.onAction = [&] { ++other; };
  widget.setParams(params);
  QTest::mouseClick(action, Qt::LeftButton);
  EXPECT_EQ(acted, 1);
  EXPECT_EQ(other, 1);
}

TEST(QvToast, progressEmbedsAnActiveBarEightBelowTheRowClampedToItsTrack) {
  test::ComponentEnvironment env;
  struct Case {
    qreal progress;
    qreal filled;
  };
  // A progress of 0.0 still creates a bar, just an empty one; without any progress there is no
  // bar. 1.3 is held to a full track of 1.0.
  for (const Case c : {Case{0.0, 0.0}, Case{0.4, 0.4}, Case{1.3, 1.0}}) {
    auto params = toast(QvToastTone::info);
    params.progress = c.progress;
    QvToast widget(params);
    widget.resize(440, widget.heightForWidth(440));
    widget.show();
    QvProgressBar* bar = widget.progressBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->params().state, QvProgressState::active);
    EXPECT_DOUBLE_EQ(bar->filledSpan().second, c.filled) << c.progress;
    EXPECT_FALSE(bar->isSweeping());
    // mapTo() brings both rectangles into the toast's coordinates, so they compare correctly
    // however deeply the widgets are nested.
    const QRect barInToast(bar->mapTo(&widget, QPoint(0, 0)), bar->size());
    const QRect closeInToast(widget.closeButton()->mapTo(&widget, QPoint(0, 0)), widget.closeButton()->size());
    // QRect::bottom() is the last row inside the rectangle, hence the + 1. A close button ending
    // at row 35 puts the bar's top at 35 + 1 + 8 = 44.
    EXPECT_EQ(barInToast.top(), closeInToast.bottom() + 1 + 8);
    // 410 px: the toast's width less an inset of 14 and a border of 1 on each side.
    EXPECT_EQ(barInToast.width(), 440 - 2 * 14 - 2);
    EXPECT_EQ(widget.height(), barInToast.bottom() + 1 + 11 + 1);
  }
}

TEST(QvToast, closingMayDeleteTheToast) {
  test::ComponentEnvironment env;
  QPointer<QvToast> widget;
  // The callback deletes the toast while its close button is still handling the click, so neither
  // may touch its own members after onClose returns. The lambda refers to the QPointer, which is
  // why that is declared first and assigned here; it becomes null on deletion.
  widget = new QvToast(toast(QvToastTone::success, [&] { delete widget.data(); }));
  QTest::mouseClick(widget->closeButton(), Qt::LeftButton);
  EXPECT_TRUE(widget.isNull());
}

}  // namespace
}  // namespace qv
