// AsyncStatePanel, CalculationWaitPanel and ConnectionStatus: the panel for each error code, the
// wait texts and their estimate, spinner or glyph, the action button, the frames, and the five
// connection badges with their tap.
#include "views/components/async_state_panel.h"
#include "views/components/calculation_wait_panel.h"
#include "views/components/connection_status.h"
#include "views/components/qv_button.h"

#include "l10n/app_locale.h"
#include "l10n/app_localizations.h"
#include "views/components/qv_tokens.h"

#include "support/component_environment.h"
#include "support/pixel_checks.h"
#include "support/qt_printers.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::colourIs;

// Checks the state panels at three levels: the parameters computed for them, the widgets built
// from those parameters, and the pixels and geometry that result. Parameter tests compare plain
// values from forError() and panelParams(), while the widget tests place panels in a window,
// activate its layout and then measure. Tables of cases feed the parameterised tests, and
// makePanel() turns a room case into a panel. Several tests change a live panel with setParams()
// and keep using the button pointer obtained earlier, so they rely on the panel reusing that
// button.
struct ErrorCase {
  const char* name;
  AppErrorCode code;
  QvAsyncState state;
  QString title;
  QString message;
};

class AsyncStatePanelForErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(AsyncStatePanelForErrorTest, givesStateAndTitleByCodeAndTheLocalisedTextNotTheErrorsOwn) {
  const ErrorCase& c = GetParam();
  QWidget scope;
  AppLocalizations::setScope(&scope, AppLocale(QStringLiteral("es")));
  // The locale is set on the parent and the child is passed on, so the text has to be found by
  // walking up the tree.
  QWidget child(&scope);
  // The error carries a text of its own that matches none of the expected messages, so letting it
  // through would fail the message check.
  const AsyncStatePanel::Params params =
      AsyncStatePanel::forError(&child, AppError(c.code, QStringLiteral("Texto propio del servidor")));
  EXPECT_EQ(params.state, c.state);
  EXPECT_EQ(params.title, c.title);
  EXPECT_EQ(params.message, c.message);
  EXPECT_EQ(params.variant, AsyncStatePanelVariant::inline_);
  // No action is chosen from the code; a caller that wants a button adds both the action and its
  // callback.
  EXPECT_FALSE(params.action.has_value());
  EXPECT_FALSE(bool(params.onAction));
}

// Offline and permission have states of their own and the other five codes share the error state.
// Conflict and unknown also share a title, so the message is what tells them apart. The name
// becomes part of the test name, which googletest limits to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Codes, AsyncStatePanelForErrorTest,
    ::testing::Values(
        ErrorCase{"offline", AppErrorCode::offline, QvAsyncState::offline, QStringLiteral("Sin conexión"),
                  QStringLiteral("No hemos podido conectar con Quorvanta. Inténtalo de nuevo.")},
        ErrorCase{"validation", AppErrorCode::validation, QvAsyncState::error, QStringLiteral("Revisa los datos"),
                  QStringLiteral("Revisa los datos introducidos.")},
        ErrorCase{"duplicate", AppErrorCode::duplicate, QvAsyncState::error, QStringLiteral("Ya existe"),
                  QStringLiteral("Ese registro ya existe.")},
        ErrorCase{"rateLimit", AppErrorCode::rateLimit, QvAsyncState::error, QStringLiteral("Demasiadas solicitudes"),
                  QStringLiteral("Has realizado demasiadas solicitudes. Inténtalo más tarde.")},
        ErrorCase{"permission", AppErrorCode::permission, QvAsyncState::permissionRequired,
                  QStringLiteral("Acceso restringido"), QStringLiteral("No tienes permiso para realizar esta acción.")},
        ErrorCase{"conflict", AppErrorCode::conflict, QvAsyncState::error,
                  QStringLiteral("No se ha podido completar"),
                  QStringLiteral("Los datos han cambiado. Actualiza antes de continuar.")},
        ErrorCase{"unknown", AppErrorCode::unknown, QvAsyncState::error, QStringLiteral("No se ha podido completar"),
                  QStringLiteral("No se ha podido completar la operación.")}),
    [](const auto& info) { return std::string(info.param.name); });

// Without a localisation scope on the widget or above it there is no language to take the text
// from, and the call throws instead of falling back to a default.
TEST(AsyncStatePanel, forErrorOutsideALocalisationScopeIsAProgrammingError) {
  QWidget lost;
  EXPECT_THROW(AsyncStatePanel::forError(&lost, AppError(AppErrorCode::conflict, QString())), std::logic_error);
}

// An absent app name gives the wording "otra app", and an absent estimate leaves out the second
// line. Zero seconds is a real estimate and not the same as none.
struct WaitCase {
  const char* name;
  std::optional<QString> otherAppName;
  std::optional<int> etaSeconds;
  QString message;
};

class CalculationWaitBusyTest : public ::testing::TestWithParam<WaitCase> {};

TEST_P(CalculationWaitBusyTest, namesTheOtherAppAndGivesTheEstimateInWholeMinutesRoundedUp) {
  const WaitCase& c = GetParam();
  int retried = 0;
  // Computes the parameters without building a panel, so this test needs no window.
  const AsyncStatePanel::Params p = CalculationWaitPanel::panelParams(
      {.busy = true, .otherAppName = c.otherAppName, .etaSeconds = c.etaSeconds, .onRetry = [&] { ++retried; }});
  EXPECT_EQ(p.state, QvAsyncState::loading);
  EXPECT_EQ(p.title, QStringLiteral("Hay otro cálculo en curso"));
  EXPECT_EQ(p.message, c.message);
  EXPECT_EQ(p.variant, AsyncStatePanelVariant::card);
  // The action stays although the callback is removed: an action without a callback is how the
  // panel shows an inactive button.
  EXPECT_EQ(p.action, QvAction::retry());
  EXPECT_FALSE(bool(p.onAction)) << "Reintentar shows inactive while busy";
}

// Starts with the full stop because it is joined directly to the app name, which ends the first
// sentence.
const QString kBusyText = QStringLiteral(". Espera a que termine para calcular los de la app seleccionada.");

// The values sit on both sides of a step: 60 seconds is exactly 1 minute and 61 already gives 2.
// Zero prints "0 min." and is not raised to 1.
INSTANTIATE_TEST_SUITE_P(
    Estimates, CalculationWaitBusyTest,
    ::testing::Values(
        WaitCase{"sixtyOneSecondsIsTwoMinutes", std::nullopt, 61,
                 QStringLiteral("Estamos calculando los datos de otra app") + kBusyText +
                     QStringLiteral("\nEspera aproximada: 2 min.")},
        WaitCase{"sixtySecondsIsOneMinute", QStringLiteral("Notas"), 60,
                 QStringLiteral("Estamos calculando los datos de Notas") + kBusyText +
                     QStringLiteral("\nEspera aproximada: 1 min.")},
        WaitCase{"zeroIsZero", QStringLiteral("Notas"), 0,
                 QStringLiteral("Estamos calculando los datos de Notas") + kBusyText +
                     QStringLiteral("\nEspera aproximada: 0 min.")},
        WaitCase{"noEstimateIsOneLine", QStringLiteral("Notas"), std::nullopt,
                 QStringLiteral("Estamos calculando los datos de Notas") + kBusyText}),
    [](const auto& info) { return std::string(info.param.name); });

// Holds a shown window of 640 by 480 whose layout has no margins, so a panel added to it gets the
// full 640 of width.
class StatePanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.resize(640, 480);
    layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    window.show();
    QApplication::setActiveWindow(&window);
  }

  template <typename Panel, typename P>
  Panel* add(P params) {
    // The window is the parent and deletes the panel, so tests keep the plain pointer.
    auto* panel = new Panel(std::move(params), &window);
    layout->addWidget(panel);
    // A child created under a window that is already visible stays hidden until it is shown.
    panel->show();
    // Applies the geometry now, so a test can measure right after adding without running the event
    // loop.
    layout->activate();
    return panel;
  }

  // The top 38 of the panel's column, where the spinner or the glyph stands.
  QImage emblem(AsyncStatePanel* panel) {
    const QImage image = test::snapshot(window);
    // Works up from the title: 12 of gap and then the 38 of the emblem. With the title at 150 the
    // square starts at 100 and ends where the gap begins.
    const int top = panel->titleLabel()->mapTo(&window, QPoint(0, 0)).y() - 12 - 38;
    const int centre = panel->mapTo(&window, panel->rect().center()).x();
    // 19 is half of 38, which centres the square on the panel.
    return image.copy(centre - 19, top, 38, 38);
  }

  // Declared before the window, so the environment is set up first and is still there when the
  // window is destroyed.
  test::ComponentEnvironment env;
  QWidget window;
  QVBoxLayout* layout = nullptr;
};

TEST_F(StatePanelTest, calculationDoneOffersRetryThatRunsTheCallback) {
  int retried = 0;
  auto* panel = add<CalculationWaitPanel>(CalculationWaitPanel::Params{.busy = false, .onRetry = [&] { ++retried; }});
  // These are the panel parameters derived from the wait ones, so a finished calculation shows up
  // here as the empty state.
  EXPECT_EQ(panel->params().state, QvAsyncState::empty);
  EXPECT_EQ(panel->titleLabel()->text(), QStringLiteral("Ya puedes calcular estos datos"));
  EXPECT_EQ(panel->messageLabel()->text(),
            QStringLiteral("El cálculo anterior ha terminado. Pulsa Reintentar para cargar los datos de la app "
                           "seleccionada."));
  QvButton* button = panel->actionButton();
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->params().label, QStringLiteral("Reintentar"));
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(retried, 1);

  // Busy again: the same button, shown inactive.
  panel->setParams({.busy = true, .onRetry = [&] { ++retried; }});
  EXPECT_FALSE(button->isActive());
  // The count stays at 1 although a callback was passed again, because being busy takes it away
  // from the button.
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(retried, 1);
}

TEST_F(StatePanelTest, loadingShowsTheSpinnerAndNoGlyphAndOtherStatesTheirFaintGlyph) {
  auto* panel = add<AsyncStatePanel>(AsyncStatePanel::Params{.state = QvAsyncState::loading,
                                                            .title = QStringLiteral("Cargando keywords"),
                                                            .message = QStringLiteral("Recuperando métricas."),
                                                            .variant = AsyncStatePanelVariant::inline_});
  QImage top = emblem(panel);
  // The two colours tell the emblems apart: the spinner has the primary one and the glyphs the
  // faint one. Checking that the other is missing shows that the two are not drawn together.
  EXPECT_TRUE(test::containsColour(top, tokens::primary)) << "spinner";
  EXPECT_FALSE(test::containsColour(top, tokens::faintText));

  for (const auto state : {QvAsyncState::empty, QvAsyncState::error, QvAsyncState::offline,
                           QvAsyncState::permissionRequired}) {
    // Starts from a copy of the current parameters, so the state is the one thing that changes
    // between rounds and the same panel has to swap its emblem.
    auto params = panel->params();
    params.state = state;
    panel->setParams(params);
    top = emblem(panel);
    EXPECT_TRUE(test::containsColour(top, tokens::faintText)) << int(state);
    EXPECT_FALSE(test::containsColour(top, tokens::primary)) << int(state);
  }
}

// Goes through three stages on one panel: no action and no button, an action without a callback
// and an inactive button, and then both and a button that responds.
TEST_F(StatePanelTest, anActionIsAPrimaryMediumButtonInactiveWithoutCallbackAndNoActionNoButton) {
  int pressed = 0;
  AsyncStatePanel::Params params{.state = QvAsyncState::error,
                                 .title = QStringLiteral("No se pudieron cargar las keywords"),
                                 .message = QStringLiteral("Inténtalo de nuevo."),
                                 .variant = AsyncStatePanelVariant::card};
  auto* panel = add<AsyncStatePanel>(params);
  EXPECT_EQ(panel->actionButton(), nullptr);

  params.action = QvAction::retry();
  panel->setParams(params);
  QvButton* button = panel->actionButton();
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(button->isVisible());
  EXPECT_EQ(button->params().tone, QvButtonTone::primary);
  EXPECT_EQ(button->params().size, QvButtonSize::medium);
  EXPECT_FALSE(button->isActive());

  // The parameters are a copy held by the test, so the new callback reaches the panel through the
  // setParams() call that follows.
  params.onAction = [&] { ++pressed; };
  panel->setParams(params);
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(pressed, 1);
  // Distance from the bottom of the message to the top of the button, both in panel coordinates. A
  // message at 80 with a height of 20 ends at 100, so the button must start at 116.
  const int gap = button->mapTo(panel, QPoint(0, 0)).y() -
                  (panel->messageLabel()->mapTo(panel, QPoint(0, 0)).y() + panel->messageLabel()->height());
  EXPECT_EQ(gap, 16);
}

TEST_F(StatePanelTest, cardHugsItsContentAndFullPageSpansTheWidthInsideTheSameRoom) {
  const AsyncStatePanel::Params base{.state = QvAsyncState::empty,
                                     .title = QStringLiteral("Sin keywords"),
                                     .message = QStringLiteral("Añade keywords."),
                                     .variant = AsyncStatePanelVariant::card};
  auto* card = add<AsyncStatePanel>(base);
  auto full = base;
  full.variant = AsyncStatePanelVariant::fullPage;
  // Both panels share the window's height, so the card gets more room than its content needs; the
  // checks on its height and centre depend on that.
  auto* page = add<AsyncStatePanel>(full);

  EXPECT_EQ(page->boxRect().left(), 0);
  EXPECT_EQ(page->boxRect().width(), 640);
  EXPECT_EQ(page->width(), 640);
  // A room taller than the content leaves the box at its content's height, in the middle.
  EXPECT_EQ(card->boxRect().height(), card->heightForWidth(card->width()));
  EXPECT_EQ(card->boxRect().center().y(), card->rect().center().y());
  EXPECT_LT(card->boxRect().width(), 640);
  EXPECT_EQ(card->boxRect().center().x(), card->rect().center().x()) << "the card stands in the middle";

  const QImage image = test::snapshot(window);
  const QPoint cardCorner = card->mapTo(&window, card->boxRect().topLeft());
  // Samples the middle of the top edge, away from the corners. Row 0 has the border colour and row
  // 1 is already white, so the border is 1 thick.
  EXPECT_TRUE(colourIs(image.pixelColor(cardCorner + QPoint(card->boxRect().width() / 2, 0)), tokens::border));
  EXPECT_TRUE(colourIs(image.pixelColor(cardCorner + QPoint(card->boxRect().width() / 2, 1)), tokens::white));
  const QRect title(card->titleLabel()->mapTo(card, QPoint(0, 0)), card->titleLabel()->size());
  // 1 of border and 28 of padding.
  EXPECT_EQ(title.left() - card->boxRect().left(), 1 + 28);

  auto unboxed = base;
  unboxed.variant = AsyncStatePanelVariant::tableBody;
  page->setParams(unboxed);
  // Delivers the layout requests that the new parameters posted; without it the geometry read
  // below could still be that of the full page.
  QCoreApplication::sendPostedEvents();
  // A table body has no box, so its rectangle is empty and the title is inset by 20 from the panel
  // itself.
  EXPECT_TRUE(page->boxRect().isEmpty());
  EXPECT_EQ(page->titleLabel()->mapTo(page, QPoint(0, 0)).x(), 20);
}

// The order matters: the value is used as an index into the names in roomCaseName() and the
// variants in makePanel(). calculationWait has to stay last because the variants stop before it.
// The trailing underscores here and below avoid C++ keywords.
enum class PanelKind { card, fullPage, inline_, tableBody, calculationWait };
enum class Texts { short_, long_ };

struct AsyncStatePanelRoomCase {
  PanelKind kind;
  int roomWidth;
  Texts texts;
};

// Joins kind, width and text length, so a card in a 340 room with long texts is named
// cardIn340Long. No two cases agree in all three parts, which keeps the names unique as googletest
// requires.
std::string roomCaseName(const ::testing::TestParamInfo<AsyncStatePanelRoomCase>& info) {
  static const char* const kinds[] = {"card", "fullPage", "inline", "tableBody", "calculationWait"};
  return std::string(kinds[int(info.param.kind)]) + "In" + std::to_string(info.param.roomWidth) +
         (info.param.texts == Texts::long_ ? "Long" : "Short");
}

// Returns a panel without a parent; adding it to the room's layout gives it one, and the room then
// deletes it. Whatever the kind, the panel has an action, which the room test needs.
AsyncStatePanel* makePanel(const AsyncStatePanelRoomCase& c) {
  const bool long_ = c.texts == Texts::long_;
  // Handled first because this kind is a class of its own and has no entry among the variants
  // below.
  if (c.kind == PanelKind::calculationWait) {
    return new CalculationWaitPanel({.busy = true,
                                     .otherAppName = long_ ? std::optional(QStringLiteral("Planificador de comidas "
                                                                                          "saludables y recetas"))
                                                           : std::nullopt,
                                     .etaSeconds = 61,
                                     .onRetry = [] {}});
  }
  // Must keep the order of PanelKind, whose value picks the entry.
  static const AsyncStatePanelVariant variants[] = {AsyncStatePanelVariant::card, AsyncStatePanelVariant::fullPage,
                                                    AsyncStatePanelVariant::inline_,
                                                    AsyncStatePanelVariant::tableBody};
  return new AsyncStatePanel({.state = QvAsyncState::error,
                              .title = long_ ? QStringLiteral("No se pudieron cargar las keywords")
                                             : QStringLiteral("Sin datos"),
                              .message = long_ ? QStringLiteral("El servidor no ha respondido a tiempo. Comprueba tu "
                                                                "conexión y vuelve a intentarlo dentro de unos "
                                                                "minutos; tus datos guardados siguen disponibles.")
                                               : QStringLiteral("Inténtalo de nuevo."),
                              .action = QvAction::retry(),
                              .variant = variants[int(c.kind)],
                              .onAction = [] {}});
}

class StatePanelRoomTest : public ::testing::TestWithParam<AsyncStatePanelRoomCase> {
 protected:
  test::ComponentEnvironment env;
};

// A room as wide as the case says and taller than any panel, the panel at its top.
TEST_P(StatePanelRoomTest, everyLineFitsItsLabelAndTheActionStandsInsideTheFrame) {
  const AsyncStatePanelRoomCase& c = GetParam();
  QWidget room;
  auto* layout = new QVBoxLayout(&room);
  layout->setContentsMargins(0, 0, 0, 0);
  AsyncStatePanel* panel = makePanel(c);
  layout->addWidget(panel);
  // Takes the height the panel does not need, so the panel is measured at its own height and not
  // stretched over the 900.
  layout->addStretch(1);
  room.resize(c.roomWidth, 900);
  room.show();
  layout->activate();

  // Variants without a box have an empty rectangle, so the whole panel serves as their frame.
  const QRect frame = panel->boxRect().isEmpty() ? panel->rect() : panel->boxRect();
  EXPECT_LE(panel->width(), c.roomWidth);
  EXPECT_LE(frame.width(), c.roomWidth);
  for (QLabel* label : {panel->titleLabel(), panel->messageLabel()}) {
    SCOPED_TRACE(label->text().toStdString());
    // Compares the height the label got with the height its wrapped text needs at its current
    // width; anything less would hide lines.
    EXPECT_GE(label->height(), label->heightForWidth(label->width())) << "the last lines are cut off";
    const QRect inPanel(label->mapTo(panel, QPoint(0, 0)), label->size());
    EXPECT_TRUE(frame.contains(inPanel)) << "the label leaves the frame";
  }

  // The title keeps to one line whenever the room leaves it that much width.
  QLabel* title = panel->titleLabel();
  // At a width no title reaches, the text cannot wrap, so this is the height of a single line.
  const int oneLine = title->heightForWidth(100000);
  // Takes the side insets off the room: 29 for border and padding when there is a box, 20 when
  // there is none. A room of 340 leaves 282 or 300.
  const int titleRoom = c.roomWidth - 2 * (panel->boxRect().isEmpty() ? 20 : 29);
  // Titles that are too wide may wrap, so the check applies just to those that fit.
  if (QFontMetrics(title->font()).horizontalAdvance(title->text()) < titleRoom) {
    EXPECT_EQ(title->height(), oneLine) << "the title wraps although it fits";
  }

  QvButton* action = panel->actionButton();
  ASSERT_NE(action, nullptr);
  const QRect button(action->mapTo(panel, QPoint(0, 0)), action->size());
  EXPECT_TRUE(frame.contains(button)) << "the action is cut off";
  EXPECT_GE(action->height(), action->sizeHint().height()) << "the action is squashed";
  EXPECT_GE(action->width(), action->sizeHint().width());
  if (!panel->boxRect().isEmpty()) {
    // Both bottoms are the last row inside their rectangles, so the difference is the space
    // between them: 28 of padding and 1 of border. A box ending at 299 needs a button ending at
    // 270.
    EXPECT_EQ(panel->boxRect().bottom() - button.bottom(), 29) << "the box ends its padding below the action";
  }
}

// Combines 5 kinds, 3 widths and 2 text lengths into 30 cases. A new PanelKind has to be added to
// this list as well, or it is not tested.
std::vector<AsyncStatePanelRoomCase> everyRoom() {
  std::vector<AsyncStatePanelRoomCase> cases;
  for (const auto kind : {PanelKind::card, PanelKind::fullPage, PanelKind::inline_, PanelKind::tableBody,
                          PanelKind::calculationWait}) {
    for (const int width : {340, 500, 900}) {
      for (const auto texts : {Texts::short_, Texts::long_}) cases.push_back({kind, width, texts});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Rooms, StatePanelRoomTest, ::testing::ValuesIn(everyRoom()), roomCaseName);

struct BadgeCase {
  QvConnectionState state;
  QString label;
  QvIcon icon;
  QvBadgeTone tone;
};

TEST(ConnectionStatus, showsTheFiveBadgesOfTheConnectionStates) {
  test::ComponentEnvironment env;
  // Offline and paused share the neutral tone, so their icon and label are what set them apart.
  const BadgeCase cases[] = {
      {QvConnectionState::connected, QStringLiteral("Conectado"), QvIcon::checkCircleFilled, QvBadgeTone::success},
      {QvConnectionState::offline, QStringLiteral("Sin conexión"), QvIcon::circleFilled, QvBadgeTone::neutral},
      {QvConnectionState::syncing, QStringLiteral("Sincronizando"), QvIcon::sync, QvBadgeTone::info},
      {QvConnectionState::paused, QStringLiteral("Pausado"), QvIcon::pauseCircleFilled, QvBadgeTone::neutral},
      {QvConnectionState::degraded, QStringLiteral("Con incidencias"), QvIcon::warningFilled, QvBadgeTone::warning}};
  for (const auto& c : cases) {
    ConnectionStatus chip({.state = c.state});
    const QvBadge::Params& badge = chip.badge()->params();
    EXPECT_EQ(badge.label, c.label);
    EXPECT_EQ(badge.icon, c.icon) << c.label.toStdString();
    EXPECT_EQ(badge.tone, c.tone) << c.label.toStdString();
    EXPECT_EQ(badge.size, QvBadgeSize::small);
    EXPECT_EQ(badge.variant, QvBadgeVariant::soft);
    // The chip adds no margin of its own around the badge.
    EXPECT_EQ(chip.sizeHint(), chip.badge()->sizeHint());
  }
}

TEST(ConnectionStatus, aTapRunsOnTapAndWithoutOneTheChipIsInert) {
  test::ComponentEnvironment env;
  int taps = 0;
  ConnectionStatus chip({.state = QvConnectionState::offline, .onTap = [&] { ++taps; }});
  // The chip is not in a layout, so it is given its size by hand; the click at its centre then
  // lands on the badge area.
  chip.resize(chip.sizeHint());
  QTest::mouseClick(&chip, Qt::LeftButton, {}, chip.rect().center());
  EXPECT_EQ(taps, 1);
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&chip);
  EXPECT_EQ(a->role(), QAccessible::Button);
  EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Sin conexión"));
  // Pressing through accessibility has to run the same callback as the mouse, which brings the
  // count to 2.
  a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(taps, 2);

  // Replaces the whole set of parameters, so leaving out the callback removes the earlier one: the
  // next click must keep the count at 2 and the chip must stop taking focus.
  chip.setParams({.state = QvConnectionState::syncing});
  QTest::mouseClick(&chip, Qt::LeftButton, {}, chip.rect().center());
  EXPECT_EQ(taps, 2);
  EXPECT_EQ(chip.focusPolicy(), Qt::NoFocus);
  // Read through the interface obtained before the change, so the name has to follow the current
  // state.
  EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Sincronizando"));
}

}  // namespace
}  // namespace qv
