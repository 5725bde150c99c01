// The top bar and the status bar: what each shows at 899 and 900 wide, what their controls
// report, the texts of the data's freshness, and the refresh control while syncing.
#include "views/shell/desktop_status_bar.h"
#include "views/shell/desktop_top_bar.h"

#include "l10n/app_locale.h"
#include "l10n/app_localizations.h"
#include "views/components/connection_status.h"
#include "views/components/qv_button.h"
#include "views/components/qv_icon_button.h"
#include "views/components/qv_local_date_time.h"
#include "views/components/qv_pressable_widget.h"
#include "views/experience/experience_mode_selector.h"

#include "support/component_environment.h"
#include "support/qt_printers.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace qv {
namespace {

// The tests rely on this order: the third action is disabled and the fourth has no icon, which
// makes its button a text button.
std::vector<QvAction> workspaceUtilities() {
  return {{QStringLiteral("academy"), QStringLiteral("Academia"), QvIcon::school, true},
          {QStringLiteral("settings"), QStringLiteral("Settings"), QvIcon::settings, true},
          {QStringLiteral("documentation"), QStringLiteral("Documentación"), QvIcon::book, false},
          {QStringLiteral("plain"), QStringLiteral("Sin icono"), std::nullopt, true}};
}

// Puts the bars one above the other in a window of a given width, inside a Spanish scope.
class DesktopBarsTest : public ::testing::Test {
 protected:
  // The locale is set on the window, the parent of both bars, before they are built, and the tests
  // expect Spanish texts.
  void SetUp() override {
    AppLocalizations::setScope(&window, AppLocale(QStringLiteral("es")));
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Created before the top bar because its pointer goes into that bar's parameters. The bar then
    // places it inside the search launcher.
    history = new QvIconButton(
        {.icon = QvIcon::moreHorizontal, .tooltip = QStringLiteral("Historial"), .onPressed = [this] { ++histories; }});
    top = new DesktopTopBar({.utilityActions = workspaceUtilities(),
                             .experienceModeView = new ExperienceModeSelector({.mode = ExperienceMode::demo,
                                                                               .onChanged = [](ExperienceMode) {}}),
                             .onSearch = [this] { ++searches; },
                             .searchHistoryView = history,
                             .onUtility = [this](const QString& id) { utilities << id; },
                             .onProfile = [this] { ++profiles; },
                             .keyHint = QStringLiteral("Ctrl Shift F"),
                             .searchPlaceholder = QStringLiteral("Buscar apps, keywords, desarrolladores…"),
                             .onBrand = [this] { ++brands; },
                             .brandTooltip = QStringLiteral("Inicio")},
                            &window);
    // Starts connected and without a synchronisation time, so refresh can be pressed and the text
    // says that there is no synchronised data.
    status = new DesktopStatusBar({.connection = DesktopConnectionBo::connected,
                                   .lastSynchronisation = std::nullopt,
                                   .stale = false,
                                   .onRefresh = [this] { ++refreshes; },
                                   .onConnection = [this] { ++connections; }},
                                  &window);
    column->addWidget(top);
    column->addWidget(status);
    // Takes the height left over, 300 - 68 - 56 = 176, so the bars are not stretched to fill the
    // window.
    column->addStretch(1);
  }

  // Activating the layout applies the width at once, so a test can read sizes and the narrow state
  // straight after this call.
  void showAt(int width) {
    window.resize(width, 300);
    window.show();
    QApplication::setActiveWindow(&window);
    window.layout()->activate();
  }

  // Sends the click straight to the given widget, at the centre in its own coordinates, even if a
  // child lies at that point.
  static void click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center()); }

  // Declared before the window so that it is destroyed after the widgets.
  test::ComponentEnvironment env;
  QWidget window;
  DesktopTopBar* top = nullptr;
  DesktopStatusBar* status = nullptr;
  QvIconButton* history = nullptr;
  // The callbacks only count, so a test can tell one report from none and from a repeated one.
  int searches = 0;
  int profiles = 0;
  int brands = 0;
  int refreshes = 0;
  int connections = 0;
  int histories = 0;
  QStringList utilities;
};

struct WidthCase {
  int width;
  // Expected state of the top bar: true below 900, where 899 is the last narrow width.
  bool narrow;
};

class DesktopBarsWidthTest : public DesktopBarsTest, public ::testing::WithParamInterface<WidthCase> {};

TEST_P(DesktopBarsWidthTest, belowNineHundredTheUtilitiesAndTheNextUpdateNoteGoAndRefreshIsAnIcon) {
  const WidthCase& c = GetParam();
  showAt(c.width);
  // A layout with a larger minimum would keep the window wider than asked, and the remaining
  // checks would then describe another width, so the test stops here.
  ASSERT_EQ(top->width(), c.width);
  EXPECT_EQ(top->height(), 68);
  EXPECT_EQ(status->height(), 56);
  EXPECT_EQ(top->isNarrow(), c.narrow);
  for (QvButton* button : top->utilityButtons()) EXPECT_EQ(button->isVisible(), !c.narrow);
  EXPECT_EQ(status->nextUpdateLabel()->isVisible(), !c.narrow);
  // Checked at all widths, as the tooltip is set even while the label is hidden.
  EXPECT_EQ(status->nextUpdateLabel()->toolTip(), QStringLiteral("Próxima actualización sin programar"));

  // Fetched after the width is applied, because the control's variant depends on it. The click
  // below must report once in either form.
  QvButton* refresh = status->refreshControl();
  EXPECT_TRUE(refresh->isVisible());
  if (c.narrow) {
    EXPECT_EQ(refresh->params().variant, QvButtonVariant::iconOnly);
    EXPECT_EQ(refresh->params().tooltip, QStringLiteral("Actualizar datos"));
  } else {
    EXPECT_EQ(refresh->params().variant, QvButtonVariant::text);
    EXPECT_EQ(refresh->params().label, QStringLiteral("Actualizar"));
    EXPECT_EQ(refresh->params().icon, QvIcon::refresh);
  }
  click(refresh);
  EXPECT_EQ(refreshes, 1);

  // Everything on the bar lies inside it, whatever the width.
  for (QWidget* child : top->findChildren<QWidget*>()) {
    // findChildren also returns deeper descendants, whose geometry is relative to their own
    // parent. Only direct children can be compared with the bar's rectangle.
    if (!child->isVisible() || child->parentWidget() != top) continue;
    EXPECT_TRUE(top->rect().contains(child->geometry())) << child->metaObject()->className();
  }
}

INSTANTIATE_TEST_SUITE_P(Widths, DesktopBarsWidthTest,
                         ::testing::Values(WidthCase{899, true}, WidthCase{900, false}, WidthCase{1440, false}),
                         [](const auto& info) { return std::to_string(info.param.width); });

TEST_F(DesktopBarsTest, utilitiesAreIconButtonsNamedByTheirLabelOrTextButtonsAndReportTheirIds) {
  showAt(1440);
  const auto& buttons = top->utilityButtons();
  // Stops the test on a wrong count, since the lines below index up to 3.
  ASSERT_EQ(buttons.size(), 4u);
  EXPECT_EQ(buttons[0]->params().variant, QvButtonVariant::iconOnly);
  EXPECT_EQ(buttons[0]->params().tooltip, QStringLiteral("Academia"));
  EXPECT_EQ(buttons[0]->params().icon, QvIcon::school);
  EXPECT_FALSE(buttons[2]->isActive()) << "the action says it is disabled";
  EXPECT_EQ(buttons[3]->params().variant, QvButtonVariant::text);
  EXPECT_EQ(buttons[3]->params().label, QStringLiteral("Sin icono"));

  // All four are clicked, but the disabled documentation button reports nothing, so three ids
  // arrive, in the order of the buttons.
  for (QvButton* button : buttons) click(button);
  EXPECT_EQ(utilities, (QStringList{QStringLiteral("academy"), QStringLiteral("settings"), QStringLiteral("plain")}));
}

TEST_F(DesktopBarsTest, theSearchLauncherIsAButtonNamedByItsPlaceholderWithTheHistoryAtItsRightEnd) {
  showAt(1440);
  QvPressableWidget* launcher = top->searchLauncher();
  EXPECT_EQ(launcher->height(), 36);
  // 440 is the launcher's greatest width, reached here because a bar 1440 wide has room to spare.
  EXPECT_EQ(launcher->width(), 440) << "as much of the free width as it may take";
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(launcher);
  EXPECT_EQ(a->role(), QAccessible::Button);
  EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Buscar apps, keywords, desarrolladores…"));
  click(launcher);
  EXPECT_EQ(searches, 1);

  // As a child of the launcher, the history button would pass on a press it did not accept, and
  // the search count would rise to 2.
  EXPECT_EQ(history->parentWidget(), launcher);
  // With right() being left + width - 1, a launcher 440 wide puts the button's last pixel at 440 -
  // 4 - 1 = 435, which leaves 4 pixels free.
  EXPECT_EQ(history->geometry().right(), launcher->width() - 4 - 1);
  click(history);
  EXPECT_EQ(histories, 1);
  EXPECT_EQ(searches, 1) << "the history view takes its own clicks";

  click(top->brandButton());
  EXPECT_EQ(brands, 1);
  EXPECT_EQ(top->brandButton()->toolTip(), QStringLiteral("Inicio"));
  click(top->profileButton());
  EXPECT_EQ(profiles, 1);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(top->profileButton())->role(), QAccessible::Button);
}

// At 760 the launcher shrinks below 440 but not below its minimum hint, while the brand button
// keeps its full size hint.
TEST_F(DesktopBarsTest, atTheNarrowestCanvasTheLauncherGivesWayBeforeAnythingElse) {
  showAt(760);
  QvPressableWidget* launcher = top->searchLauncher();
  EXPECT_LT(launcher->width(), 440);
  EXPECT_GE(launcher->width(), launcher->minimumSizeHint().width());
  // The last pixel is at 760 - 20 - 1 = 739, so the 20 pixels to the right of the profile button
  // remain at this width too.
  EXPECT_EQ(top->profileButton()->geometry().right(), 760 - 20 - 1);
  EXPECT_EQ(top->brandButton()->size(), top->brandButton()->sizeHint());
}

TEST_F(DesktopBarsTest, theSynchronisationTextSaysHowFreshTheDataIsAndRepeatsItAsItsTooltip) {
  showAt(1200);
  EXPECT_EQ(status->synchronisationText(), QStringLiteral("Sin datos sincronizados"));
  EXPECT_EQ(status->synchronisationLabel()->toolTip(), QStringLiteral("Sin datos sincronizados"));

  const Instant at = env.clock.now();
  // Formatted by the same function with the bar as context, so the expected text does not depend
  // on the machine's time zone.
  const QString time = formatQvLocalDateTime(status, at);
  // A copy of the current parameters, so that changing one field keeps the callbacks and the rest
  // when the whole set is handed back.
  auto params = status->params();
  params.lastSynchronisation = at;
  status->setParams(params);
  EXPECT_EQ(status->synchronisationText(), QStringLiteral("Datos actualizados ") + time);
  // The copy still holds the synchronisation time, so the stale text can name the last copy. Text
  // and tooltip must change together.
  params.stale = true;
  status->setParams(params);
  const QString stale = QStringLiteral("Datos pendientes de actualizar · última copia ") + time;
  EXPECT_EQ(status->synchronisationText(), stale);
  EXPECT_EQ(status->synchronisationLabel()->toolTip(), stale);
}

TEST_F(DesktopBarsTest, whileSyncingTheRefreshControlIsBusyAndDisabledAndTheChipShowsTheConnection) {
  showAt(1200);
  // Syncing comes last on purpose: the loop leaves the bar in that state, and the checks after it
  // depend on that.
  const std::pair<DesktopConnectionBo, QvConnectionState> chips[] = {
      {DesktopConnectionBo::connected, QvConnectionState::connected},
      {DesktopConnectionBo::offline, QvConnectionState::offline},
      {DesktopConnectionBo::syncing, QvConnectionState::syncing}};
  for (const auto& [connection, state] : chips) {
    auto params = status->params();
    params.connection = connection;
    status->setParams(params);
    EXPECT_EQ(status->connectionChip()->params().state, state);
  }
  QvButton* refresh = status->refreshControl();
  EXPECT_TRUE(refresh->params().loading);
  EXPECT_FALSE(refresh->params().enabled);
  // The control is disabled, so the click must not reach the refresh callback and the count stays
  // 0.
  click(refresh);
  EXPECT_EQ(refreshes, 0);

  // The chip still reports its click while syncing; only refresh is blocked.
  click(status->connectionChip());
  EXPECT_EQ(connections, 1);
}

}  // namespace
}  // namespace qv
