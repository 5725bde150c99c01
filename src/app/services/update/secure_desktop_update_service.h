// The desktop client's UpdateService: version checks on the main client (paths containing
// "/versions/" pass the update gate), verified manifests only, artifact downloads on the
// "updates" client into the cache folder, and the pending-update record in the preferences.
#pragma once

#include "config/app_config.h"
#include "services/external/external_link_service.h"
#include "services/files/file_service.h"
#include "services/http/http_client.h"
#include "services/storage/preference_store.h"
#include "services/update/application_lifecycle_service.h"
#include "services/update/client_build_service.h"
#include "services/update/update_service.h"
#include "services/update/windows_authenticode_verifier.h"

#include <QSet>
#include <QString>

#include <memory>

namespace qv {

// The record of an update the installer left for the next start; only verifyPendingUpdate reads
// and removes it.
inline const QString kPendingUpdateBuildKey = QStringLiteral("updates.pending.build");
inline const QString kPendingUpdateVersionKey = QStringLiteral("updates.pending.version");

class SecureDesktopUpdateService final : public UpdateService {
 public:
  SecureDesktopUpdateService(std::shared_ptr<HttpClient> mainClient, std::shared_ptr<ClientBuildService> clientBuild,
                             AppConfig config, std::shared_ptr<HttpClient> downloadClient,
                             std::shared_ptr<FileService> files, std::shared_ptr<ExternalLinkService> links,
                             std::shared_ptr<PreferenceStore> preferences,
                             std::shared_ptr<ApplicationLifecycleService> lifecycle =
                                 std::make_shared<ProcessApplicationLifecycleService>(),
                             std::shared_ptr<WindowsAuthenticodeVerifier> authenticode =
                                 std::make_shared<WindowsAuthenticodeVerifier>());

  Task<Result<UpdateCheckBo>> check(UpdateChannelBo channel) override;
  // The installer goes to <cache>/updates/Quorvanta-<build>-<architecture>.pkg, first under that
  // name plus ".partial"; only a file that passed every check gets the final name. A download
  // that grows past the manifest's size is stopped there.
  Task<Result<DownloadedUpdateBo>> download(UpdateManifestBo manifest, UpdateProgressCallback onProgress) override;
  Task<Result<void>> openMacDownload(UpdateManifestBo manifest) override;
  Task<Result<void>> install(DownloadedUpdateBo downloaded) override;
  Task<PostUpdateVerification> verifyPendingUpdate() override;
  Task<Result<void>> openDownloadPage() override;
  void exitApplication() override;

 private:
  bool isTrusted(const QUrl& link) const;

  std::shared_ptr<HttpClient> m_mainClient;
  std::shared_ptr<ClientBuildService> m_clientBuild;
  AppConfig m_config;
  std::shared_ptr<HttpClient> m_downloadClient;
  std::shared_ptr<FileService> m_files;
  std::shared_ptr<ExternalLinkService> m_links;
  std::shared_ptr<PreferenceStore> m_preferences;
  std::shared_ptr<ApplicationLifecycleService> m_lifecycle;
  std::shared_ptr<WindowsAuthenticodeVerifier> m_authenticode;
  QSet<QString> m_trustedHosts;
};

}  // namespace qv
