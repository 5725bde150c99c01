/*
 * Fills a registry with the host's native plug-ins. Each step requests a registrar by name and,
 * where the host has an implementation, publishes a shared instance under its interface type.
 * Callers can thus depend on the interface while the concrete Qt or keychain class is chosen here.
 */
#include "generated_plugin_registrant.h"

#include "plugins/audio_playback_plugin_qt.h"
#include "plugins/file_selector_plugin_qt.h"
#include "plugins/package_info_plugin_qt.h"
#include "plugins/preferences_plugin_qt.h"
#include "plugins/secure_storage_plugin_keychain.h"
#include "plugins/url_launcher_plugin_qt.h"
#include "platform/plugin_registry.h"

namespace qv::host {

// The template argument sets the interface each object is published as, so name, interface and
// implementation must change together. The instances are constructed during this call, not at
// first use.
void registerGeneratedPlugins(PluginRegistry& registry) {
  registry.registrarFor(QStringLiteral("AudioPlaybackPlugin")).publish<AudioPlaybackPlugin>(
      std::make_shared<QtAudioPlaybackPlugin>());
  registry.registrarFor(QStringLiteral("FileSelectorPlugin")).publish<FileSelectorPlugin>(
      std::make_shared<QtFileSelectorPlugin>());
  registry.registrarFor(QStringLiteral("SecureStoragePlugin")).publish<SecureStoragePlugin>(
      std::make_shared<KeychainSecureStoragePlugin>());
  // The database engine is loaded by the library itself; only the registrar is requested.
  registry.registrarFor(QStringLiteral("ObjectDatabaseLibrariesPlugin"));
  registry.registrarFor(QStringLiteral("PackageInfoPlugin")).publish<PackageInfoPlugin>(
      std::make_shared<QtPackageInfoPlugin>());
  // Likewise the PDF engine.
  registry.registrarFor(QStringLiteral("PdfEngineLibrariesPlugin"));
  registry.registrarFor(QStringLiteral("PreferencesPlugin")).publish<PreferencesPlugin>(
      std::make_shared<QtPreferencesPlugin>());
  registry.registrarFor(QStringLiteral("UrlLauncherPlugin")).publish<UrlLauncherPlugin>(
      std::make_shared<QtUrlLauncherPlugin>());
}

}  // namespace qv::host
