// The state holder of the workspace window: the place shown (remembered per user), the sidebar,
// and web pages opened on the shell's behalf. One per workspace; the workspace closes it.
#pragma once

#include "core/cubit.h"
#include "core/task.h"
#include "services/external/external_link_service.h"
#include "services/observability/observability_service.h"
#include "services/settings/desktop_preferences_service.h"
#include "state/shell/desktop_shell_state.h"

#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace qv {

class DesktopShellCubit final : public Cubit<DesktopShellState> {
  Q_OBJECT

 public:
  // Starts on the owner's last route (the home route when none parses) and the stored sidebar;
  // writes nothing.
  DesktopShellCubit(std::shared_ptr<DesktopPreferencesService> preferences,
                    std::shared_ptr<ExternalLinkService> links, std::shared_ptr<ObservabilityService> observability,
                    const QString& ownerUserId = QStringLiteral("anonymous"), QObject* parent = nullptr);

  // The owner trimmed and lower-cased: the scope of the remembered route.
  const QString& ownerScope() const { return m_scope; }

  // Nothing at all when the route shows the current place; otherwise shows it and starts saving
  // its location without waiting.
  void navigateTo(const DesktopRouteBo& route);
  // Shows the clamped width at once (also an unchanged one, so a drag past a limit snaps back),
  // then saves it.
  Task<void> setSidebarWidth(double width);
  // Shows the inverted flag at once, then saves it.
  Task<void> toggleSidebar();
  // Announced even when no action was pending.
  void clearPendingAction();

  // One opening at a time: a call while one is loading returns at once.
  Task<void> openExternal(DesktopActionBo action, QUrl destination);
  // The App Store page of a numeric store id in a two-letter country ("us" otherwise); nothing
  // for any other id.
  Task<void> openAppStore(std::optional<QString> storeAppId, std::optional<QString> country);

 private:
  // Announces `next` even when it equals the current state.
  void emitAlways(DesktopShellState next);

  std::shared_ptr<DesktopPreferencesService> m_preferences;
  std::shared_ptr<ExternalLinkService> m_links;
  std::shared_ptr<ObservabilityService> m_observability;
  QString m_scope;
};

}  // namespace qv
