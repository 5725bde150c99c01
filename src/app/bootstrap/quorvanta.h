// The root view shown once start-up is ready: it provides the global state holders to the whole
// window, owns the navigator with the sign-in route "/auth", the workspace route "/" and the
// workspace locations, and builds the workspace with its per-mode part.
#pragma once

#include "core/service_locator.h"
#include "core/task.h"
#include "entities/experience/experience_mode.h"
#include "state/auth/global_state.h"
#include "views/navigation/stack_navigator.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace qv {

class DesktopShellCubit;
class GlobalCubit;
class PortfolioCubit;
class PortfolioService;
class SignInListener;

class Quorvanta final : public QWidget {
  Q_OBJECT

 public:
  // `globalCubit` is the one start-up obtained; the view provides it and never closes it.
  // Services come from `locator`, which outlives the view.
  Quorvanta(std::shared_ptr<GlobalCubit> globalCubit, ServiceLocator& locator, QWidget* parent = nullptr);
  ~Quorvanta() override;

  // Whose data the workspace shows: the signed-in profile's e-mail when not empty, else the
  // state's e-mail, else "unknown"; taken as it is.
  static QString ownerUserId(const GlobalState& state);
  // The owner key, followed by "#demo" in demo mode.
  static QString ownerScope(const QString& ownerKey, ExperienceMode mode);

  const std::shared_ptr<GlobalCubit>& globalCubit() const { return m_globalCubit; }
  StackNavigator* navigator() const { return m_navigator; }

  // The workspace subtree under `parent`: the shell holder (`given`, which the subtree takes
  // over, else one created for the owner at first use) and the experience holder, both closed
  // when the subtree goes, above the experience workspace.
  QWidget* workspace(DesktopShellCubit* given, QWidget* parent);
  // The part of the workspace that one experience mode owns, with the owner scope of that mode.
  QWidget* modeWorkspace(ExperienceMode mode, QWidget* parent);
  // A shell holder for the current owner.
  DesktopShellCubit* createDesktopShellCubit() const;
  // The portfolio holder of one mode over that mode's `service`, for the mode's owner scope. It
  // hears the connectivity monitor in normal mode only: demo data never goes stale.
  PortfolioCubit* createPortfolioCubit(ExperienceMode mode, std::shared_ptr<PortfolioService> service,
                                       const QString& scope) const;

 private:
  void provideGlobalHolders();
  void applyTheme();
  // The steps that follow a sign-in, run without being awaited.
  Task<void> activateSignedInOwner(QString ownerKey);
  // Drops the cached rows of every owner but this one (its per-owner preferences are kept).
  void forgetOtherOwnersCache(const QString& ownerKey);

  NavigatorRoute generateRoute(const QString& name);
  NavigatorRoute authRoute();
  NavigatorRoute workspaceRoute(const QString& name, bool atLocation);
  QWidget* authPage(QWidget* parent);
  // Builds a route's content under the given parent, when and each time it is shown.
  using PageBuilder = std::function<QWidget*(QWidget* parent)>;
  // Every page of the navigator goes through here.
  static QWidget* wrapPage(PageBuilder content, QWidget* parent);
  static QWidget* wrapInOnboardingGate(PageBuilder content, QWidget* parent);
  bool isAuthenticated() const;

  std::shared_ptr<GlobalCubit> m_globalCubit;
  ServiceLocator& m_locator;
  StackNavigator* m_navigator = nullptr;
  SignInListener* m_signInListener = nullptr;
  std::optional<bool> m_highContrastApplied;
};

}  // namespace qv
