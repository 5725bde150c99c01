// Keys and defaults of the desktop preferences.
#include "services/settings/shared_preferences_desktop_preferences_service.h"

#include "services/mcp/local_mcp_server_service.h"
#include "services/observability/observability_service.h"

#include <algorithm>

namespace qv {
namespace {

// Turns typed settings into keyed reads and writes on one shared preference store. Owner-bound
// settings build their key from the owner and a suffix, while the sidebar, onboarding and
// telemetry-consent entries use keys without an owner. Reads pass through a typed helper that
// yields none for a missing or wrongly typed value, after which the method returns none or its own
// default. Saves go straight to the store and return its task, so the caller awaits the outcome. A
// setting's read and save must build the same key.
const QString kSidebarCollapsed = QStringLiteral("desktop.sidebar.collapsed");
const QString kSidebarHidden = QStringLiteral("desktop.sidebar.hidden");
const QString kSidebarWidth = QStringLiteral("desktop.sidebar.width");
const QString kPortfolioOnboardingSeen = QStringLiteral("portfolio.onboarding.seen");

// Read and save of a setting both spell the suffix by hand, so changing it in one place makes
// stored values unreachable for the other.
QString userKey(const QString& owner, const char* suffix) { return workspacePreferenceKey(owner, QLatin1String(suffix)); }

// Puts the inner key before the suffix: item `a` with `market-context` gives `a.market-context`,
// which keeps one owner's items apart and leaves the setting's name last, where the warning below
// looks for it.
QString userKey(const QString& owner, const QString& innerKey, const char* suffix) {
  return workspacePreferenceKey(owner, innerKey + QLatin1Char('.') + QLatin1String(suffix));
}

// Runs one store read and turns a type mismatch into none; other exceptions still reach the
// caller. The return type is that of the read itself, so it must be one that std::nullopt converts
// to, such as an optional bool.
template <typename Read>
auto tolerant(const QString& key, Read read) -> decltype(read()) {
  try {
    return read();
  } catch (const PreferenceTypeError&) {
    // Only the last part of the key: the rest may be the user's e-mail.
    qCWarning(lcPreferences).noquote() << "stored preference" << key.section(QLatin1Char('.'), -1)
                                   << "has an unexpected type; using its default";
    // None makes the caller's value_or choose the default, the same path as for a setting never
    // saved.
    return std::nullopt;
  }
}

}  // namespace

SharedPreferencesDesktopPreferencesService::SharedPreferencesDesktopPreferencesService(std::shared_ptr<PreferenceStore> store)
    : m_store(std::move(store)) {}

std::optional<QString> SharedPreferencesDesktopPreferencesService::text(const QString& key) const {
  return tolerant(key, [&] { return m_store->getString(key); });
}
std::optional<bool> SharedPreferencesDesktopPreferencesService::flag(const QString& key) const {
  return tolerant(key, [&] { return m_store->getBool(key); });
}
// Nothing is range-checked here; a reader that needs limits applies them itself, as the
// requests-per-minute one does.
std::optional<int> SharedPreferencesDesktopPreferencesService::number(const QString& key) const {
  return tolerant(key, [&] { return m_store->getInt(key); });
}
std::optional<double> SharedPreferencesDesktopPreferencesService::decimal(const QString& key) const {
  return tolerant(key, [&] { return m_store->getDouble(key); });
}

// None means nothing usable is stored; there is no default, so the caller must handle that case.
std::optional<QString> SharedPreferencesDesktopPreferencesService::readLastPortfolioItem(const QString& owner) const {
  return text(userKey(owner, "portfolio-item"));
}
Task<bool> SharedPreferencesDesktopPreferencesService::saveLastPortfolioItem(const QString& owner, const QString& value) {
  return m_store->setString(userKey(owner, "portfolio-item"), value);
}

std::optional<QString> SharedPreferencesDesktopPreferencesService::readLastMarketContext(const QString& owner,
                                                                                         const QString& itemKey) const {
  return text(userKey(owner, itemKey, "market-context"));
}
Task<bool> SharedPreferencesDesktopPreferencesService::saveLastMarketContext(const QString& owner, const QString& itemKey,
                                                                             const QString& value) {
  return m_store->setString(userKey(owner, itemKey, "market-context"), value);
}

std::optional<QString> SharedPreferencesDesktopPreferencesService::readLastWorkspaceRoute(const QString& owner) const {
  return text(userKey(owner, "route"));
}
Task<bool> SharedPreferencesDesktopPreferencesService::saveLastWorkspaceRoute(const QString& owner, const QString& route) {
  return m_store->setString(userKey(owner, "route"), route);
}

std::optional<QString> SharedPreferencesDesktopPreferencesService::readKeywordOrdering(const QString& owner) const {
  return text(userKey(owner, "keyword-ordering"));
}
Task<bool> SharedPreferencesDesktopPreferencesService::saveKeywordOrdering(const QString& owner, const QString& ordering) {
  return m_store->setString(userKey(owner, "keyword-ordering"), ordering);
}

// Gives 50 when nothing is stored or the stored value has another type; a stored number comes back
// unchanged.
int SharedPreferencesDesktopPreferencesService::readKeywordPageSize(const QString& owner) const {
  return number(userKey(owner, "keyword-page-size")).value_or(50);
}
Task<bool> SharedPreferencesDesktopPreferencesService::saveKeywordPageSize(const QString& owner, int size) {
  return m_store->setInt(userKey(owner, "keyword-page-size"), size);
}

// The JSON is carried as plain text, neither parsed nor checked here, so the caller must cope with
// text it cannot parse.
std::optional<QString> SharedPreferencesDesktopPreferencesService::readKeywordTableSettings(const QString& owner,
                                                                                            const QString& contextKey) const {
  return text(userKey(owner, contextKey, "keyword-table"));
}
Task<bool> SharedPreferencesDesktopPreferencesService::saveKeywordTableSettings(const QString& owner, const QString& contextKey,
                                                                                const QString& json) {
  return m_store->setString(userKey(owner, contextKey, "keyword-table"), json);
}

// On by default: an owner who never chose gets true, and only a stored false turns it off.
bool SharedPreferencesDesktopPreferencesService::readTelemetryEnabled(const QString& owner) const {
  return flag(userKey(owner, "telemetry")).value_or(true);
}
Task<bool> SharedPreferencesDesktopPreferencesService::saveTelemetryEnabled(const QString& owner, bool value) {
  return m_store->setBool(userKey(owner, "telemetry"), value);
}

bool SharedPreferencesDesktopPreferencesService::readAutomaticUpdateChecks(const QString& owner) const {
  return flag(userKey(owner, "automatic-update-checks")).value_or(true);
}
Task<bool> SharedPreferencesDesktopPreferencesService::saveAutomaticUpdateChecks(const QString& owner, bool value) {
  return m_store->setBool(userKey(owner, "automatic-update-checks"), value);
}

// The text is returned as stored, with no check against known channels, so `stable` replaces a
// missing value but not an unfamiliar one.
QString SharedPreferencesDesktopPreferencesService::readUpdateChannel(const QString& owner) const {
  return text(userKey(owner, "update-channel")).value_or(QStringLiteral("stable"));
}
Task<bool> SharedPreferencesDesktopPreferencesService::saveUpdateChannel(const QString& owner, const QString& value) {
  return m_store->setString(userKey(owner, "update-channel"), value);
}

QString SharedPreferencesDesktopPreferencesService::readStartupBehavior(const QString& owner) const {
  return text(userKey(owner, "startup")).value_or(QStringLiteral("last_workspace"));
}
Task<bool> SharedPreferencesDesktopPreferencesService::saveStartupBehavior(const QString& owner, const QString& value) {
  return m_store->setString(userKey(owner, "startup"), value);
}

QString SharedPreferencesDesktopPreferencesService::readDefaultStorefront(const QString& owner) const {
  return text(userKey(owner, "default-storefront")).value_or(QStringLiteral("us"));
}
Task<bool> SharedPreferencesDesktopPreferencesService::saveDefaultStorefront(const QString& owner, const QString& value) {
  return m_store->setString(userKey(owner, "default-storefront"), value);
}

// Unlike the telemetry and update switches, this one is off until a true is stored.
bool SharedPreferencesDesktopPreferencesService::readMcpEnabled(const QString& owner) const {
  return flag(userKey(owner, "mcp-enabled")).value_or(false);
}
Task<bool> SharedPreferencesDesktopPreferencesService::saveMcpEnabled(const QString& owner, bool value) {
  return m_store->setBool(userKey(owner, "mcp-enabled"), value);
}

bool SharedPreferencesDesktopPreferencesService::readMcpStartWithApp(const QString& owner) const {
  return flag(userKey(owner, "mcp-start-with-app")).value_or(false);
}
Task<bool> SharedPreferencesDesktopPreferencesService::saveMcpStartWithApp(const QString& owner, bool value) {
  return m_store->setBool(userKey(owner, "mcp-start-with-app"), value);
}

int SharedPreferencesDesktopPreferencesService::readMcpPort(const QString& owner) const {
  return number(userKey(owner, "mcp-port")).value_or(47831);
}
Task<bool> SharedPreferencesDesktopPreferencesService::saveMcpPort(const QString& owner, int port) {
  return m_store->setInt(userKey(owner, "mcp-port"), port);
}

// A stored value out of range (an old or hand-edited file) is taken as the nearest limit the
// server accepts: 0 would otherwise refuse every request.
int SharedPreferencesDesktopPreferencesService::readMcpRequestsPerMinute(const QString& owner) const {
  // value_or runs before the clamp, so the default 60 passes through the limits too; a stored 0
  // comes back as kMinRequestsPerMinute. The stored entry itself stays as it was.
  return std::clamp(number(userKey(owner, "mcp-requests-per-minute")).value_or(60),
                    LocalMcpServerService::kMinRequestsPerMinute, LocalMcpServerService::kMaxRequestsPerMinute);
}
Task<bool> SharedPreferencesDesktopPreferencesService::saveMcpRequestsPerMinute(const QString& owner, int value) {
  // Written as given: the limits are applied on reading, so the stored number may differ from the
  // one read back.
  return m_store->setInt(userKey(owner, "mcp-requests-per-minute"), value);
}

// No owner in the key, so the sidebar state is shared by everyone using this store.
bool SharedPreferencesDesktopPreferencesService::readSidebarCollapsed() const { return flag(kSidebarCollapsed).value_or(false); }

bool SharedPreferencesDesktopPreferencesService::readSidebarHidden() const { return flag(kSidebarHidden).value_or(false); }
Task<bool> SharedPreferencesDesktopPreferencesService::saveSidebarHidden(bool value) { return m_store->setBool(kSidebarHidden, value); }

double SharedPreferencesDesktopPreferencesService::readSidebarWidth() const { return decimal(kSidebarWidth).value_or(272.0); }
Task<bool> SharedPreferencesDesktopPreferencesService::saveSidebarWidth(double width) { return m_store->setDouble(kSidebarWidth, width); }

bool SharedPreferencesDesktopPreferencesService::readPortfolioOnboardingSeen() const {
  return flag(kPortfolioOnboardingSeen).value_or(false);
}
// Takes no value because the flag goes one way here: nothing in this class sets it back to false.
Task<bool> SharedPreferencesDesktopPreferencesService::savePortfolioOnboardingSeen() {
  return m_store->setBool(kPortfolioOnboardingSeen, true);
}

// Writes the ownerless consent key, apart from the owner's `telemetry` entry: saving one leaves
// the other unchanged, so a caller that wants both in step must save both.
Task<bool> SharedPreferencesDesktopPreferencesService::saveTelemetryConsent(bool value) {
  return m_store->setBool(telemetryConsentKey(), value);
}

}  // namespace qv
