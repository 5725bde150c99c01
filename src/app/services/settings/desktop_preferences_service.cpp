// The per-user key form shared by every preference service that stores settings per user.
#include "services/settings/desktop_preferences_service.h"

#include "entities/auth/normalized_email.h"

namespace qv {

QString workspacePreferenceKey(const QString& owner, const QString& suffix) {
  return QStringLiteral("workspace.") + normalizedEmail(owner) + QLatin1Char('.') + suffix;
}

}  // namespace qv
