// What fills the workspace's content area: the settings page, the portfolio's loading, failure or
// empty card, the landing view of the home section, the app count, or, for the selected app, its
// header over the pane of the tab it shows (workspace_model.h decides which). A plain view: the
// home page gives it the portfolio, shell and market-context states at every change, and it
// answers the header's requests on the holders it finds above it in the view tree.
//
// What stays the same is kept: a pane is built again only when the content or the tab's pane
// changes, so the overview's scroll position and state survive the many state changes around
// it. Whatever is replaced goes later (deleteLater): it may be the widget whose button started
// the change.
#pragma once

#include "core/task.h"
#include "entities/experience/premium_feature.h"
#include "entities/research/tracked_keyword_bo.h"
#include "state/portfolio/portfolio_state.h"
#include "state/research/app_context_state.h"
#include "state/shell/desktop_shell_state.h"
#include "views/home/workspace_model.h"
#include "views/keyword_dashboard/keyword_dashboard.h"
#include "views/metadata/metadata_workspace_page.h"

#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace qv {

class AppContextCubit;
class AppContextHeader;
class AppOverviewCubit;
class AsyncStatePanel;
class DesktopShellCubit;
class ExperienceCubit;
class KeywordsCubit;
class OnboardingContent;
class PortfolioCubit;
class PortfolioHome;
class SettingsPage;

class WorkspaceContent final : public QWidget {
  Q_OBJECT

 public:
  // The home page's own callbacks; those that write run through its demo write guard.
  struct Params {
    PortfolioState portfolio;
    DesktopShellState shell;
    AppContextState appContext;
    std::function<void()> onAddApp = {};
    std::function<void()> onCreateTemporaryApp = {};
    std::function<void()> onOpenDocumentation = {};
    std::function<void()> onRetry = {};
    std::function<void()> onAddKeywords = {};
    std::function<void(const QString& itemUuid, const QPoint& globalPosition)> onAppMenu = {};
    std::function<void(const TrackedKeywordBo& keyword)> onKeywordDetails = {};
    std::function<void(const TrackedKeywordBo& keyword)> onKeywordMenu = {};
    std::function<void()> onDataPortability = {};
    std::function<void()> onSupport = {};
    std::function<void()> onFeedback = {};
  };

  static constexpr int kPaneMinWidth = 900;
  static constexpr int kPaneMinHeight = 760;

  // The portfolio, market-context, shell and experience holders come from the view tree above
  // `parent`; the overview and keyword holders when it provides them.
  WorkspaceContent(Params params, QWidget* parent);

  const Params& params() const { return m_params; }
  void setParams(Params params);

  // The content's twin of the home page's guard: `action` runs only when the demo write guard
  // answers execute and this content is still there.
  Task<void> guard(PremiumFeature feature, QString source, std::function<void()> action);

  WorkspaceContentKind kind() const { return m_kind; }
  // The pane below the header; none unless an app is shown.
  std::optional<WorkspacePaneKind> pane() const;
  // The tab the selected app shows; none unless an app is shown.
  std::optional<DesktopTabBo> shownTab() const;

  // The widget of the content shown now (for an app, the column of header and pane).
  QWidget* currentWidget() const { return m_current; }
  // Each is null unless it is what is shown.
  AsyncStatePanel* statePanel() const;
  OnboardingContent* onboarding() const;
  PortfolioHome* home() const;
  QLabel* countLabel() const;
  SettingsPage* settingsPage() const;
  AppContextHeader* header() const { return m_header; }
  QWidget* paneWidget() const { return m_pane; }

 private:
  void apply();
  void replaceCurrent(QWidget* next);
  QWidget* buildContent();
  void updateContent();
  QWidget* buildAppView();
  void updateAppView(const PortfolioItemBo& item);
  QWidget* buildPane(WorkspacePaneKind kind, const PortfolioItemBo& item);
  void updatePane(const PortfolioItemBo& item);
  KeywordDashboard::Params keywordDashboardParams(const PortfolioItemBo& item) const;
  // The store-listing page's contexts and the activation of the one the user picks.
  MetadataWorkspacePage::Params metadataPageParams() const;

  // The header's and the landing view's requests.
  void selectLandingItem(const QString& uuid);
  void showTab(DesktopTabBo tab);
  void refreshShownTab();
  std::optional<PortfolioItemBo> selectedItem() const { return m_params.portfolio.selectedItem(); }
  bool demo() const;

  Params m_params;
  QPointer<PortfolioCubit> m_portfolioCubit;
  QPointer<AppContextCubit> m_appContextCubit;
  QPointer<DesktopShellCubit> m_shellCubit;
  QPointer<ExperienceCubit> m_experience;

  QVBoxLayout* m_layout = nullptr;
  std::optional<WorkspaceContentKind> m_builtKind;
  WorkspaceContentKind m_kind = WorkspaceContentKind::loading;
  QWidget* m_current = nullptr;
  // The app view's parts.
  QVBoxLayout* m_appColumn = nullptr;
  AppContextHeader* m_header = nullptr;
  std::optional<WorkspacePaneKind> m_paneKind;
  QWidget* m_pane = nullptr;
  // What the landing view's cards were last built from.
  struct HomeShown {
    PortfolioOverviewBo overview;
    bool stale = false;
    bool refreshing = false;
    bool operator==(const HomeShown&) const = default;
  };
  std::optional<HomeShown> m_homeShown;
};

}  // namespace qv
