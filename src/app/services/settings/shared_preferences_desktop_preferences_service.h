// Desktop preferences over the shared key-value preference store.
#pragma once

#include "services/settings/desktop_preferences_service.h"
#include "services/storage/preference_store.h"

#include <memory>

namespace qv {

// A stored value of another type than its setting's (a hand-edited file) reads as the default,
// with a warning; the next save replaces it.
class SharedPreferencesDesktopPreferencesService final : public DesktopPreferencesService {
 public:
  // Takes a share of the store; it must not be null, since the methods call it without a check.
  explicit SharedPreferencesDesktopPreferencesService(std::shared_ptr<PreferenceStore> store);

  // The owner goes into the key, so a value must be read with the same owner it was saved for. The
  // bool a save yields is the store's own answer, passed on unchanged.
  std::optional<QString> readLastPortfolioItem(const QString& owner) const override;
  Task<bool> saveLastPortfolioItem(const QString& owner, const QString& value) override;
  // Found again only with the same owner and the same item key that it was saved under.
  std::optional<QString> readLastMarketContext(const QString& owner, const QString& itemKey) const override;
  Task<bool> saveLastMarketContext(const QString& owner, const QString& itemKey, const QString& value) override;
  std::optional<QString> readLastWorkspaceRoute(const QString& owner) const override;
  Task<bool> saveLastWorkspaceRoute(const QString& owner, const QString& route) override;
  std::optional<QString> readKeywordOrdering(const QString& owner) const override;
  Task<bool> saveKeywordOrdering(const QString& owner, const QString& ordering) override;
  int readKeywordPageSize(const QString& owner) const override;
  Task<bool> saveKeywordPageSize(const QString& owner, int size) override;
  std::optional<QString> readKeywordTableSettings(const QString& owner, const QString& contextKey) const override;
  Task<bool> saveKeywordTableSettings(const QString& owner, const QString& contextKey, const QString& json) override;

  // True unless a false is stored; the consent that saveTelemetryConsent writes is not consulted.
  bool readTelemetryEnabled(const QString& owner) const override;
  Task<bool> saveTelemetryEnabled(const QString& owner, bool value) override;
  bool readAutomaticUpdateChecks(const QString& owner) const override;
  Task<bool> saveAutomaticUpdateChecks(const QString& owner, bool value) override;
  // This and the two text settings below fall back to fixed values: `stable`, `last_workspace` and
  // `us`.
  QString readUpdateChannel(const QString& owner) const override;
  Task<bool> saveUpdateChannel(const QString& owner, const QString& value) override;
  QString readStartupBehavior(const QString& owner) const override;
  Task<bool> saveStartupBehavior(const QString& owner, const QString& value) override;
  QString readDefaultStorefront(const QString& owner) const override;
  Task<bool> saveDefaultStorefront(const QString& owner, const QString& value) override;

  bool readMcpEnabled(const QString& owner) const override;
  Task<bool> saveMcpEnabled(const QString& owner, bool value) override;
  bool readMcpStartWithApp(const QString& owner) const override;
  Task<bool> saveMcpStartWithApp(const QString& owner, bool value) override;
  int readMcpPort(const QString& owner) const override;
  Task<bool> saveMcpPort(const QString& owner, int port) override;
  // The one number held to limits on reading: a value outside the server's range becomes the
  // nearest end of it.
  int readMcpRequestsPerMinute(const QString& owner) const override;
  Task<bool> saveMcpRequestsPerMinute(const QString& owner, int value) override;

  // From here on the settings take no owner, so a switch of account leaves them as they are.
  bool readSidebarCollapsed() const override;
  bool readSidebarHidden() const override;
  Task<bool> saveSidebarHidden(bool value) override;
  double readSidebarWidth() const override;
  Task<bool> saveSidebarWidth(double width) override;
  bool readPortfolioOnboardingSeen() const override;
  Task<bool> savePortfolioOnboardingSeen() override;
  Task<bool> saveTelemetryConsent(bool value) override;

 private:
  // The typed reads under the public ones: each returns none for a missing value or a wrong type,
  // and logs a warning in the second case, so a type mismatch does not reach the caller as an
  // exception.
  std::optional<QString> text(const QString& key) const;
  std::optional<bool> flag(const QString& key) const;
  std::optional<int> number(const QString& key) const;
  std::optional<double> decimal(const QString& key) const;

  // Nothing is cached beside it, so a read reflects what the store holds at that moment.
  std::shared_ptr<PreferenceStore> m_store;
};

}  // namespace qv
