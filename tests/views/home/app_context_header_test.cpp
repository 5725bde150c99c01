// The app context header: what it derives from the app, its market contexts and the tab (second
// line, label, markets, storefronts to add, period, tabs, refresh tooltip), what the view shows
// for tracked, temporary, paused, removed and loading apps, its callbacks, in-place updates, and
// snapshots saved under h45a in the shots folder for a look.
#include "views/home/app_context_header.h"
#include "views/home/app_context_header_model.h"

#include "core/app_error.h"
#include "services/images/artwork_loader.h"
#include "views/components/qv_activity_indicator.h"
#include "views/components/qv_badge.h"
#include "views/components/qv_button.h"
#include "views/components/qv_dropdown_menu.h"
#include "views/components/qv_dropdown_menu_row.h"
#include "views/components/qv_icon_button.h"
#include "views/components/qv_segmented_tab.h"
#include "views/components/qv_segmented_tabs.h"
#include "views/components/qv_select.h"
#include "views/components/qv_theme.h"
#include "views/navigation/view_scope.h"

#include "support/component_environment.h"
#include "support/qt_printers.h"
#include "support/screen_shots.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <variant>

namespace qv {
namespace {

const QString kAppHeaderShots = QStringLiteral("h45a");
// Shared by the model test and the widget test, so a change of wording in the header has to be
// followed in this one place for both to pass.
const QString kBannedTooltip =
    QStringLiteral("Apple ya no devuelve esta app. Quorvanta comprobará periódicamente si vuelve a estar disponible.");
const QString kPausedTooltip = QStringLiteral("Reanuda la app para actualizar sus datos.");

// The starting point for tracked cases: name and official name are equal and no alias is set, so
// its label is just "Focus Flow". Tests take a copy and change a field or two, which keeps the
// cause of a different result visible.
PortfolioItemBo headerTrackedApp() {
  return {.uuid = QStringLiteral("app-1"),
          .type = PortfolioItemType::tracked,
          .name = QStringLiteral("Focus Flow"),
          .platform = QStringLiteral("ios"),
          .appUuid = QStringLiteral("store-app-1"),
          .storeAppId = QStringLiteral("1488123456"),
          .snapshot = AppMetadataSnapshotBo{.primaryGenre = QStringLiteral("Productivity")},
          .officialName = QStringLiteral("Focus Flow")};
}

// Has neither a store id nor a snapshot, so the second line comes down to the platform.
PortfolioItemBo headerTemporaryApp() {
  return {.uuid = QStringLiteral("idea-1"),
          .type = PortfolioItemType::temporary,
          .name = QStringLiteral("Idea de recetas"),
          .platform = QStringLiteral("ios"),
          .officialName = QStringLiteral("Idea de recetas")};
}

// The defaults give an enabled iOS market, the kind the market select offers. Pass another
// platform or false to build a context that has to be filtered out.
MarketContextBo headerContext(QString uuid, QString storefront, QString platform = QStringLiteral("ios"),
                        bool enabled = true) {
  return {.uuid = std::move(uuid),
          .ownerUuid = QStringLiteral("app-1"),
          .storefront = std::move(storefront),
          .platform = std::move(platform),
          .enabled = enabled};
}

// The order matters. Storefronts to add are expected in catalogue order, so with us and es taken
// by the loaded state the picker lists mx and then de.
QList<CatalogStorefrontBo> headerCatalogue() {
  return {{QStringLiteral("us"), QStringLiteral("Estados Unidos")},
          {QStringLiteral("es"), QStringLiteral("España")},
          {QStringLiteral("mx"), QStringLiteral("México")},
          {QStringLiteral("de"), QStringLiteral("Alemania")}};
}

// Two enabled iOS markets with the first one active. The picker flag and the state of the add
// operation keep their defaults, which the tests read as a closed picker and no failure.
AppContextState headerLoadedState() {
  AppContextState state;
  state.status = AppContextStatus::loaded;
  state.contexts = {headerContext(QStringLiteral("ctx-us"), QStringLiteral("us")),
                    headerContext(QStringLiteral("ctx-es"), QStringLiteral("es"))};
  // front() needs a filled list, so this has to come after the contexts are set.
  state.active = state.contexts.front();
  state.ownerItemUuid = QStringLiteral("app-1");
  state.storefronts = headerCatalogue();
  return state;
}

// Turns options into plain value and label pairs, so that one EXPECT_EQ compares the values, the
// labels and their order together.
template <typename T>
std::vector<std::pair<T, QString>> headerOptionPairs(const std::vector<QvSelectOption<T>>& options) {
  std::vector<std::pair<T, QString>> out;
  for (const auto& option : options) out.emplace_back(option.value, option.label);
  return out;
}

// --- What the header derives -------------------------------------------------------------------

TEST(AppContextHeaderModel, secondLineNamesWhatIsKnownOfTheApp) {
  // Loses the store id and also the genre, so two of the three parts are gone and no separator may
  // be left behind: the result is "ios", not " · ios · ".
  PortfolioItemBo noStoreId = headerTrackedApp();
  noStoreId.storeAppId.reset();
  noStoreId.snapshot->primaryGenre.clear();
  PortfolioItemBo noSnapshot = headerTrackedApp();
  noSnapshot.snapshot.reset();
  // Carries a genre and still expects "ios" alone. This tells a rule based on the app's type apart
  // from a genre that is merely missing.
  PortfolioItemBo temporaryWithGenre = headerTemporaryApp();
  temporaryWithGenre.snapshot = AppMetadataSnapshotBo{.primaryGenre = QStringLiteral("Food")};

  const std::vector<std::pair<PortfolioItemBo, QString>> cases{
      {headerTrackedApp(), QStringLiteral("1488123456 · ios · Productivity")},
      {noStoreId, QStringLiteral("ios")},
      {noSnapshot, QStringLiteral("1488123456 · ios")},
      {temporaryWithGenre, QStringLiteral("ios")},
  };
  for (const auto& [app, expected] : cases) EXPECT_EQ(appHeaderSubtitle(app), expected) << app.name.toStdString();
}

TEST(AppContextHeaderModel, labelAddsTheOfficialNameOnlyBehindAnAlias) {
  // An alias is set together with the name, as the label then starts with "Mi foco" and adds the
  // official name after ". Nombre oficial: ".
  PortfolioItemBo aliased = headerTrackedApp();
  aliased.alias = QStringLiteral("Mi foco");
  aliased.name = QStringLiteral("Mi foco");
  // With an alias but no official name, the name itself fills the second half, so "Mi foco" is
  // expected twice in the label.
  PortfolioItemBo aliasedWithoutOfficial = aliased;
  aliasedWithoutOfficial.officialName.reset();
  // An alias of two spaces counts as no alias, so no official name is added behind it.
  PortfolioItemBo blankAlias = headerTrackedApp();
  blankAlias.alias = QStringLiteral("  ");
  PortfolioItemBo noOfficial = headerTrackedApp();
  noOfficial.officialName.reset();
  // Without an alias the official name wins over the name: the name is "1488123456" here and the
  // label is expected to be "Focus Flow: Pomodoro".
  PortfolioItemBo officialDiffers = headerTrackedApp();
  officialDiffers.name = QStringLiteral("1488123456");
  officialDiffers.officialName = QStringLiteral("Focus Flow: Pomodoro");

  const std::vector<std::pair<PortfolioItemBo, QString>> cases{
      {headerTrackedApp(), QStringLiteral("Focus Flow")},
      {aliased, QStringLiteral("Mi foco. Nombre oficial: Focus Flow")},
      {aliasedWithoutOfficial, QStringLiteral("Mi foco. Nombre oficial: Mi foco")},
      {blankAlias, QStringLiteral("Focus Flow")},
      {noOfficial, QStringLiteral("Focus Flow")},
      {officialDiffers, QStringLiteral("Focus Flow: Pomodoro")},
  };
  for (const auto& [app, expected] : cases) EXPECT_EQ(appHeaderLabel(app), expected) << expected.toStdString();
}

TEST(AppContextHeaderModel, marketsAreTheEnabledIosContextsInTheirOrder) {
  AppContextState state = headerLoadedState();
  // Of the four, b falls out by its platform and c because it is disabled. What is left keeps its
  // order, a and then d, and "Es" is raised to "ES". The option's value is the context's uuid, not
  // its storefront code.
  state.contexts = {headerContext(QStringLiteral("a"), QStringLiteral("us")),
                    headerContext(QStringLiteral("b"), QStringLiteral("us"), QStringLiteral("android")),
                    headerContext(QStringLiteral("c"), QStringLiteral("gb"), QStringLiteral("ios"), false),
                    headerContext(QStringLiteral("d"), QStringLiteral("Es"))};
  const std::vector<std::pair<QString, QString>> expected{{QStringLiteral("a"), QStringLiteral("US")},
                                                          {QStringLiteral("d"), QStringLiteral("ES")}};
  EXPECT_EQ(headerOptionPairs(appHeaderMarketOptions(state)), expected);
}

TEST(AppContextHeaderModel, storefrontsToAddLeaveOutIosMarketsWhateverTheirCase) {
  AppContextState state = headerLoadedState();
  // An Android market and a disabled iOS market: the first does not hold the storefront back,
  // the second does (the app has it already, only switched off).
  state.contexts = {headerContext(QStringLiteral("a"), QStringLiteral("US")),
                    headerContext(QStringLiteral("b"), QStringLiteral("de"), QStringLiteral("android")),
                    headerContext(QStringLiteral("c"), QStringLiteral("mx"), QStringLiteral("ios"), false)};
  // us is held back although the context spells it "US", so codes are compared without regard to
  // case. The rest follow the catalogue's order, with the code as it stands there for the value
  // and the name plus the upper-case code for the label.
  const std::vector<std::pair<QString, QString>> expected{
      {QStringLiteral("es"), QStringLiteral("España (ES)")},
      {QStringLiteral("de"), QStringLiteral("Alemania (DE)")}};
  EXPECT_EQ(headerOptionPairs(appHeaderAddableStorefronts(state)), expected);

  // Appends an iOS market for each storefront of the catalogue to the three contexts already
  // there. us and mx are now present twice, which must not matter, and de finally has an iOS
  // market beside its Android one, so nothing remains to add.
  for (const CatalogStorefrontBo& storefront : headerCatalogue())
    state.contexts << headerContext(storefront.code, storefront.code.toUpper());
  EXPECT_TRUE(appHeaderAddableStorefronts(state).empty());
}

TEST(AppContextHeaderModel, periodIsFixedAtThirtyDaysOnOverviewAndCompetitors) {
  const std::vector<std::pair<AppDatePreset, QString>> all{{AppDatePreset::sevenDays, QStringLiteral("7 días")},
                                                           {AppDatePreset::thirtyDays, QStringLiteral("30 días")},
                                                           {AppDatePreset::ninetyDays, QStringLiteral("90 días")}};
  const std::vector<std::pair<AppDatePreset, QString>> fixed{{AppDatePreset::thirtyDays, QStringLiteral("30 días")}};
  // The flag says whether the tab pins the period; the three expectations below all follow from
  // it.
  struct Case {
    DesktopTabBo tab;
    bool fixed;
  };
  for (const Case& c : {Case{DesktopTabBo::overview, true}, Case{DesktopTabBo::competitors, true},
                        Case{DesktopTabBo::summary, false}, Case{DesktopTabBo::keywords, false},
                        Case{DesktopTabBo::rankings, false}, Case{DesktopTabBo::ratings, false}}) {
    // Ninety days is passed in because it differs from the pinned value. With thirty days a fixed
    // period could not be told from one that simply returns the preset it was given.
    const AppHeaderPeriod period = appHeaderPeriod(c.tab, AppDatePreset::ninetyDays);
    SCOPED_TRACE(desktopTabName(c.tab).toStdString());
    EXPECT_EQ(headerOptionPairs(period.options), c.fixed ? fixed : all);
    EXPECT_EQ(period.value, c.fixed ? AppDatePreset::thirtyDays : AppDatePreset::ninetyDays);
    EXPECT_EQ(period.enabled, !c.fixed);
  }
}

TEST(AppContextHeaderModel, refreshTooltipSaysWhyItIsOffAndAddFailureFallsBack) {
  // The second app is both paused and banned, and the ban's text is expected, so the ban takes
  // precedence. When the second argument is true the tooltip is empty whatever the app's status
  // is.
  PortfolioItemBo paused = headerTrackedApp();
  paused.paused = true;
  PortfolioItemBo bannedAndPaused = paused;
  bannedAndPaused.isBanned = true;
  EXPECT_EQ(appHeaderRefreshTooltip(paused, false), kPausedTooltip);
  EXPECT_EQ(appHeaderRefreshTooltip(bannedAndPaused, false), kBannedTooltip);
  EXPECT_EQ(appHeaderRefreshTooltip(bannedAndPaused, true), QString());

  AppContextState state = headerLoadedState();
  EXPECT_EQ(appHeaderAddMarketFailure(state), std::nullopt);
  // An error status without an error object gives the general sentence; once an error is attached,
  // its own message replaces it. The status decides first, so a state that is not in error yields
  // no text at all.
  state.contextOperationStatus = AppContextOperationStatus::error;
  EXPECT_EQ(appHeaderAddMarketFailure(state), QStringLiteral("No se pudo añadir el mercado. Inténtalo de nuevo."));
  state.contextOperationError = AppError(AppErrorCode::conflict, QStringLiteral("Ese mercado ya existe."));
  EXPECT_EQ(appHeaderAddMarketFailure(state), QStringLiteral("Ese mercado ya existe."));
  // A message kept from an earlier attempt is not shown once the next one is under way.
  state.contextOperationStatus = AppContextOperationStatus::loading;
  EXPECT_EQ(appHeaderAddMarketFailure(state), std::nullopt);
}

// --- The view ----------------------------------------------------------------------------------

class AppContextHeaderTest : public ::testing::Test {
 protected:
  AppContextHeaderTest() {
    QvTheme::materialTheme().applyTo(*qApp);
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(0xF7, 0xF8, 0xFB));
    window.setPalette(palette);
    provideBorrowed<ArtworkLoader>(&window, &loader);
    column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    // The stretch takes the spare height below the header, which show() inserts at index 0.
    // Without it the header could be pulled taller to fill the window, and the test that compares
    // its height with kPlaceholderHeight depends on that not happening.
    column->addStretch(1);
    window.resize(1080, 320);
  }

  // Builds a complete set of parameters whose callbacks write into the fixture's lists, so a test
  // can read back what the header reported. The default tab is keywords, where the period follows
  // the preset; on overview or competitors it would be pinned to thirty days.
  AppContextHeader::Params params(PortfolioItemBo app, AppContextState state = headerLoadedState(),
                                  DesktopTabBo tab = DesktopTabBo::keywords) {
    return {.app = std::move(app),
            .contextState = std::move(state),
            .tab = tab,
            .onSelectContext = [this](const QString& uuid) { calls << "context " + uuid; },
            .onSelectPreset = [this](AppDatePreset preset) { presets << preset; },
            .onTab = [this](DesktopTabBo chosen) { tabs << chosen; },
            .onRefresh = [this] { calls << "refresh"; },
            .onFavorite = [this] { calls << "favourite"; },
            .onPause = [this] { calls << "pause"; },
            .onMoreActions = [this](const QPoint& at) { morePositions << at; },
            .onBeginAddMarket = [this] { calls << "begin add"; },
            .onAddMarket = [this](const QString& code) { calls << "add " + code; },
            .refreshEnabled = !this->refreshBlocked,
            .demo = false};
  }

  // Call this once per test and use header->setParams() for later changes. A second call would put
  // another header above the first and leave both in the layout. The window is the parent and so
  // owns the header, and the events processed here let the layout settle before sizes and
  // positions are read.
  AppContextHeader* show(AppContextHeader::Params p) {
    header = new AppContextHeader(std::move(p), &window);
    column->insertWidget(0, header);
    window.show();
    QApplication::setActiveWindow(&window);
    QCoreApplication::processEvents();
    return header;
  }

  // Looks a widget up by its object name, below the header and not the whole window. It returns
  // null when the name or type does not match, and most callers use the result straight away, so
  // renaming an object in the header breaks these tests.
  template <typename T = QWidget>
  T* child(const char* name) const {
    return header->findChild<T*>(QString::fromLatin1(name));
  }
  // QvSelect is a class template, and moc cannot give a template a meta-object of its own, so
  // findChild cannot search for it by type. The widget is found by name as a plain QWidget and the
  // cast then checks the value type; a wrong name or a wrong type both give null.
  QvSelect<QString>* stringSelect(const char* name) const {
    return dynamic_cast<QvSelect<QString>*>(child<QWidget>(name));
  }
  QvSelect<AppDatePreset>* period() const {
    return dynamic_cast<QvSelect<AppDatePreset>*>(child<QWidget>("appContextHeaderPeriod"));
  }
  // findChildren also returns hidden widgets, so a badge that no longer applies has to be gone
  // from the container, not just invisible. The labels come in child order, which the expected
  // lists rely on.
  QStringList badges() const {
    QStringList labels;
    for (const QvBadge* badge : child<QWidget>("appContextHeaderBadges")->findChildren<QvBadge*>())
      labels << badge->params().label;
    return labels;
  }
  QStringList tabLabels() const {
    QStringList labels;
    for (const QvSegmentedTab* tab : child<QvSegmentedTabs>("appContextHeaderTabs")->tabs())
      labels << tab->params().label;
    return labels;
  }
  // Reads the options from the select's parameters, so the menu need not be open. Labels go
  // through labelOf, the select's own mapping from value to text.
  template <typename T>
  static QStringList optionLabels(const QvSelect<T>* select) {
    QStringList labels;
    for (const T& value : select->params().values) labels << select->params().labelOf(value);
    return labels;
  }
  // The colour of the artwork tile a little inside its left edge, half way down.
  QColor artworkEdge() const {
    // The spot is mapped into the header's coordinates because the picture is a grab of the
    // header. It is then used directly as an image pixel, which matches at a device pixel ratio of
    // 1. Half way down the left edge stays clear of the corners and of what is drawn in the middle
    // of the tile.
    QWidget* artwork = child<QWidget>("appContextHeaderArtwork");
    const QPoint spot = artwork->mapTo(header, QPoint(4, artwork->height() / 2));
    return header->grab().toImage().pixelColor(spot);
  }
  void shoot(const QString& name) {
    // Without the focus ring that showing the window gave the first button.
    if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
    // The result of save() is not looked at, so the pictures are for viewing and never decide
    // whether a test passes.
    window.grab().save(test::shotPath(kAppHeaderShots, name + QStringLiteral(".png")));
  }

  test::ComponentEnvironment env;
  // Handed to the window by address, so it has to outlive it. Members are destroyed in reverse
  // order of declaration: the window, with the header it owns, goes first and the loader after it.
  // Keep the loader declared above the window.
  ArtworkLoader loader;
  QWidget window;
  QVBoxLayout* column = nullptr;
  // Null until show() has run. The status test uses this to build the header for its first case
  // and update it for the later ones.
  AppContextHeader* header = nullptr;
  bool refreshBlocked = false;
  // Callbacks without a typed value are noted here as words, in the order they fire. Presets, tabs
  // and menu positions have lists of their own, so a period choice never appears among these.
  // Tests clear the list before a new stage when earlier entries would get in the way.
  QStringList calls;
  QList<AppDatePreset> presets;
  QList<DesktopTabBo> tabs;
  QList<QPoint> morePositions;
};

// The tile's fill over the white header: the tone at 12 %.
QColor headerTileOnWhite(QvBadgeTone tone) {
  // Blends each channel of the translucent tone over white, as painting does. A channel of 100 at
  // 12 % gives 100 × 0.12 + 255 × 0.88 = 236.4, rounded to 236.
  const QColor tint = QvBadge::backgroundColor(tone);
  const auto mix = [&tint](int channel) { return qRound(channel * tint.alphaF() + 255 * (1 - tint.alphaF())); };
  return QColor(mix(tint.red()), mix(tint.green()), mix(tint.blue()));
}

// Allows a difference of 2 per channel for rounding between this blend and the painted pixel: 236
// matches 238 but not 239. Alpha is not compared.
bool headerNear(const QColor& a, const QColor& b) {
  return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 && std::abs(a.blue() - b.blue()) <= 2;
}

TEST_F(AppContextHeaderTest, temporaryAppShowsItsThreeTabsBadgePlatformAndFlaskTile) {
  show(params(headerTemporaryApp(), headerLoadedState(), DesktopTabBo::keywords));
  EXPECT_EQ(tabLabels(), (QStringList{"Resumen", "Keywords", "Competidores"}));
  EXPECT_EQ(badges(), QStringList{"Temporal"});
  EXPECT_EQ(child<QLabel>("appContextHeaderSubtitle")->text(), QStringLiteral("ios"));
  // The tone of the tile tells the kinds of app apart: warning for a temporary app, info for a
  // tracked one that has no picture.
  EXPECT_TRUE(headerNear(artworkEdge(), headerTileOnWhite(QvBadgeTone::warning))) << artworkEdge().name().toStdString();
  const auto& tabRow = child<QvSegmentedTabs>("appContextHeaderTabs")->params();
  EXPECT_EQ(tabRow.selectedId, QStringLiteral("keywords"));
  shoot(QStringLiteral("temporary"));
}

TEST_F(AppContextHeaderTest, theUnderlinedTabIsAlwaysTheTabShownAlsoWhileMarketsLoad) {
  AppContextHeader* shown = show(params(headerTemporaryApp(), headerLoadedState(), DesktopTabBo::summary));
  EXPECT_EQ(child<QvSegmentedTabs>("appContextHeaderTabs")->params().selectedId, QStringLiteral("summary"));
  // The pane moves to the keywords while the markets reload, then they are back.
  AppContextState loading = headerLoadedState();
  loading.status = AppContextStatus::loading;
  shown->setParams(params(headerTemporaryApp(), loading, DesktopTabBo::keywords));
  EXPECT_EQ(child<QvSegmentedTabs>("appContextHeaderTabs")->params().selectedId, QStringLiteral("keywords"));
  shown->setParams(params(headerTemporaryApp(), headerLoadedState(), DesktopTabBo::keywords));
  // Asks the tabs themselves and not the row's selectedId, so a tab that stayed marked from an
  // earlier update would show up as a second entry.
  QStringList underlined;
  for (const QvSegmentedTab* tab : child<QvSegmentedTabs>("appContextHeaderTabs")->tabs())
    if (tab->params().selected) underlined << tab->params().label;
  EXPECT_EQ(underlined, QStringList{"Keywords"});
}

TEST_F(AppContextHeaderTest, trackedAppShowsSevenTabsItsSecondLineAndArtworkFromTheAssets) {
  PortfolioItemBo app = headerTrackedApp();
  // The address listed first, for size 60, gives no image and the one for 100 does. The check on
  // the tile's edge passes only if a picture covers the tint; it does not tell which picture it
  // is.
  app.snapshot->artworkUrls = {{60, QStringLiteral("assets/missing.png")},
                               {100, QStringLiteral("assets/images/demo_focus_flow.png")}};
  show(params(app, headerLoadedState(), DesktopTabBo::overview));
  EXPECT_EQ(tabLabels(), (QStringList{"Overview", "Resumen", "Keywords", "Rankings", "Competidores", "Ratings", "Ficha"}));
  EXPECT_TRUE(badges().isEmpty());
  EXPECT_EQ(child<QLabel>("appContextHeaderSubtitle")->text(), QStringLiteral("1488123456 · ios · Productivity"));
  EXPECT_FALSE(headerNear(artworkEdge(), headerTileOnWhite(QvBadgeTone::info)));
  EXPECT_EQ(header->accessibleName(), QStringLiteral("Focus Flow"));
  shoot(QStringLiteral("tracked"));

  // An address that gives no image leaves the apps tile.
  app.snapshot->artworkUrls = {{100, QStringLiteral("assets/missing.png")}};
  // The same header showed a picture a moment ago, so this also checks that the old one is dropped
  // when the new address fails. The tab falls back to keywords here, which the artwork does not
  // depend on.
  header->setParams(params(app));
  QCoreApplication::processEvents();
  EXPECT_TRUE(headerNear(artworkEdge(), headerTileOnWhite(QvBadgeTone::info))) << artworkEdge().name().toStdString();
}

TEST_F(AppContextHeaderTest, trackedAppWithoutStoreIdOrGenreShowsOnlyItsPlatform) {
  PortfolioItemBo app = headerTrackedApp();
  app.storeAppId.reset();
  app.snapshot->primaryGenre.clear();
  show(params(app));
  EXPECT_EQ(child<QLabel>("appContextHeaderSubtitle")->text(), QStringLiteral("ios"));
  EXPECT_TRUE(headerNear(artworkEdge(), headerTileOnWhite(QvBadgeTone::info))) << artworkEdge().name().toStdString();
}

TEST_F(AppContextHeaderTest, statusesSetBadgesCommandsAndTheRefreshTooltip) {
  struct Case {
    const char* name;
    bool paused;
    bool banned;
    bool favorite;
    bool demo;
    QStringList badges;
    QString pause;
    QString favouriteTooltip;
    QString refreshTooltip;
  };
  // Each row holds the app's flags followed by the texts expected for them. The demo row is paused
  // and banned at once: both badges appear after "DEMO" in that order, while the tooltip gives the
  // ban alone as the reason.
  const std::vector<Case> cases{
      {"tracked", false, false, false, false, {}, "Pausar", "Marcar favorita", {}},
      {"paused", true, false, true, false, {"Pausada"}, "Reanudar", "Quitar favorito", kPausedTooltip},
      {"banned", false, true, false, false, {"Retirada de App Store"}, "Pausar", "Marcar favorita", kBannedTooltip},
      {"demo", true, true, false, true, {"DEMO", "Pausada", "Retirada de App Store"}, "Reanudar", "Marcar favorita",
       kBannedTooltip},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PortfolioItemBo app = headerTrackedApp();
    app.paused = c.paused;
    app.isBanned = c.banned;
    app.favorite = c.favorite;
    AppContextHeader::Params p = params(app);
    // Whether a refresh is allowed is the caller's decision and is passed in beside the app, so it
    // has to be set here to agree with the flags.
    p.refreshEnabled = !c.paused && !c.banned;
    p.demo = c.demo;
    // One header goes through all the cases, so leftovers would be caught: going from paused to
    // banned has to remove "Pausada" and turn "Reanudar" back into "Pausar".
    if (!header) show(std::move(p));
    else header->setParams(std::move(p));
    QCoreApplication::processEvents();

    EXPECT_EQ(badges(), c.badges);
    auto* pause = child<QvButton>("appContextHeaderPause");
    EXPECT_EQ(pause->params().label, c.pause);
    EXPECT_EQ(child<QvButton>("appContextHeaderFavorite")->toolTip(), c.favouriteTooltip);
    auto* refresh = child<QvButton>("appContextHeaderRefresh");
    EXPECT_EQ(refresh->params().label, QStringLiteral("Actualizar"));
    // An empty expected tooltip stands for an enabled button, here and for the click below. A
    // disabled widget does not handle mouse clicks, so nothing may be recorded for it.
    EXPECT_EQ(refresh->isEnabled(), c.refreshTooltip.isEmpty());
    EXPECT_EQ(refresh->toolTip(), c.refreshTooltip);

    calls.clear();
    QTest::mouseClick(refresh, Qt::LeftButton);
    EXPECT_EQ(calls, c.refreshTooltip.isEmpty() ? QStringList{"refresh"} : QStringList{});
    shoot(QString::fromLatin1(c.name) + QStringLiteral("_status"));
  }
}

TEST_F(AppContextHeaderTest, nameIsCutWhenNarrowAndItsTooltipNamesTheOfficialName) {
  PortfolioItemBo app = headerTrackedApp();
  app.alias = QStringLiteral("Mi app de concentración con un nombre larguísimo para la cabecera");
  app.name = *app.alias;
  show(params(app));
  // Narrowed after it is shown, so the name has to be cut again on a resize and not just when the
  // header is built.
  window.resize(520, 320);
  QCoreApplication::processEvents();
  auto* name = child<QLabel>("appContextHeaderName");
  // U+2026 is the ellipsis character, not three dots. The label's text is the shortened form, so
  // the full name has to come from the tooltip and the accessible name.
  EXPECT_TRUE(name->text().endsWith(QChar(0x2026))) << name->text().toStdString();
  const QString label = app.name + QStringLiteral(". Nombre oficial: Focus Flow");
  EXPECT_EQ(name->toolTip(), label);
  EXPECT_EQ(header->accessibleName(), label);
  // The context row wraps instead of pushing the header wider than the window.
  EXPECT_LE(header->width(), 520);
  // Compares the top edges of both selects in the header's coordinates. A larger y for the period
  // means it has moved to a row below the market.
  EXPECT_GT(child<QWidget>("appContextHeaderPeriod")->mapTo(header, QPoint()).y(),
            child<QWidget>("appContextHeaderMarket")->mapTo(header, QPoint()).y());
  shoot(QStringLiteral("narrow"));
}

TEST_F(AppContextHeaderTest, periodOnTheOverviewShowsThirtyDaysAlone) {
  AppContextState state = headerLoadedState();
  // The overview shows thirty days without touching the chosen preset. Moving the same state to
  // the rankings tab below brings the seven days back.
  state.preset = AppDatePreset::sevenDays;
  show(params(headerTrackedApp(), state, DesktopTabBo::overview));
  QvSelect<AppDatePreset>* select = period();
  ASSERT_NE(select, nullptr);
  EXPECT_EQ(select->shownText(), QStringLiteral("30 días"));
  EXPECT_EQ(optionLabels(select), QStringList{"30 días"});
  EXPECT_FALSE(select->isInteractive());

  header->setParams(params(headerTrackedApp(), state, DesktopTabBo::rankings));
  EXPECT_EQ(select->shownText(), QStringLiteral("7 días"));
  EXPECT_EQ(optionLabels(select), (QStringList{"7 días", "30 días", "90 días"}));
  EXPECT_TRUE(select->isInteractive());
}

TEST_F(AppContextHeaderTest, marketOffersOnlyEnabledIosContextsByUpperCaseCode) {
  AppContextState state = headerLoadedState();
  state.contexts << headerContext(QStringLiteral("ctx-android"), QStringLiteral("de"), QStringLiteral("android"))
                 << headerContext(QStringLiteral("ctx-off"), QStringLiteral("mx"), QStringLiteral("ios"), false);
  // Index 1 is ctx-es, so the shown text proves that the active context is used and not simply the
  // first option.
  state.active = state.contexts[1];
  show(params(headerTrackedApp(), state));
  QvSelect<QString>* market = stringSelect("appContextHeaderMarket");
  ASSERT_NE(market, nullptr);
  EXPECT_EQ(optionLabels(market), (QStringList{"US", "ES"}));
  EXPECT_EQ(market->shownText(), QStringLiteral("ES"));
  EXPECT_EQ(market->width(), AppContextHeader::kMarketWidth);
  EXPECT_EQ(period()->width(), AppContextHeader::kPeriodWidth);
}

TEST_F(AppContextHeaderTest, addMarketControlFollowsThePickerAndItsOperation) {
  AppContextState state = headerLoadedState();
  show(params(headerTrackedApp(), state));
  // All four parts are looked up once and used to the end of the test. That works because
  // setParams shows and hides them and does not build them anew.
  auto* button = child<QvIconButton>("appContextHeaderAddMarketButton");
  auto* picker = stringSelect("appContextHeaderAddMarket");
  auto* progress = child<QvActivityIndicator>("appContextHeaderAddMarketProgress");
  auto* error = child<QLabel>("appContextHeaderAddMarketError");
  EXPECT_TRUE(button->isVisible());
  EXPECT_EQ(button->toolTip(), QStringLiteral("Añadir mercado"));
  EXPECT_FALSE(picker->isVisible());
  EXPECT_FALSE(progress->isVisible());
  EXPECT_FALSE(error->isVisible());
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(calls, QStringList{"begin add"});

  // The click above merely reported "begin add". The picker appears once a state with this flag
  // comes in, so the header does not open it by itself.
  state.contextPickerOpen = true;
  header->setParams(params(headerTrackedApp(), state));
  EXPECT_FALSE(button->isVisible());
  EXPECT_TRUE(picker->isVisible());
  EXPECT_EQ(picker->shownText(), QStringLiteral("Añadir mercado"));
  EXPECT_EQ(optionLabels(picker), (QStringList{"México (MX)", "Alemania (DE)"}));
  EXPECT_EQ(picker->width(), AppContextHeader::kMarketWidth);

  // The picker flag is still set, yet the running operation takes precedence and the progress
  // indicator stands in the picker's place.
  state.contextOperationStatus = AppContextOperationStatus::loading;
  header->setParams(params(headerTrackedApp(), state));
  EXPECT_FALSE(picker->isVisible());
  EXPECT_TRUE(progress->isVisible());
  EXPECT_EQ(progress->size(), QSize(36, 36));
  shoot(QStringLiteral("add_market_adding"));

  // After a failure the picker returns next to the message so that another market can be tried. No
  // error object is set, which is why the general sentence is expected.
  state.contextOperationStatus = AppContextOperationStatus::error;
  header->setParams(params(headerTrackedApp(), state));
  EXPECT_TRUE(picker->isVisible());
  EXPECT_TRUE(error->isVisible());
  EXPECT_EQ(error->text(), QStringLiteral("No se pudo añadir el mercado. Inténtalo de nuevo."));
  EXPECT_EQ(error->palette().color(QPalette::WindowText), tokens::danger);
  // The message can be the text of an error, so any markup in it has to appear as plain
  // characters.
  EXPECT_EQ(error->textFormat(), Qt::PlainText);
  shoot(QStringLiteral("add_market_failure"));

  // Every storefront now has an iOS market, which leaves the open picker with no values. Setting
  // the operation back to idle also takes the earlier message away.
  for (const CatalogStorefrontBo& storefront : headerCatalogue())
    state.contexts << headerContext(QStringLiteral("ctx-") + storefront.code, storefront.code.toUpper());
  state.contextOperationStatus = AppContextOperationStatus::idle;
  header->setParams(params(headerTrackedApp(), state));
  EXPECT_TRUE(picker->params().values.empty());
  EXPECT_FALSE(error->isVisible());
}

TEST_F(AppContextHeaderTest, callbacksCarryTheChosenValues) {
  AppContextState state = headerLoadedState();
  state.contextPickerOpen = true;
  show(params(headerTrackedApp(), state, DesktopTabBo::keywords));

  // Choosing through the open menus, as a user does.
  const auto choose = [](QvDropdownSelectorBase* select, int row) {
    QTest::mouseClick(select, Qt::LeftButton, {}, select->fieldRect().center());
    ASSERT_NE(select->menu(), nullptr);
    QTest::mouseClick(select->menu()->rows()[std::size_t(row)], Qt::LeftButton);
    QCoreApplication::processEvents();
  };
  // Row 1 of the markets is ctx-es, row 2 of the periods is ninety days, and row 0 of the
  // storefronts to add is mx, since us and es are already markets.
  choose(stringSelect("appContextHeaderMarket"), 1);
  choose(period(), 2);
  choose(stringSelect("appContextHeaderAddMarket"), 0);
  EXPECT_EQ(calls, (QStringList{"context ctx-es", "add mx"}));
  EXPECT_EQ(presets, QList<AppDatePreset>{AppDatePreset::ninetyDays});

  auto* tabRow = child<QvSegmentedTabs>("appContextHeaderTabs");
  // Indexes follow the seven tabs of a tracked app: 0 is overview, 3 rankings and 5 ratings. The
  // header starts on keywords, index 2, so none of these clicks lands on the tab already selected.
  QTest::mouseClick(tabRow->tabs()[0], Qt::LeftButton);
  QTest::mouseClick(tabRow->tabs()[3], Qt::LeftButton);
  QTest::mouseClick(tabRow->tabs()[5], Qt::LeftButton);
  EXPECT_EQ(tabs, (QList<DesktopTabBo>{DesktopTabBo::overview, DesktopTabBo::rankings, DesktopTabBo::ratings}));

  calls.clear();
  QTest::mouseClick(child<QWidget>("appContextHeaderFavorite"), Qt::LeftButton);
  QTest::mouseClick(child<QWidget>("appContextHeaderPause"), Qt::LeftButton);
  EXPECT_EQ(calls, (QStringList{"favourite", "pause"}));

  auto* more = child<QvIconButton>("appContextHeaderMore");
  EXPECT_EQ(more->toolTip(), QStringLiteral("Más acciones"));
  QTest::mouseClick(more, Qt::LeftButton);
  // The position is global and lies 4 pixels below the button's lower left corner, where a menu
  // can open: for a button 36 high that is the local point (0, 40).
  const QPoint expected = more->mapToGlobal(QPoint(0, more->height() + 4));
  EXPECT_EQ(morePositions, QList<QPoint>{expected});
}

TEST_F(AppContextHeaderTest, updatesInPlaceKeepingAnOpenMenuOpen) {
  show(params(headerTrackedApp()));
  QvSelect<QString>* market = stringSelect("appContextHeaderMarket");
  QWidget* refresh = child<QWidget>("appContextHeaderRefresh");
  QTest::mouseClick(market, Qt::LeftButton, {}, market->fieldRect().center());
  ASSERT_TRUE(market->isOpen());

  // A new state (another period) and new callbacks: the same controls, the menu still open, and
  // the new callback answers.
  AppContextState state = headerLoadedState();
  state.preset = AppDatePreset::sevenDays;
  AppContextHeader::Params p = params(headerTrackedApp(), state);
  // The prefix tells the two callbacks apart. If the menu kept the one it was opened with, the
  // list would hold "context ctx-es" instead.
  p.onSelectContext = [this](const QString& uuid) { calls << "new " + uuid; };
  header->setParams(std::move(p));
  QCoreApplication::processEvents();
  // Compares addresses, not contents: rebuilding the select would give another widget and take the
  // open menu with it.
  EXPECT_EQ(stringSelect("appContextHeaderMarket"), market);
  EXPECT_EQ(child<QWidget>("appContextHeaderRefresh"), refresh);
  EXPECT_TRUE(market->isOpen());
  EXPECT_EQ(period()->shownText(), QStringLiteral("7 días"));
  QTest::mouseClick(market->menu()->rows()[1], Qt::LeftButton);
  EXPECT_EQ(calls, QStringList{"new ctx-es"});
}

TEST_F(AppContextHeaderTest, loadingShowsThePlaceholderOverTheTabsOnly) {
  AppContextState state = headerLoadedState();
  state.status = AppContextStatus::loading;
  show(params(headerTrackedApp(), state));
  QWidget* placeholder = child<QWidget>("appContextHeaderPlaceholder");
  EXPECT_TRUE(placeholder->isVisible());
  // The tabs stay visible in this state, so the constant has to cover the height of their row as
  // well as the placeholder.
  EXPECT_EQ(header->height(), AppContextHeader::kPlaceholderHeight);
  // The tabs can be chosen while the markets load; the title and the market row cannot.
  EXPECT_TRUE(child<QWidget>("appContextHeaderTabs")->isVisible());
  EXPECT_FALSE(child<QWidget>("appContextHeaderMarket")->isVisible());
  EXPECT_FALSE(child<QWidget>("appContextHeaderName")->isVisible());
  shoot(QStringLiteral("loading"));

  // The placeholder is looked up before this update and read after it, so it has to be hidden and
  // not deleted when the markets have loaded.
  header->setParams(params(headerTrackedApp()));
  EXPECT_FALSE(placeholder->isVisible());
  EXPECT_TRUE(child<QWidget>("appContextHeaderTabs")->isVisible());
}

TEST_F(AppContextHeaderTest, openAddMarketPickerSnapshot) {
  AppContextState state = headerLoadedState();
  state.contextPickerOpen = true;
  PortfolioItemBo app = headerTrackedApp();
  app.favorite = true;
  app.snapshot->artworkUrls = {{100, QStringLiteral("assets/images/demo_plant_care.png")}};
  // 100 pixels taller than the fixture's usual window, which leaves more room under the header
  // while the picker is open.
  window.resize(1080, 420);
  show(params(app, state));
  auto* picker = stringSelect("appContextHeaderAddMarket");
  QTest::mouseClick(picker, Qt::LeftButton, {}, picker->fieldRect().center());
  QCoreApplication::processEvents();
  EXPECT_TRUE(picker->isOpen());
  shoot(QStringLiteral("add_market_open"));
}

}  // namespace
}  // namespace qv
