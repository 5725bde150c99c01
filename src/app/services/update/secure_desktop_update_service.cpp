// Version checks, verified hand-over of releases and the pending-update record.
#include "services/update/secure_desktop_update_service.h"

#include "core/app_error_mapper.h"
#include "core/format_error.h"
#include "core/guarded.h"
#include "services/files/atomic_write.h"
#include "services/files/file_system_error.h"
#include "services/http/http_failure.h"
#include "services/update/update_manifest_verifier.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <utility>

namespace qv {
namespace {

// Looks up a release, downloads its installer and asks the backend whether it may still be
// installed; these three run under guarded, each with a mapping function that turns what was
// thrown into an AppError. A check hands out a manifest only after UpdateManifestVerifier accepted
// it, and a download starts from such a manifest but tests its link again. The installer stays
// under a .partial name until size, digest and signature all match. The pending-update record
// lives in the preferences and is consumed by verifyPendingUpdate.
const char* const kNotConfigured = "La comprobación segura de actualizaciones no está configurada.";
const char* const kCheckFailed = "No hemos podido comprobar las actualizaciones.";
const char* const kUntrustedOrigin = "El origen de la actualización no es válido.";
const char* const kDownloadFailed = "No hemos podido descargar la actualización. Comprueba tu conexión.";
const char* const kInstallNotEnabled = "La instalación automática para macOS aún no está habilitada.";
const char* const kReleaseWithdrawn = "Esta actualización ha sido retirada y ya no puede instalarse.";
const char* const kValidationFailed = "No hemos podido validar la actualización antes de instalarla.";
const char* const kHandoffFailed =
    "No hemos podido iniciar el instalador. La aplicación sigue abierta; vuelve a intentarlo.";

// A downloaded installer that is not the published one; its code and message reach the user's
// error as a detail.
class UpdateVerificationFailure : public std::runtime_error {
 public:
  // The code doubles as the text of what(), so diagnostics carry the stable identifier while the
  // user sees the message. Both are decoded as UTF-8 because the messages hold accented letters.
  UpdateVerificationFailure(const char* code, const char* message)
      : std::runtime_error(code), m_code(QString::fromUtf8(code)), m_message(QString::fromUtf8(message)) {}

  const QString& code() const { return m_code; }
  const QString& message() const { return m_message; }

 private:
  QString m_code;
  QString m_message;
};

// The three failures are constants that download() throws by copy, so the handler in
// downloadFailure works on its own object and these stay unchanged.
const UpdateVerificationFailure kSizeMismatch(
    "artifact_size_mismatch", "La descarga de la actualización no tiene el tamaño publicado. Vuelve a descargarla.");
const UpdateVerificationFailure kChecksumMismatch(
    "artifact_checksum_mismatch",
    "El contenido descargado no coincide con la actualización publicada. Vuelve a descargarla.");
const UpdateVerificationFailure kSignatureInvalid(
    "artifact_signature_invalid",
    "No hemos podido validar la firma del instalador de la actualización. No se instalará el archivo.");

DiagnosticContext updatesContext(DiagnosticAction action) {
  return DiagnosticContext{.area = DiagnosticArea::updates, .action = action};
}

AppError error(AppErrorCode code, const char* message, bool retryable) {
  return AppError(code, QString::fromUtf8(message), retryable);
}

// The client's description as the version endpoints receive it. Built outside the coroutines:
// GCC 12 cannot compile braced lists inside one.
HttpRequest versionCheckRequest(const QString& url, const ClientBuildBo& build, UpdateChannelBo channel) {
  // no-cache makes any cache on the way revalidate its copy, so an old answer cannot hide a newer
  // release.
  return HttpRequest{.path = url,
                     .query = {{QStringLiteral("platform"), {build.platform}},
                               {QStringLiteral("architecture"), {build.architecture}},
                               {QStringLiteral("current_version"), {build.version}},
                               {QStringLiteral("current_build"), {QString::number(build.build)}},
                               {QStringLiteral("channel"), {wireName(channel)}}},
                     .headers = {{QStringLiteral("Cache-Control"), QStringLiteral("no-cache")}}};
}

HttpRequest releaseValidationRequest(const QString& updatesUrl, int releaseBuild, const ClientBuildBo& build) {
  // Trailing slashes go first, so a configured ".../updates//" and ".../updates" both end as
  // ".../updates/validate/".
  QString url = updatesUrl;
  while (url.endsWith(QLatin1Char('/'))) url.chop(1);
  return HttpRequest{.path = url + QStringLiteral("/validate/"),
                     .query = {{QStringLiteral("build"), {QString::number(releaseBuild)}},
                               {QStringLiteral("platform"), {build.platform}},
                               {QStringLiteral("architecture"), {build.architecture}}},
                     .headers = {{QStringLiteral("Cache-Control"), QStringLiteral("no-cache")}}};
}

HttpRequest artifactRequest(const QUrl& link, CancelToken cancel) {
  // FullyEncoded keeps spaces and non-ASCII characters percent-encoded, as a request address needs
  // them; the default display form could decode them.
  return HttpRequest{.path = link.toString(QUrl::FullyEncoded),
                     .headers = {{QStringLiteral("Cache-Control"), QStringLiteral("no-cache")}},
                     .cancelToken = std::move(cancel)};
}

UpdateCheckBo readCheck(const Json& body, const ClientBuildBo& build, const UpdateManifestVerifier& verifier) {
  // An empty answer counts as malformed, not as "no update": the FormatError reaches checkFailure
  // and becomes the generic failure.
  if (body.is_null()) throw FormatError(QStringLiteral("Missing manifest."));
  const UpdateCheckDto check = UpdateCheckDto::fromJson(body);
  std::optional<UpdateManifestBo> manifest;
  // No release is a normal answer and leaves the manifest empty while betaEligible is still
  // reported. A release that breaks a rule throws here, so the whole check fails instead of
  // looking like "up to date".
  if (check.release) manifest = verifier.verify(check, build);
  return UpdateCheckBo{.currentBuild = build.build, .betaEligible = check.betaEligible, .manifest = manifest};
}

// What a failed check, download or hand-over becomes; the thrown object stays as evidence.
AppError checkFailure(const std::exception_ptr& thrown, const StackTrace& trace, const DiagnosticContext& context) {
  // Rethrowing is the way to sort an exception_ptr by type. The empty catch-all lets every other
  // type fall through to the generic failure below.
  try {
    std::rethrow_exception(thrown);
  } catch (const HttpFailure& failure) {
    // response() is tested first because a failure without an answer has none. Status 426, Upgrade
    // Required, becomes a conflict; other HTTP failures count as offline, so a 500 and a lost
    // connection give the same code.
    const bool updateRequired = failure.response() && failure.response()->statusCode == 426;
    const AppErrorCode code = updateRequired ? AppErrorCode::conflict : AppErrorCode::offline;
    return diagnosticFailure(error(code, kCheckFailed, true), context, thrown, trace).error;
  } catch (...) {
  }
  return diagnosticFailure(AppError::genericFailure(), context, thrown, trace).error;
}

AppError downloadFailure(const std::exception_ptr& thrown, const StackTrace& trace, const DiagnosticContext& context) {
  try {
    std::rethrow_exception(thrown);
  } catch (const UpdateVerificationFailure& failure) {
    // The message is both the error's text and its detail, and the detail's code tells the causes
    // apart, for example artifact_checksum_mismatch from artifact_signature_invalid.
    const AppError rejected(AppErrorFields{.code = AppErrorCode::validation,
                                          .message = failure.message(),
                                          .retryable = true,
                                          .details = {AppErrorDetail{.code = failure.code(), .message = failure.message()}}});
    return diagnosticFailure(rejected, context, thrown, trace).error;
  } catch (const HttpFailure&) {
    // A transfer that was cancelled for growing too large does not arrive here: download()
    // swallows that HttpFailure and throws kSizeMismatch instead.
    return diagnosticFailure(error(AppErrorCode::offline, kDownloadFailed, true), context, thrown, trace).error;
  } catch (...) {
  }
  // File system errors from creating the folder, hashing or renaming end here, as the generic
  // failure and not as a connection problem.
  return diagnosticFailure(AppError::genericFailure(), context, thrown, trace).error;
}

AppError installFailure(const std::exception_ptr& thrown, const StackTrace& trace, const DiagnosticContext& context) {
  try {
    std::rethrow_exception(thrown);
  } catch (const HttpFailure&) {
    // In install() the HTTP traffic is the release validation, so an HttpFailure means the release
    // could not be confirmed, not that it was withdrawn.
    return diagnosticFailure(error(AppErrorCode::serviceUnavailable, kValidationFailed, true), context, thrown, trace)
        .error;
  } catch (...) {
  }
  // Everything other than an HttpFailure lands here, for example an exception while the client's
  // build is read.
  const AppError handoff(AppErrorFields{
      .code = AppErrorCode::serviceUnavailable,
      .message = QString::fromUtf8(kHandoffFailed),
      .retryable = true,
      .details = {AppErrorDetail{.code = QStringLiteral("installer_handoff_failed"),
                                 .message = QStringLiteral("El asistente de instalación no confirmó su arranque.")}}});
  return diagnosticFailure(handoff, context, thrown, trace).error;
}

// Deletes the entry at `path` (a symbolic link itself, not its target) when there is one. Throws
// FileSystemError.
void removeEntry(const QString& path) {
  const QFileInfo entry(path);
  // exists() follows links and is false for a link whose target is gone, so isSymLink() is asked
  // as well; otherwise a dangling link would stay in place. With nothing at the path the call
  // succeeds.
  if (!entry.exists() && !entry.isSymLink()) return;
  QFile file(path);
  if (!file.remove()) throw FileSystemError(QStringLiteral("remove"), file.errorString());
}

// Deletes what a failed download left; a leftover is cleared by the next download of the build.
void discardPartial(const QString& path) noexcept {
  // Runs while another exception is being handled, so an error of its own is dropped and the
  // original cause survives. An empty path means the download failed before its file had a name.
  try {
    if (!path.isEmpty()) removeEntry(path);
  } catch (...) {
  }
}

// Gives `from` the name `to` in one rename(2), replacing what `to` held. Throws FileSystemError.
void replaceWith(const QString& from, const QString& to) {
  std::error_code renamed;
  // The error_code overload reports failure without throwing std::filesystem's own exception, so
  // callers see FileSystemError only. Both names must be on one file system; the partial file and
  // its target share a folder.
  std::filesystem::rename(QFile::encodeName(from).toStdString(), QFile::encodeName(to).toStdString(), renamed);
  if (renamed) throw FileSystemError(QStringLiteral("rename"), renamed);
}

// SHA-256 of the file as 64 lower-case hexadecimal digits. Throws FileSystemError.
QString sha256Of(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) throw FileSystemError(QStringLiteral("open"), file.errorString());
  QCryptographicHash hash(QCryptographicHash::Sha256);
  // addData reads the device to its end and returns false on a read error; without this test a
  // file read halfway would yield the digest of its first part.
  if (!hash.addData(&file)) throw FileSystemError(QStringLiteral("read"), file.errorString());
  // toHex writes lower-case digits and the manifest verifier admits lower-case digests only, so
  // download() can compare the two strings directly.
  return QString::fromLatin1(hash.result().toHex());
}

// Set once a download has brought more bytes than the manifest announced.
struct OversizeFlag {
  // Held through a shared_ptr because the progress callback sets it and the download coroutine
  // reads it after the transfer has ended.
  bool raised = false;
};

// Turns the client's progress into the caller's, and stops the download as soon as it grows past
// `fileSize`: nothing beyond the published size is worth receiving.
ReceiveProgress secureDesktopUpdateServiceReportProgress(std::int64_t fileSize, UpdateProgressCallback onProgress, CancelToken cancel,
                               std::shared_ptr<OversizeFlag> oversize) {
  // Everything is captured by copy, as the callback runs after this function has returned. mutable
  // makes the copied token non-const inside the call.
  return [=](qint64 received, qint64 total) mutable {
    // With a published size of 1000, 1000 received bytes pass and 1001 stop the transfer. The flag
    // is raised before the cancel, so it is already set when the cancellation surfaces as a
    // failure in download().
    if (received > fileSize) {
      oversize->raised = true;
      cancel.cancel(QStringLiteral("artifact_size_mismatch"));
      return;
    }
    if (!onProgress) return;
    // A known total gives a fraction, 250 of 1000 being 0.25, and the clamp holds it at 1.0 if
    // more arrives than was announced. A total below 1 means the length is unknown: the fraction
    // stays 0.0 and the manifest's size stands in as the total, which also avoids a division by
    // zero.
    if (total >= 1) {
      onProgress(UpdateDownloadProgressBo{std::clamp(static_cast<double>(received) / static_cast<double>(total), 0.0, 1.0),
                                          received, total});
    } else {
      onProgress(UpdateDownloadProgressBo{0.0, received, fileSize});
    }
  };
}

// <cache>/updates/Quorvanta-<build>-<architecture>.pkg, the folder created. Throws FileSystemError.
QString installerPath(const QString& cacheDirectory, const UpdateManifestBo& manifest) {
  const QString folder = QDir(cacheDirectory).filePath(QStringLiteral("updates"));
  createFolders(folder);
  // Build 317 for arm64 gives Quorvanta-317-arm64.pkg, so repeated downloads of one build share a
  // path and replace each other. The two-argument arg() fills both markers in one pass, so a "%1"
  // inside the architecture would not be expanded.
  return QDir(folder).filePath(
      QStringLiteral("Quorvanta-%1-%2.pkg").arg(QString::number(manifest.build), manifest.architecture));
}

}  // namespace

// The trusted hosts are computed from m_config, since the config parameter has been moved from by
// then. This relies on m_config being declared before m_trustedHosts in the class, because members
// are initialised in declaration order.
SecureDesktopUpdateService::SecureDesktopUpdateService(
    std::shared_ptr<HttpClient> mainClient, std::shared_ptr<ClientBuildService> clientBuild, AppConfig config,
    std::shared_ptr<HttpClient> downloadClient, std::shared_ptr<FileService> files,
    std::shared_ptr<ExternalLinkService> links, std::shared_ptr<PreferenceStore> preferences,
    std::shared_ptr<ApplicationLifecycleService> lifecycle, std::shared_ptr<WindowsAuthenticodeVerifier> authenticode)
    : m_mainClient(std::move(mainClient)),
      m_clientBuild(std::move(clientBuild)),
      m_config(std::move(config)),
      m_downloadClient(std::move(downloadClient)),
      m_files(std::move(files)),
      m_links(std::move(links)),
      m_preferences(std::move(preferences)),
      m_lifecycle(std::move(lifecycle)),
      m_authenticode(std::move(authenticode)),
      m_trustedHosts(trustedArtifactHosts(m_config)) {}

// Leaves allowInsecure at its default of false, so plain http links are refused.
bool SecureDesktopUpdateService::isTrusted(const QUrl& link) const {
  return isTrustedArtifactLink(link, m_trustedHosts);
}

// Everything a coroutine below needs of the service is copied before its first suspension, so a
// call already running does not depend on the service staying alive.

Task<Result<UpdateCheckBo>> SecureDesktopUpdateService::check(UpdateChannelBo channel) {
  const DiagnosticContext context = updatesContext(DiagnosticAction::check);
  // Without a key no signature could be verified, so no request is sent. The error is not
  // retryable because trying again would not change the configuration.
  if (m_config.updatePublicKey.trimmed().isEmpty())
    co_return diagnosticFailure(error(AppErrorCode::serviceUnavailable, kNotConfigured, false), context);

  auto checking = guarded(
      context,
      [clientBuild = m_clientBuild, client = m_mainClient, url = m_config.updatesUrl.trimmed(),
       verifier = UpdateManifestVerifier(m_config.updatePublicKey, m_trustedHosts), channel]() -> Task<UpdateCheckBo> {
        // The build is read once and serves both the query and the verification, so the answer is
        // judged against the same build that was sent.
        const ClientBuildBo build = co_await clientBuild->read();
        const HttpResponse response = co_await client->send(versionCheckRequest(url, build, channel));
        co_return readCheck(response.json(), build, verifier);
      },
      checkFailure);
  co_return co_await std::move(checking);
}

Task<Result<DownloadedUpdateBo>> SecureDesktopUpdateService::download(UpdateManifestBo manifest,
                                                                       UpdateProgressCallback onProgress) {
  const DiagnosticContext context = updatesContext(DiagnosticAction::download);
  // The manifest comes from the caller, so its link is tested again before any folder is created
  // or request sent.
  if (!isTrusted(manifest.artifactUrl))
    co_return diagnosticFailure(AppError::validation(QString::fromUtf8(kUntrustedOrigin)), context);

  const std::shared_ptr<HttpClient> client = m_downloadClient;
  const std::shared_ptr<WindowsAuthenticodeVerifier> authenticode = m_authenticode;
  const Result<AppDirectoriesBo> folders = co_await m_files->appDirectories();
  if (folders.isFailure()) co_return diagnosticFailure(folders.error(), context);

  auto downloading = guarded(
      context,
      [client, authenticode, manifest, onProgress,
       cacheDirectory = folders.value().cacheDirectory]() -> Task<DownloadedUpdateBo> {
        // Declared outside the try block so that the handler can delete the file; it stays empty
        // until the path is known.
        QString partial;
        try {
          const QString target = installerPath(cacheDirectory, manifest);
          partial = target + QStringLiteral(".partial");
          // Clears what an interrupted download left. It also removes a symbolic link at that
          // name, so the new bytes are not written through it into another file.
          removeEntry(partial);

          CancelToken cancel;
          const auto oversize = std::make_shared<OversizeFlag>();
          try {
            co_await client->download(artifactRequest(manifest.artifactUrl, cancel), partial,
                                      secureDesktopUpdateServiceReportProgress(manifest.fileSize, onProgress, cancel, oversize));
          } catch (const HttpFailure&) {
            // Once the flag is raised, the failure is the effect of our own cancel and is
            // swallowed, so the user hears of a wrong size and not of a bad connection. Any other
            // HttpFailure goes on to downloadFailure.
            if (!oversize->raised) throw;
          }
          // The flag counts even if the transfer ended without an exception. A short file fails
          // the comparison, and so does a missing one, whose size is 0 while an accepted
          // manifest's size is positive. The cheap size test precedes hashing, and hashing
          // precedes the signature check in a separate process.
          if (oversize->raised || QFileInfo(partial).size() != manifest.fileSize) throw kSizeMismatch;
          if (sha256Of(partial) != manifest.sha256) throw kChecksumMismatch;
          // The signature is checked under the partial name, so a rejected file never carries the
          // final one. A check that could not be run also answers false.
          const bool signatureValid = co_await authenticode->verify(partial, manifest.codeSigningIdentity);
          if (!signatureValid) throw kSignatureInvalid;

          // Comes last on purpose: until here an installer from an earlier download stays
          // untouched under the final name.
          replaceWith(partial, target);
        } catch (...) {
          // Covers each way out of the block above, then rethrows the original exception so that
          // downloadFailure can still sort it by type.
          discardPartial(partial);
          throw;
        }
        co_return DownloadedUpdateBo{manifest};
      },
      downloadFailure);
  co_return co_await std::move(downloading);
}

Task<Result<void>> SecureDesktopUpdateService::openMacDownload(UpdateManifestBo manifest) {
  // Refuses other platforms as well as untrusted links, both with the same message, before the
  // browser is involved.
  if (manifest.platform != QLatin1String("macos") || !isTrusted(manifest.artifactUrl))
    co_return diagnosticFailure(AppError::validation(QString::fromUtf8(kUntrustedOrigin)),
                                updatesContext(DiagnosticAction::download));
  const std::shared_ptr<ExternalLinkService> links = m_links;
  Result<void> opened = co_await links->open(manifest.artifactUrl);
  co_return opened;
}

Task<Result<void>> SecureDesktopUpdateService::install(DownloadedUpdateBo downloaded) {
  const DiagnosticContext context = updatesContext(DiagnosticAction::install);
  // This method is not a coroutine: it returns guarded's task directly. The lambda therefore owns
  // copies of all it uses, context included, because the locals here end with the call.
  return guarded(
      context,
      [clientBuild = m_clientBuild, client = m_mainClient, url = m_config.updatesUrl.trimmed(),
       release = downloaded.manifest.build, context]() -> Task<Result<void>> {
        const ClientBuildBo build = co_await clientBuild->read();
        const HttpResponse response = co_await client->send(releaseValidationRequest(url, release, build));
        const Json& body = response.json();
        // Only a JSON true counts as valid; a missing field, the string "true" or the number 1
        // reads as withdrawn. The tests run left to right, so the value is fetched only once it is
        // known to be a boolean.
        const bool valid = body.is_object() && body.contains("valid") && body["valid"].is_boolean() &&
                           body["valid"].get<bool>();
        // A valid release still cannot be installed: automatic installation is not enabled.
        co_return diagnosticFailure(
            AppError::validation(QString::fromUtf8(valid ? kInstallNotEnabled : kReleaseWithdrawn)), context);
      },
      installFailure);
}

Task<PostUpdateVerification> SecureDesktopUpdateService::verifyPendingUpdate() {
  const std::shared_ptr<PreferenceStore> preferences = m_preferences;
  const std::shared_ptr<ClientBuildService> clientBuild = m_clientBuild;
  std::optional<int> pending;
  try {
    pending = preferences->getInt(kPendingUpdateBuildKey);
  } catch (...) {
    // Not an integer: no record this client can compare with.
  }
  // A missing or unreadable build number ends the check before anything is removed from the
  // preferences.
  if (!pending) co_return PostUpdateVerification::none;

  // The record is used once, whatever the outcome; a removal the store refuses is not retried.
  try {
    // The build goes first because it alone triggers this check; if the second removal fails, the
    // leftover version does not bring the verification back at the next start.
    co_await preferences->remove(kPendingUpdateBuildKey);
    co_await preferences->remove(kPendingUpdateVersionKey);
  } catch (...) {
  }
  try {
    const ClientBuildBo build = co_await clientBuild->read();
    // A later build also counts as success: with 317 pending, running 317 or 320 succeeds and 316
    // fails.
    co_return build.build >= *pending ? PostUpdateVerification::success : PostUpdateVerification::failed;
  } catch (...) {
    // The running build cannot be told, so the pending update is not confirmed.
    co_return PostUpdateVerification::failed;
  }
}

Task<Result<void>> SecureDesktopUpdateService::openDownloadPage() {
  const std::shared_ptr<ExternalLinkService> links = m_links;
  Result<void> opened = co_await links->open(QUrl(m_config.downloadUrl.trimmed()));
  co_return opened;
}

void SecureDesktopUpdateService::exitApplication() { m_lifecycle->exitProcess(0); }

}  // namespace qv
