// Stored names of the local preference values, and copying a preference set with changes.
#include "entities/settings/user_preferences_bo.h"

namespace qv {

// Any value but `portfolio` is stored as "last_workspace"; a third behaviour would need its own
// name here and in the reader below.
QString startupBehaviorName(StartupBehavior behavior) {
  return behavior == StartupBehavior::portfolio ? QStringLiteral("portfolio") : QStringLiteral("last_workspace");
}

// The match is exact, so "Portfolio" or an empty text gives `lastWorkspace`.
StartupBehavior startupBehaviorFromStored(const QString& stored) {
  return stored == QLatin1String("portfolio") ? StartupBehavior::portfolio : StartupBehavior::lastWorkspace;
}

QString updateChannelName(UpdateChannel channel) {
  return channel == UpdateChannel::beta ? QStringLiteral("beta") : QStringLiteral("stable");
}

// Only the exact text "beta" selects the beta channel; an unknown or empty one falls back to
// stable.
UpdateChannel updateChannelFromStored(const QString& stored) {
  return stored == QLatin1String("beta") ? UpdateChannel::beta : UpdateChannel::stable;
}

// Tests whether a change is present, not what it holds, so `telemetryEnabled` set to false does
// switch it off. Values are copied without a range check, page size included.
UserPreferencesBo UserPreferencesBo::copyWith(const Changes& c) const {
  UserPreferencesBo next = *this;
  if (c.locale) next.locale = *c.locale;
  if (c.theme) next.theme = *c.theme;
  if (c.pageSize) next.pageSize = *c.pageSize;
  if (c.defaultStorefront) next.defaultStorefront = *c.defaultStorefront;
  if (c.startupBehavior) next.startupBehavior = *c.startupBehavior;
  if (c.updateChannel) next.updateChannel = *c.updateChannel;
  if (c.automaticUpdateChecks) next.automaticUpdateChecks = *c.automaticUpdateChecks;
  if (c.telemetryEnabled) next.telemetryEnabled = *c.telemetryEnabled;
  return next;
}

}  // namespace qv
