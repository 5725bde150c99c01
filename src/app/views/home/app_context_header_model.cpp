// Texts, options and tabs of the app context header.
#include "views/home/app_context_header_model.h"

#include <QSet>
#include <QStringList>

namespace qv {

namespace {

// Turns the portfolio item, the context state, the tab and the preset into values the header can
// show directly. The functions keep no state between calls and change none of their inputs, so
// they can be called again in any order whenever an input changes. An absent value comes back as
// an empty optional, list or string. The market list and the addable list both read the same
// contexts but filter them differently.
const QString kAppHeaderIosPlatform = QStringLiteral("ios");
constexpr int kAppHeaderArtworkIconSize = 100;

bool appHeaderIsTemporary(const PortfolioItemBo& app) { return app.type == PortfolioItemType::temporary; }

}  // namespace

QString appHeaderSubtitle(const PortfolioItemBo& app) {
  // Returns before the store id and genre are read, so a temporary app shows neither even if they
  // are set.
  if (appHeaderIsTemporary(app)) return app.platform;
  QStringList parts;
  // Empty parts are left out before the join, so no separator is left dangling: id "123", platform
  // "ios" and an empty genre give "123 · ios".
  if (app.storeAppId && !app.storeAppId->isEmpty()) parts << *app.storeAppId;
  parts << app.platform;
  if (app.snapshot && !app.snapshot->primaryGenre.isEmpty()) parts << app.snapshot->primaryGenre;
  return parts.join(QStringLiteral(" · "));
}

QString appHeaderLabel(const PortfolioItemBo& app) {
  const QString official = app.officialName && !app.officialName->isEmpty() ? *app.officialName : app.name;
  // A blank alias is kept as received but names nothing: the name then is the official one.
  if (app.alias && !app.alias->trimmed().isEmpty()) return app.name + QStringLiteral(". Nombre oficial: ") + official;
  return official;
}

std::optional<QString> appHeaderArtworkAddress(const PortfolioItemBo& app) {
  if (!app.snapshot) return std::nullopt;
  const QString address = app.snapshot->artworkUrls.value(kAppHeaderArtworkIconSize);
  // Folds an empty address into "none", so callers have one case to test.
  if (address.isEmpty()) return std::nullopt;
  return address;
}

std::vector<QvSelectOption<QString>> appHeaderMarketOptions(const AppContextState& state) {
  std::vector<QvSelectOption<QString>> options;
  for (const MarketContextBo& context : state.contexts) {
    // A disabled context is hidden here but still counts as taken in appHeaderAddableStorefronts,
    // so its market appears in neither list.
    if (!context.enabled || context.platform != kAppHeaderIosPlatform) continue;
    options.push_back({.value = context.uuid, .label = context.storefront.toUpper()});
  }
  return options;
}

std::vector<QvSelectOption<QString>> appHeaderAddableStorefronts(const AppContextState& state) {
  QSet<QString> taken;
  for (const MarketContextBo& context : state.contexts) {
    if (context.platform == kAppHeaderIosPlatform) taken.insert(context.storefront.toLower());
  }
  std::vector<QvSelectOption<QString>> options;
  for (const CatalogStorefrontBo& storefront : state.storefronts) {
    if (taken.contains(storefront.code.toLower())) continue;
    // The value keeps the catalogue's own casing; only the label is upper-cased.
    options.push_back({.value = storefront.code,
                       .label = storefront.displayName + QStringLiteral(" (") + storefront.code.toUpper() +
                                QLatin1Char(')')});
  }
  return options;
}

// With ninetyDays, the overview tab yields thirtyDays and a disabled control, while keywords
// yields ninetyDays among three options. The preset itself is untouched, so the choice survives a
// visit to a fixed tab.
AppHeaderPeriod appHeaderPeriod(DesktopTabBo tab, AppDatePreset preset) {
  const QvSelectOption<AppDatePreset> thirty{.value = AppDatePreset::thirtyDays, .label = QStringLiteral("30 días")};
  // These panes always show the last thirty days, whatever the chosen period.
  if (tab == DesktopTabBo::overview || tab == DesktopTabBo::competitors)
    return {.options = {thirty}, .value = AppDatePreset::thirtyDays, .enabled = false};
  return {.options = {{.value = AppDatePreset::sevenDays, .label = QStringLiteral("7 días")},
                      thirty,
                      {.value = AppDatePreset::ninetyDays, .label = QStringLiteral("90 días")}},
          .value = preset,
          .enabled = true};
}

std::vector<AppHeaderTab> appHeaderTabs(PortfolioItemType type) {
  const AppHeaderTab summary{DesktopTabBo::summary, QStringLiteral("Resumen")};
  const AppHeaderTab keywords{DesktopTabBo::keywords, QStringLiteral("Keywords")};
  const AppHeaderTab competitors{DesktopTabBo::competitors, QStringLiteral("Competidores")};
  if (type == PortfolioItemType::temporary) return {summary, keywords, competitors};
  return {{DesktopTabBo::overview, QStringLiteral("Overview")},
          summary,
          keywords,
          {DesktopTabBo::rankings, QStringLiteral("Rankings")},
          competitors,
          {DesktopTabBo::ratings, QStringLiteral("Ratings")},
          {DesktopTabBo::appStore, QStringLiteral("Ficha")}};
}

QString appHeaderRefreshTooltip(const PortfolioItemBo& app, bool refreshEnabled) {
  if (refreshEnabled) return {};
  // Tested before the pause text, so an app that is both banned and paused gets the store
  // explanation; resuming would not bring it back.
  if (app.isBanned)
    return QStringLiteral(
        "Apple ya no devuelve esta app. Quorvanta comprobará periódicamente si vuelve a estar disponible.");
  return QStringLiteral("Reanuda la app para actualizar sus datos.");
}

std::optional<QString> appHeaderAddMarketFailure(const AppContextState& state) {
  // The status decides first: an error object still held under another status is not shown.
  if (state.contextOperationStatus != AppContextOperationStatus::error) return std::nullopt;
  if (state.contextOperationError) {
    const QString message = state.contextOperationError->message();
    // Trimming only tests for blankness; the message is returned as received.
    if (!message.trimmed().isEmpty()) return message;
  }
  return QStringLiteral("No se pudo añadir el mercado. Inténtalo de nuevo.");
}

}  // namespace qv
