// The one page of the signed-in workspace: it builds the window frame (top bar, sidebar, content,
// status bar, overlay host) from the workspace's holders, wires the holders to each other (the
// selection loads its market contexts, a context or period change loads the features), turns
// their failures and notices into toasts, starts the workspace after the first frame, resumes a
// write that demo mode held back, and owns the dialogs the workspace opens. The holders never call
// each other; every call between them is made here.
#pragma once

#include "core/app_error.h"
#include "core/clock.h"
#include "core/task.h"
#include "entities/experience/premium_feature.h"
#include "entities/shell/desktop_action_bo.h"
#include "views/components/qv_toast_request.h"
#include "views/home/workspace_load_request.h"

#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QKeyEvent;

namespace qv {

class AppContextCubit;
class AppOverviewCubit;
class AppSearchSheet;
class DesktopAppShell;
class DesktopShellCubit;
class DesktopStatusBar;
class DesktopTopBar;
class ExperienceCubit;
class GlobalCubit;
class GlobalOverlayHost;
class PortfolioCubit;
class SettingsCubit;
struct AppContextState;
struct DesktopShellState;
struct ExperienceState;
struct GlobalState;
class PortfolioState;
struct PortfolioItemBo;

class HomePage final : public QWidget {
  Q_OBJECT

 public:
  struct Params {
    Clock* clock = &systemClock();              // the incident part of an unreported error toast
    Scheduler* scheduler = &systemScheduler();  // the toasts' timers
  };

  // `parent` must already stand below the providers of the workspace's holders: the mode's own
  // (portfolio, market contexts, and the overview where the mode has one) on the mode workspace,
  // the shell and experience holders on the workspace, the session, settings and reporting
  // holders on the root view. The reporting holder is optional (it is provided only when reports
  // can be sent).
  HomePage(Params params, QWidget* parent);
  ~HomePage() override;

  GlobalOverlayHost* overlayHost() const;
  DesktopAppShell* shell() const { return m_shell; }
  DesktopStatusBar* statusBar() const { return m_statusBar; }

  // The application-wide key handler: Ctrl (Command) + Shift + F without Alt opens the app
  // search while this page is on the navigator's current route and the search is not open.
  // Whether the key was taken.
  bool handleGlobalSearchShortcut(const QKeyEvent& event);

  // The first load of the portfolio, then the write demo mode held back, if any.
  Task<void> initializeWorkspace();

  // Every action that changes the user's data, or opens a dialog that does, runs through here:
  // it runs only when the demo write guard answers execute and the page is still there.
  Task<void> runGuarded(PremiumFeature feature, QString source, std::function<void()> action);

  // A failure as a persistent danger toast under `source` (which names the support-code area),
  // with "Informar", then reported. Failures of the network kinds share one toast per source.
  Task<void> presentErrorToast(AppError error, QString source);
  void showInformativeToast(const QString& id, const QString& message);
  void showErrorReportDialog(std::int64_t reportId, QString supportCode);
  void showFeedbackDialog();

  // The portfolio's menus, opened by the sidebar, the app header, the content pane and the
  // actions. Without a position the app menu stands at x 220 and half the window's height.
  void showAppMenu(const QString& itemUuid, std::optional<QPoint> position = std::nullopt);
  void showFolderMenu(const QString& folderUuid);
  void showAddMenu(QPoint position);
  // The item's store page, in the active market's storefront when the item is the selected one
  // and a market is active, else "us". Nothing without a store app id.
  void openAppStore(const PortfolioItemBo& item);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildFrame();
  void listen();
  // The frame again from the shell and portfolio states: sidebar geometry and the status bar.
  void refreshFrame();
  void showToast(QvToastRequest request);
  bool isOnCurrentRoute() const;
  bool isGlobalSearchKey(const QKeyEvent& event) const;

  // The listeners, in the order they are heard.
  void onGlobalState(const GlobalState& state);
  void onPortfolioState(const PortfolioState& state);
  void onPortfolioSelection(const PortfolioState& state);
  void onAppContextChanged(const AppContextState& state);
  void onShellState(const DesktopShellState& state);
  void onExperienceState(const ExperienceState& state);
  // The loads that follow a context or period change, in their order; none is awaited.
  void runLoadFanOut(const WorkspaceLoadRequest& request);

  // Resumes the write held back in demo mode by the feature it was.
  void replayPendingAction(PremiumFeature feature);

  // The dialogs and menus of the workspace. Each opener below is the place its dialog's own
  // change fills in; until then it shows nothing.
  void openAppSearch();
  void presentAppSearch();
  void appSearchClosed();
  void openTemporaryAppDialog();
  void openNewFolderEditor();
  void openKeywordBatchDialog();
  void openDataPortabilityDialog();
  // The shell's dispatchers: keyboard actions and the workspace menu.
  void runAction(DesktopActionBo action);
  void showWorkspaceMenu();

  Params m_params;
  QPointer<GlobalCubit> m_global;
  QPointer<SettingsCubit> m_settings;
  QPointer<DesktopShellCubit> m_shellCubit;
  QPointer<ExperienceCubit> m_experience;
  QPointer<PortfolioCubit> m_portfolio;
  QPointer<AppContextCubit> m_appContext;
  QPointer<AppOverviewCubit> m_overview;  // none in a mode without analytics

  QPointer<GlobalOverlayHost> m_overlayHost;
  DesktopAppShell* m_shell = nullptr;
  DesktopTopBar* m_topBar = nullptr;
  QWidget* m_content = nullptr;
  DesktopStatusBar* m_statusBar = nullptr;

  bool m_appSearchOpen = false;  // set while the app search dialog is open
  QPointer<AppSearchSheet> m_appSearchSheet;
};

}  // namespace qv
