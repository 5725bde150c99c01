// The one page of the signed-in workspace: it builds the window frame (top bar, sidebar, content,
// status bar, overlay host) from the workspace's holders, wires the holders to each other (the
// selection loads its market contexts, a context or period change loads the features), turns
// their failures and notices into toasts, starts the workspace after the first frame, resumes a
// write that demo mode held back, and owns the dialogs the workspace opens. The holders never call
// each other; every call between them is made here.
#pragma once

#include "core/app_error.h"
#include "core/clock.h"
#include "core/generation.h"
#include "core/task.h"
#include "entities/experience/experience_mode.h"
#include "entities/experience/premium_feature.h"
#include "entities/portfolio/portfolio_folder_bo.h"
#include "entities/shell/desktop_action_bo.h"
#include "views/components/qv_toast_request.h"
#include "views/home/workspace_content.h"
#include "views/home/workspace_load_request.h"
#include "views/shell/app_sidebar.h"
#include "views/shell/desktop_top_bar.h"

#include <QPoint>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QKeyEvent;

namespace qv {

class AcademyCubit;
class AppContextCubit;
class AppOverviewCubit;
class ArtworkShelf;
class AppSearchSheet;
class DesktopAppShell;
class DesktopShellCubit;
class DesktopStatusBar;
class ExperienceCubit;
class ExperienceModeSelector;
class GlobalCubit;
class GlobalOverlayHost;
class KeywordPickerCubit;
class KeywordsCubit;
class MarketInsightsCubit;
class PortfolioCubit;
class QvButton;
class QvModalPresenter;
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
    QUrl documentationUrl = {};                 // the utilities "documentation" and "support"
    QUrl supportUrl = {};
    // A new add-keywords holder for (market context uuid, owner key); none: no sheet opens.
    std::function<std::shared_ptr<KeywordPickerCubit>(QString, QString)> keywordPicker = {};
    // The academy's holder for one opening of its sheet, for the signed-in e-mail and alive only
    // while `sessionValid` holds, and the authentication service's session generation now.
    // Without both the academy does not open.
    std::function<AcademyCubit*(QString owner, std::function<bool()> sessionValid)> academy = {};
    std::function<Generation::Ticket()> sessionGeneration = {};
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
  DesktopTopBar* topBarView() const { return m_topBar; }
  AppSidebar* sidebarView() const { return m_sidebar; }
  WorkspaceContent* workspaceContent() const { return m_workspaceContent; }
  // "Volver a ver el onboarding", shown on the home section only.
  QvButton* replayOnboardingButton() const { return m_replayOnboarding; }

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
  // The academy sheet for the signed-in user; completes when it has closed. Nothing while it is
  // already open or opening, or without a signed-in e-mail.
  Task<void> showAcademy();

  // The portfolio's menus, opened by the sidebar, the app header, the content pane and the
  // actions. Without a position the app menu stands at x 220 and half the window's height.
  void showAppMenu(const QString& itemUuid, std::optional<QPoint> position = std::nullopt);
  void showFolderMenu(const QString& folderUuid);
  void showAddMenu(QPoint position);
  // A tracked keyword's menu at x 300 and half the window's height ("Abrir", "Favorito" or
  // "Quitar favorito"), and its details modal "keyword-<uuid>", 500 wide, with the row's values
  // as they stood when opened.
  void showKeywordMenu(const TrackedKeywordBo& keyword);
  void showKeywordDetails(const TrackedKeywordBo& keyword);
  // The shell's dispatchers: the keyboard actions (also run by the workspace menu) and the
  // utilities of the top bar, the settings page and the content pane ("academy", "settings",
  // "documentation", "support", "feedback").
  void runAction(DesktopActionBo action);
  void runUtility(const QString& id);
  // The workspace menu of the context-menu key: add an app, search the store, show or hide the
  // sidebar, each through runAction.
  void showWorkspaceMenu();
  // The top bar's profile menu, 210 left of the window's right edge and 64 from its top: "Acerca
  // de Quorvanta", then the trusted device and signing out, or signing in when signed out.
  void showProfileMenu();
  // The modal "about" with the brand, the product's name and version and a "Cerrar" button.
  void showAboutDialog();
  // A portfolio item chosen in the sidebar: selected, and shown on the current route's tab.
  void selectPortfolioItem(const QString& uuid);

  // The item's store page, in the active market's storefront when the item is the selected one
  // and a market is active, else "us". Nothing without a store app id.
  void openAppStore(const PortfolioItemBo& item);

  // The add-keywords sheet for the active market, one at a time, over the selected app's keyword
  // tab. Without an active market only the toast "keywords-require-context". Once the sheet has
  // gone and something was added: the keyword table starts over (only if the market is still
  // the same) and the toast "keywords-added" gives the counts. The picker is closed at the end,
  // also when showing the sheet failed.
  Task<void> showKeywordBatchDialog();
  QvModalPresenter* keywordBatchSheet() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildFrame();
  void listen();
  // The frame again from the shell and portfolio states: the sidebar, the status bar and the
  // content at once, the top bar on the next turn of the event loop.
  void refreshFrame();
  void showToast(QvToastRequest request);
  // The toasts stay above a sheet just shown in the same overlay layer.
  void raiseToasts();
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
  // The feature holders forget the market they showed: the selected app has none loaded.
  void forgetMarket();

  // Resumes the write held back in demo mode by the feature it was. Writes made on the selected
  // app's market (adding or copying keywords, its data) wait until that market has loaded.
  void replayPendingAction(PremiumFeature feature);
  // Runs the write waiting for the selected app's market once the market has loaded (or says why
  // it could not run); starts loading the market when nothing else will.
  void continueMarketReplay();
  // The mode of the workspace this page belongs to.
  std::optional<ExperienceMode> workspaceMode() const;

  // The dialogs and menus of the workspace. Each opener below is the place its dialog's own
  // change fills in; until then it shows nothing.
  void openAppSearch();
  void presentAppSearch();
  void appSearchClosed();
  void openTemporaryAppDialog();
  void openNewFolderEditor();
  void openKeywordBatchDialog();
  void openDataPortabilityDialog();
  // A safety backup a restore kept while the program was closing: a toast names its file once.
  void showSafetyBackupKeptAtClose();
  void openAcademy();

  // The frame's adapters: the sidebar and the top bar from the shell and portfolio states, the
  // content from those and the market contexts, and the status bar's requests.
  AppSidebar::Params sidebar(const DesktopShellState& shell, const PortfolioState& portfolio);
  DesktopTopBar::Params topBar(const DesktopShellState& shell);
  void refreshTopBar();
  void queueTopBarRefresh();
  void refreshContent();
  WorkspaceContent::Params contentParams();
  // A callback that opens a dialog through the demo write guard.
  std::function<void()> guardedOpener(PremiumFeature feature, const QString& source, void (HomePage::*open)());
  void refreshFromStatusBar();
  void showConnectionToast();

  // The portfolio's dialogs behind its menus. Each closes itself once its edit went through (the
  // move dialog after every save); a failed save keeps what was typed.
  // Asks before `confirm` runs; "Eliminar" waits for it and then closes, whatever its outcome.
  void showConfirmation(QString message, QString modalId, std::function<Task<void>()> confirm, QString title);
  // Names a new folder, or renames `folder`; a blank name cannot be submitted.
  void showFolderEditor(std::optional<PortfolioFolderBo> folder = std::nullopt);
  void showCreateFolderDialog();
  // A tracked app's alias (blank clears it) or a temporary app's name.
  void showAliasEditor(const PortfolioItemBo& item);
  void showMoveDialog(const PortfolioItemBo& item);
  // Created in the default storefront of the user's settings.
  void showTemporaryAppDialog();
  // Loads what removing the item takes with it and asks; the impact is let go when the dialog
  // closes without removing.
  void showDeleteAppDialog(const PortfolioItemBo& item);

  Params m_params;
  QPointer<GlobalCubit> m_global;
  QPointer<SettingsCubit> m_settings;
  QPointer<DesktopShellCubit> m_shellCubit;
  QPointer<ExperienceCubit> m_experience;
  // A held-back write waiting for the selected app's market.
  std::optional<PremiumFeature> m_marketReplay;
  QPointer<PortfolioCubit> m_portfolio;
  QPointer<AppContextCubit> m_appContext;
  QPointer<AppOverviewCubit> m_overview;  // none in a mode without analytics
  QPointer<KeywordsCubit> m_keywords;     // normal mode only
  QPointer<MarketInsightsCubit> m_insights;  // none in a mode without an insights service

  QPointer<GlobalOverlayHost> m_overlayHost;
  DesktopAppShell* m_shell = nullptr;
  DesktopTopBar* m_topBar = nullptr;
  ExperienceModeSelector* m_modeSelector = nullptr;
  bool m_topBarQueued = false;
  AppSidebar* m_sidebar = nullptr;
  ArtworkShelf* m_artwork = nullptr;  // the sidebar rows' images
  QWidget* m_content = nullptr;
  WorkspaceContent* m_workspaceContent = nullptr;
  QvButton* m_replayOnboarding = nullptr;
  DesktopStatusBar* m_statusBar = nullptr;

  bool m_appSearchOpen = false;  // set while the app search dialog is open
  bool m_keywordBatchOpen = false;  // set while the add-keywords sheet is open
  bool m_leaving = false;           // the page is being destroyed
  QPointer<QvModalPresenter> m_keywordBatchSheet;
  QPointer<AppSearchSheet> m_appSearchSheet;
  bool m_academyOpening = false;  // set from the academy's opening until its sheet has closed
  QPointer<QvModalPresenter> m_academySheet;
};

}  // namespace qv
