// Small client-side settings remembered between runs: per user (last selection, route, keyword
// table, local settings, MCP server) and for the whole installation (sidebar, first-run hints,
// product-telemetry consent).
#pragma once

#include "core/task.h"

#include <QString>

#include <optional>

namespace qv {

// "workspace." + the owner trimmed and lower-cased + "." + suffix: the one form of per-user keys.
QString workspacePreferenceKey(const QString& owner, const QString& suffix);

// Reads are synchronous and give the stored value or the default; saves store the value
// unchanged and complete with the store's answer (true when it accepted the write).
class DesktopPreferencesService {
 public:
  virtual ~DesktopPreferencesService() = default;

  virtual std::optional<QString> readLastPortfolioItem(const QString& owner) const = 0;
  virtual Task<bool> saveLastPortfolioItem(const QString& owner, const QString& value) = 0;
  virtual std::optional<QString> readLastMarketContext(const QString& owner, const QString& itemKey) const = 0;
  virtual Task<bool> saveLastMarketContext(const QString& owner, const QString& itemKey, const QString& value) = 0;
  virtual std::optional<QString> readLastWorkspaceRoute(const QString& owner) const = 0;
  virtual Task<bool> saveLastWorkspaceRoute(const QString& owner, const QString& route) = 0;
  virtual std::optional<QString> readKeywordOrdering(const QString& owner) const = 0;
  virtual Task<bool> saveKeywordOrdering(const QString& owner, const QString& ordering) = 0;
  virtual int readKeywordPageSize(const QString& owner) const = 0;
  virtual Task<bool> saveKeywordPageSize(const QString& owner, int size) = 0;
  virtual std::optional<QString> readKeywordTableSettings(const QString& owner, const QString& contextKey) const = 0;
  virtual Task<bool> saveKeywordTableSettings(const QString& owner, const QString& contextKey, const QString& json) = 0;

  virtual bool readTelemetryEnabled(const QString& owner) const = 0;
  virtual Task<bool> saveTelemetryEnabled(const QString& owner, bool value) = 0;
  virtual bool readAutomaticUpdateChecks(const QString& owner) const = 0;
  virtual Task<bool> saveAutomaticUpdateChecks(const QString& owner, bool value) = 0;
  virtual QString readUpdateChannel(const QString& owner) const = 0;
  virtual Task<bool> saveUpdateChannel(const QString& owner, const QString& value) = 0;
  virtual QString readStartupBehavior(const QString& owner) const = 0;
  virtual Task<bool> saveStartupBehavior(const QString& owner, const QString& value) = 0;
  virtual QString readDefaultStorefront(const QString& owner) const = 0;
  virtual Task<bool> saveDefaultStorefront(const QString& owner, const QString& value) = 0;

  virtual bool readMcpEnabled(const QString& owner) const = 0;
  virtual Task<bool> saveMcpEnabled(const QString& owner, bool value) = 0;
  virtual bool readMcpStartWithApp(const QString& owner) const = 0;
  virtual Task<bool> saveMcpStartWithApp(const QString& owner, bool value) = 0;
  virtual int readMcpPort(const QString& owner) const = 0;
  virtual Task<bool> saveMcpPort(const QString& owner, int port) = 0;
  virtual int readMcpRequestsPerMinute(const QString& owner) const = 0;
  virtual Task<bool> saveMcpRequestsPerMinute(const QString& owner, int value) = 0;

  // Shared by every user of the installation. Nothing here writes the collapsed flag.
  virtual bool readSidebarCollapsed() const = 0;
  virtual bool readSidebarHidden() const = 0;
  virtual Task<bool> saveSidebarHidden(bool value) = 0;
  virtual double readSidebarWidth() const = 0;
  virtual Task<bool> saveSidebarWidth(double width) = 0;
  virtual bool readPortfolioOnboardingSeen() const = 0;
  // Always stores true; the hints never come back.
  virtual Task<bool> savePortfolioOnboardingSeen() = 0;
  // The product-telemetry consent the observability service reads ("telemetry_consent").
  virtual Task<bool> saveTelemetryConsent(bool value) = 0;
};

}  // namespace qv
