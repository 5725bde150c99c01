// The home page's dispatchers: the keyboard actions, the utilities, the sidebar's selection, the
// workspace menu and the status bar's requests.
#include "views/home/home_page.h"

#include "state/academy/academy_cubit.h"
#include "state/auth/global_cubit.h"
#include "state/experience/experience_cubit.h"
#include "state/keywords/keywords_cubit.h"
#include "state/portfolio/portfolio_cubit.h"
#include "state/research/app_context_cubit.h"
#include "state/settings/settings_cubit.h"
#include "state/shell/desktop_shell_cubit.h"
#include "views/academy/academy_sheet.h"
#include "views/components/qv_modal_presenter.h"
#include "views/home/about_dialog.h"
#include "views/home/workspace_model.h"
#include "views/navigation/app_routes.h"
#include "views/navigation/route_navigator.h"

#include "state/experience/experience_cubit.h"
#include "state/insights/market_insights_cubit.h"
#include "state/keywords/keywords_cubit.h"
#include "state/portfolio/portfolio_cubit.h"
#include "state/research/app_context_cubit.h"
#include "state/settings/settings_cubit.h"
#include "state/shell/desktop_shell_cubit.h"
#include "views/navigation/view_scope.h"
#include "views/shell/desktop_shortcut_registry.h"
#include "views/shell/global_overlay_host.h"

namespace qv {

namespace {

// Where the profile menu opens: left of the window's right edge, below the top bar's button.
constexpr int kProfileMenuInset = 210;
constexpr int kProfileMenuTop = 64;

// The keyword table and the market insights again, then the settings: what a refresh with an
// app selected renews.
Task<void> refreshSelectedAppData(QPointer<KeywordsCubit> keywords, QPointer<MarketInsightsCubit> insights,
                                  QPointer<SettingsCubit> settings) {
  // The three renewals run one after another: the insights start after the keyword refresh has
  // completed, and the settings after the insights. A holder can be destroyed while an earlier
  // step is awaited, so each weak pointer is tested just before its own use and not once at the
  // top.
  if (keywords) {
    auto refreshing = keywords->refresh();
    co_await std::move(refreshing);
  }
  if (insights) {
    auto refreshing = insights->refresh();
    co_await std::move(refreshing);
  }
  if (settings) {
    auto loading = settings->load();
    co_await std::move(loading);
  }
}

}  // namespace

// Conditions on the selection are tested before the demo write guard is asked, so a missing or
// paused app is answered with a toast and the guarded action is never started.
void HomePage::runAction(DesktopActionBo action) {
  // Without a portfolio holder no action runs, not even those that don't read the selection, such
  // as toggling the sidebar.
  if (!m_portfolio) return;
  const QPointer<HomePage> self(this);
  // The selection as it stands when the action runs.
  const std::optional<PortfolioItemBo> selected = m_portfolio->state().selectedItem();
  switch (action) {
    case DesktopActionBo::addApp:
      // guardedOpener only builds the callback; the trailing parentheses run it at once. The
      // opener itself follows when the guard lets it through.
      guardedOpener(PremiumFeature::addApp, QStringLiteral("shortcut_add_app"), &HomePage::openAppSearch)();
      return;
    case DesktopActionBo::addKeywords:
      if (!selected) {
        showInformativeToast(QStringLiteral("keywords-require-app"),
                             QStringLiteral("Selecciona una app antes de incorporar keywords."));
        return;
      }
      guardedOpener(PremiumFeature::addKeyword, QStringLiteral("shortcut_add_keyword"), &HomePage::openKeywordBatchDialog)();
      return;
    case DesktopActionBo::openStore:
      if (selected) openAppStore(*selected);
      return;
    case DesktopActionBo::find:
      // Searching changes no data, so it skips the guard, whereas addApp reaches the same
      // openAppSearch through it.
      openAppSearch();
      return;
    case DesktopActionBo::close:
      // Also empties the app search when no dialog shows it.
      m_portfolio->closeSearch();
      if (m_overlayHost) {
        m_overlayHost->dismissModal();
        m_overlayHost->dismissContextMenu();
      }
      return;
    case DesktopActionBo::toggleSidebar:
      if (m_shellCubit) detach(m_shellCubit->toggleSidebar());
      return;
    case DesktopActionBo::refresh: {
      // With nothing selected this test passes, and the refresh goes on to renew the portfolio.
      if (selected && selected->paused) {
        showInformativeToast(QStringLiteral("paused-refresh"),
                             QStringLiteral("Reanuda la app antes de solicitar una actualización."));
        return;
      }
      // The guarded action may run after a wait, so it captures weak pointers to the holders
      // instead of reaching them through the page. appSelected is fixed here too: a selection made
      // or cleared while the guard decides does not change which branch runs.
      const QPointer<PortfolioCubit> portfolio = m_portfolio;
      const QPointer<KeywordsCubit> keywords = m_keywords;
      const QPointer<MarketInsightsCubit> insights = m_insights;
      const QPointer<SettingsCubit> settings = m_settings;
      const bool appSelected = selected.has_value();
      detach(runGuarded(PremiumFeature::refreshData, QStringLiteral("shortcut_refresh"),
                        [portfolio, keywords, insights, settings, appSelected] {
                          // The two refreshes don't overlap: without an app the portfolio is
                          // renewed, with one its keywords, insights and settings are, and the
                          // portfolio is left as it is.
                          if (!appSelected) {
                            if (portfolio) detach(portfolio->refresh());
                            return;
                          }
                          detach(refreshSelectedAppData(keywords, insights, settings));
                        }));
      return;
    }
    case DesktopActionBo::documentation:
    case DesktopActionBo::support:
    case DesktopActionBo::feedback:
      // Utilities, not keyboard actions: they come through runUtility.
      return;
  }
}

void HomePage::runUtility(const QString& id) {
  // The ids are matched literally, and one that fits no branch is ignored.
  if (id == QStringLiteral("academy")) {
    openAcademy();
  } else if (id == QStringLiteral("settings")) {
    if (m_shellCubit)
      m_shellCubit->navigateTo(
          {.section = DesktopSectionBo::settings, .tab = DesktopTabBo::overview, .settingsSection = SettingsSectionBo::general});
  } else if (id == QStringLiteral("feedback")) {
    showFeedbackDialog();
  } else if (id == QStringLiteral("documentation")) {
    if (m_shellCubit) detach(m_shellCubit->openExternal(DesktopActionBo::documentation, m_params.documentationUrl));
  } else if (id == QStringLiteral("support")) {
    if (m_shellCubit) detach(m_shellCubit->openExternal(DesktopActionBo::support, m_params.supportUrl));
  }
}

void HomePage::openAcademy() { detach(showAcademy()); }

Task<void> HomePage::showAcademy() {
  // Both callbacks are tested here because they are called further down without another test, and
  // calling an empty std::function throws.
  if (m_academyOpening || !m_global || !m_params.academy || !m_params.sessionGeneration) co_return;
  const GlobalState& session = m_global->state();
  // An absent e-mail becomes an empty string, which the next test refuses. The copy also fixes the
  // address that later session states are compared with.
  const QString email = session.email.value_or(QString());
  if (!session.isAuthenticated() || email.isEmpty()) co_return;
  // Taken before the sheet is built, so a session replaced during the opening already counts as a
  // different one.
  const Generation::Ticket generation = m_params.sessionGeneration();

  // The academy's holder stops using the session once another user, a sign-out or a renewed
  // session has replaced the one it was opened in.
  const QPointer<GlobalCubit> global = m_global;
  const auto currentGeneration = m_params.sessionGeneration;
  // Asked again whenever the holder wants to use the session, so it reads the state anew each
  // time. If the same user signs in again the e-mail still matches, and the generation is what
  // tells the two sessions apart. It captures no page pointer and answers false once the session
  // holder is gone.
  std::function<bool()> sessionValid = [global, email, generation, currentGeneration] {
    if (!global) return false;
    const GlobalState& now = global->state();
    return now.isAuthenticated() && now.status != GlobalStatus::loggingOut && now.email == email &&
           currentGeneration() == generation;
  };
  const auto make = m_params.academy;
  const QPointer<HomePage> self(this);
  // Set before the sheet is presented, so a second call made during the opening returns at the
  // first test.
  m_academyOpening = true;
  QPointer<QvModalPresenter> presenter;
  try {
    presenter = presentAcademySheet(
        this, {.global = m_global,
               .makeCubit =
                   [make, email, sessionValid] {
                     // Loading starts as soon as the holder exists and is not awaited, so the
                     // sheet receives it while the load may still be running.
                     AcademyCubit* academy = make(email, sessionValid);
                     detach(academy->load());
                     return academy;
                   },
               .sheet = {.email = email, .onError = [self](const AppError& error) {
                           if (self) detach(self->presentErrorToast(error, QStringLiteral("academy")));
                         }}});
  } catch (...) {
    // Without this reset a failed opening would leave the flag set, and the academy could not be
    // opened again from this page.
    m_academyOpening = false;
    throw;
  }
  m_academySheet = presenter;
  raiseToasts();
  // With no presenter there is nothing to wait for and the flag is cleared at once. Otherwise the
  // page may be destroyed during the wait, so from here on members are reached through the weak
  // pointer only.
  if (presenter) co_await presenter->waitClosed();
  if (self) self->m_academyOpening = false;
}

void HomePage::showProfileMenu() {
  if (!m_overlayHost) return;
  // A missing session holder counts as signed out.
  const bool signedIn = m_global && m_global->state().isAuthenticated();
  const QPointer<HomePage> self(this);
  // The position is measured on the top-level window, not on this page: a window 1280 wide puts
  // the menu at x 1070, y 64.
  QWidget* frame = window();
  m_overlayHost->showContextMenu(
      profileMenuItems(signedIn),
      [self](const QString& id) {
        // The menu's callback runs later, when the page may already be gone. The ids tested below
        // have to match those that profileMenuItems gives its entries.
        if (!self) return;
        if (id == QStringLiteral("about")) {
          self->showAboutDialog();
        } else if (id == QStringLiteral("logout")) {
          // The session listener sends the window to "/auth" once signed out.
          if (self->m_global) detach(self->m_global->logout());
        } else if (id == QStringLiteral("revoke-device")) {
          if (self->m_global) detach(self->m_global->revokeCurrentTrustedDevice());
        } else if (id == QStringLiteral("login")) {
          if (auto* navigator = lookup<RouteNavigator>(self.data())) navigator->pushNamedAndRemoveAll(AppRoutes::auth());
        }
      },
      QPoint(frame->width() - kProfileMenuInset, kProfileMenuTop));
}

void HomePage::showAboutDialog() {
  if (!m_overlayHost) return;
  // The dialog has no answer to give, so it closes with nullopt and its result is not awaited.
  detach(m_overlayHost->showModal<bool>(QStringLiteral("about"), [](GlobalOverlayHost::ModalClose<bool> close) -> QWidget* {
    return new AboutDialog({.onClose = [close] { close(std::nullopt); }});
  }));
}

void HomePage::selectPortfolioItem(const QString& uuid) {
  // Both holders are required before anything changes; otherwise an item could be selected without
  // being shown.
  if (!m_portfolio || !m_shellCubit) return;
  // The selection comes first because the demo record and the market load below read the selected
  // item back from the portfolio's state.
  m_portfolio->selectItem(uuid);
  if (m_experience && m_experience->state().mode == ExperienceMode::demo) {
    if (const std::optional<PortfolioItemBo> item = m_portfolio->state().selectedItem())
      m_experience->recordDemoAppSelected(item->name);
  }
  // Away from the home section the selection listener has loaded the new item's market contexts.
  // From the home section it loads nothing, and navigating away does not run it again, so an app
  // picked there (or the selection kept from before) would open without its markets.
  m_shellCubit->navigateTo({.section = DesktopSectionBo::apps,
                            .appUuid = uuid,
                            .tab = m_shellCubit->state().route.tab,
                            .settingsSection = SettingsSectionBo::general});
  // Read here in every mode, since the lookup above runs in demo mode only. If the uuid selected
  // nothing, no markets are loaded.
  const std::optional<PortfolioItemBo> selected = m_portfolio->state().selectedItem();
  // The same app chosen again after its markets failed to load loads them again.
  if (selected && m_appContext) detach(m_appContext->select(*selected));
}

void HomePage::showWorkspaceMenu() {
  if (!m_overlayHost) return;
  const auto entry = [](const char* id, QString label, QvIcon icon) {
    return QvMenuItem{.id = QString::fromLatin1(id), .label = std::move(label), .icon = icon};
  };
  std::vector<QvMenuItem> items{
      entry("addApp", QStringLiteral("Añadir app  ") + DesktopShortcutRegistry::hint(DesktopActionBo::addApp), QvIcon::add),
      entry("find", QStringLiteral("Buscar en App Store  ") + DesktopShortcutRegistry::hint(DesktopActionBo::find),
            QvIcon::search),
      entry("sidebar",
            QStringLiteral("Mostrar/ocultar barra  ") + DesktopShortcutRegistry::hint(DesktopActionBo::toggleSidebar),
            QvIcon::sidebar),
  };
  const QPointer<HomePage> self(this);
  // The menu stands 20 from the left and a third of the way down the window: a height of 900 gives
  // y 300.
  QWidget* frame = window();
  m_overlayHost->showContextMenu(
      std::move(items),
      [self](const QString& id) {
        if (!self) return;
        // Any id other than the first two toggles the sidebar, so a new entry needs its own branch
        // before the last else.
        if (id == QStringLiteral("addApp")) self->runAction(DesktopActionBo::addApp);
        else if (id == QStringLiteral("find")) self->runAction(DesktopActionBo::find);
        else self->runAction(DesktopActionBo::toggleSidebar);
      },
      QPoint(20, frame->height() / 3));
}

void HomePage::refreshFromStatusBar() {
  // Unlike the refresh action, this one renews the portfolio whatever is selected, and a paused
  // app does not stop it.
  const QPointer<PortfolioCubit> portfolio = m_portfolio;
  detach(runGuarded(PremiumFeature::refreshData, QStringLiteral("status_bar_refresh"), [portfolio] {
    if (portfolio) detach(portfolio->refresh());
  }));
}

void HomePage::showConnectionToast() {
  // The message follows the portfolio's stale flag; no connection is tried here. Without a
  // portfolio holder the flag counts as false.
  const bool stale = m_portfolio && m_portfolio->state().stale;
  showInformativeToast(QStringLiteral("connection"), stale
                                                         ? QStringLiteral("Mostrando datos guardados mientras se recupera la conexión.")
                                                         : QStringLiteral("La conexión está disponible."));
}

}  // namespace qv
