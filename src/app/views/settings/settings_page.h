// The settings page of the workspace: a list of sections on the left and the chosen section's
// card on the right. It holds no state of its own: its controls show and change the workspace
// preferences (SettingsCubit), the local MCP server (McpCubit) and the update flow (UpdateCubit),
// found above it in the view tree, and it follows their states in place, so a field being typed
// in or a menu left open survives the changes around it.
//
// The preference controls are shown disabled while the preferences load or save; the MCP
// controls run through the demo write guard; errors of the settings holder are the home page's
// toasts, those of the MCP holder its section's notice, those of updates the update row's text.
#pragma once

#include "core/clock.h"
#include "core/task.h"
#include "entities/settings/user_preferences_bo.h"
#include "entities/shell/desktop_route_bo.h"
#include "entities/update/update_channel_bo.h"
#include "platform/package_info_plugin.h"

#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace qv {

class ExperienceCubit;
class GlobalCubit;
class McpCubit;
class QvButton;
class QvProgressBar;
class QvSwitch;
class SettingsCubit;
class SettingsRow;
class UpdateCubit;
template <typename T>
class QvDropdownSelector;

class SettingsPage final : public QWidget {
  Q_OBJECT

 public:
  struct Params {
    SettingsSectionBo section = SettingsSectionBo::general;
    std::function<void(SettingsSectionBo)> onSectionSelected = {};
    std::function<void()> onOpenDocumentation = {};
    std::function<void()> onOpenSupport = {};
    std::function<void()> onSendFeedback = {};
  };

  static constexpr int kNavigationWidth = 220;
  static constexpr int kContentMaxWidth = 820;
  static constexpr int kFieldWidth = 110;
  static constexpr int kUpdateProgressWidth = 150;

  // The holders come from the view tree above `parent`; a missing MCP or update holder leaves its
  // controls inert.
  SettingsPage(Params params, QWidget* parent);
  ~SettingsPage() override;

  const Params& params() const { return m_params; }
  // A new section replaces the card; the scroll position of each section is kept.
  void setParams(Params params);

  // The section's label in the list and as the card's title.
  static QString sectionLabel(SettingsSectionBo section);
  // What "Copiar config" puts on the clipboard.
  static QString mcpClientConfiguration(const QString& endpoint);
  // What "Copiar" of the privacy section puts on the clipboard: nothing of the user.
  static QString diagnosticSummary(const PackageInfo& package, Instant now);
  // The channel "Comprobar" checks: the stored preference, whatever the channel select shows.
  static UpdateChannelBo updateChannel(const UserPreferencesBo& preferences);

  // `action` runs only when the demo write guard answers execute and the page is still there.
  Task<void> guardMcp(std::function<void()> action);

  // The scroll area of the shown section and its card.
  QScrollArea* scrollArea() const { return m_scroll; }
  QWidget* card() const { return m_card; }

 private:
  struct Controls;

  void buildSection();
  void restoreScroll();
  void refresh();
  void refreshGeneral();
  void refreshMcp();
  void refreshPrivacy();
  void refreshUpdates();
  void save(UserPreferencesBo preferences);
  void submitPort();
  void submitRequestLimit();
  void copyMcp();
  void copyDiagnostics();
  void showLicenses();
  bool locked() const;

  QWidget* buildGeneral();
  QWidget* buildAppearance();
  QWidget* buildData();
  QWidget* buildMcp();
  QWidget* buildPrivacy();
  QWidget* buildAbout();

  Params m_params;
  QPointer<SettingsCubit> m_settings;
  QPointer<McpCubit> m_mcp;
  QPointer<UpdateCubit> m_update;
  QPointer<ExperienceCubit> m_experience;
  QPointer<GlobalCubit> m_global;

  QWidget* m_navigation = nullptr;
  QScrollArea* m_scroll = nullptr;
  QVBoxLayout* m_column = nullptr;
  QLabel* m_title = nullptr;
  QvProgressBar* m_progress = nullptr;
  QLabel* m_message = nullptr;
  QWidget* m_card = nullptr;
  std::optional<SettingsSectionBo> m_built;
  QMap<SettingsSectionBo, int> m_scrollPositions;
  std::optional<int> m_pendingScroll;  // a remembered position to restore once the range holds it
  // The controls of the section shown; each is null unless its section is shown.
  std::unique_ptr<Controls> m_controls;
};

}  // namespace qv
