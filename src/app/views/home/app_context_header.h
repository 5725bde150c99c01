// The band at the top of an app's workspace: the app's name, artwork and badges, its commands, the
// market and period choice, adding a market, and the app's tabs. A plain view: the host builds it
// from the app-context state and the route and answers its callbacks.
#pragma once

#include "entities/portfolio/portfolio_item_bo.h"
#include "entities/shell/desktop_route_bo.h"
#include "state/research/app_context_state.h"

#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace qv {

class AppContextHeaderArtwork;
class AppContextHeaderLine;
class QvActivityIndicator;
class QvBadge;
class QvButton;
class QvIconButton;
class QvSegmentedTabs;
template <typename T>
class QvSelect;

// Children carry these object names: "appContextHeaderPlaceholder" (while the contexts load),
// "appContextHeaderArtwork", "appContextHeaderName", "appContextHeaderSubtitle",
// "appContextHeaderBadges", "appContextHeaderFavorite", "appContextHeaderPause",
// "appContextHeaderRefresh", "appContextHeaderMore", "appContextHeaderMarket",
// "appContextHeaderPeriod", "appContextHeaderAddMarket" (the storefront select),
// "appContextHeaderAddMarketProgress", "appContextHeaderAddMarketButton",
// "appContextHeaderAddMarketError" and "appContextHeaderTabs".
class AppContextHeader final : public QWidget {
  Q_OBJECT

 public:
  struct Params {
    PortfolioItemBo app;
    AppContextState contextState;
    DesktopTabBo tab;
    std::function<void(const QString& contextUuid)> onSelectContext = {};
    std::function<void(AppDatePreset preset)> onSelectPreset = {};
    std::function<void(DesktopTabBo tab)> onTab = {};
    std::function<void()> onRefresh = {};
    std::function<void()> onFavorite = {};
    std::function<void()> onPause = {};
    // The global position just below the "Más acciones" button, where its menu opens.
    std::function<void(const QPoint& globalPosition)> onMoreActions = {};
    std::function<void()> onBeginAddMarket = {};
    std::function<void(const QString& storefrontCode)> onAddMarket = {};
    bool refreshEnabled = true;
    bool demo = false;
  };

  static constexpr int kPlaceholderHeight = 168;  // the whole band while loading, tab row included
  static constexpr int kArtworkSize = 56;
  static constexpr int kMarketWidth = 220;
  static constexpr int kPeriodWidth = 132;
  static constexpr int kAddMarketProgressSize = 36;
  // How far below the "Más acciones" button its menu opens.
  static constexpr int kMoreActionsGap = 4;

  explicit AppContextHeader(Params params, QWidget* parent = nullptr);
  ~AppContextHeader() override;

  const Params& params() const { return m_params; }
  // Updates the children in place: controls that stay keep their focus and open menus, and
  // nothing is rebuilt when only callbacks changed.
  void setParams(Params params);

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void build();
  void apply();
  void applyTitle();
  void applyContextRow();
  void applyTabs();
  void requestArtwork();
  void moreActionsPressed();

  Params m_params;
  std::optional<QString> m_artworkAddress;  // the address asked of the loader
  bool m_artworkPending = false;            // asked before a loader could be found
  std::optional<QPixmap> m_artwork;

  QWidget* m_placeholder = nullptr;
  QWidget* m_content = nullptr;
  AppContextHeaderArtwork* m_artworkView = nullptr;
  AppContextHeaderLine* m_name = nullptr;
  AppContextHeaderLine* m_subtitle = nullptr;
  QWidget* m_badges = nullptr;
  QvIconButton* m_favorite = nullptr;
  QvButton* m_pause = nullptr;
  QvButton* m_refresh = nullptr;
  QvIconButton* m_more = nullptr;
  QvSelect<QString>* m_market = nullptr;
  QvSelect<AppDatePreset>* m_period = nullptr;
  QvSelect<QString>* m_addMarket = nullptr;
  QvActivityIndicator* m_addMarketProgress = nullptr;
  QvIconButton* m_addMarketButton = nullptr;
  QLabel* m_addMarketError = nullptr;
  QWidget* m_tabsRow = nullptr;
  QvSegmentedTabs* m_tabs = nullptr;
};

}  // namespace qv
