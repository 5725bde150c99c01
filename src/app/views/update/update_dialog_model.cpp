// Texts, parts and actions of the update dialog by update state.
#include "views/update/update_dialog_model.h"

#include "core/support_error_codes.h"

namespace qv {

namespace {

// Binary unit: 1024 × 1024 bytes, although the text built from it says MB.
constexpr std::int64_t kMebibyte = 1'048'576;


// Statuses without a progress line fall to the default and give an empty string; of() asks for a
// text only when the progress section shows.
QString statusText(UpdateStatus status) {
  switch (status) {
    case UpdateStatus::preparing:
      return QStringLiteral("Preparando actualización…");
    case UpdateStatus::downloading:
      return QStringLiteral("Descargando actualización…");
    case UpdateStatus::verifying:
      return QStringLiteral("Verificando actualización…");
    case UpdateStatus::installing:
      return QStringLiteral("Preparando instalación…");
    case UpdateStatus::restarting:
      return QStringLiteral("Reiniciando Quorvanta…");
    case UpdateStatus::failed:
      return QStringLiteral("No hemos podido completar la actualización.");
    default:
      return {};
  }
}

}  // namespace

// The unit is chosen before rounding: 1,572,864 bytes / 1,048,576 gives "1.5 MB", while 1,048,575
// bytes is still below the limit and gives "1024.0 KB". QString::number ignores the locale, so the
// decimal separator stays a point in the Spanish texts.
QString UpdateDialogModel::sizeText(std::int64_t bytes) {
  if (bytes < kMebibyte) return QString::number(static_cast<double>(bytes) / 1024.0, 'f', 1) + QStringLiteral(" KB");
  return QString::number(static_cast<double>(bytes) / static_cast<double>(kMebibyte), 'f', 1) + QStringLiteral(" MB");
}

// A blocking state shows the dialog even without a manifest; an optional release or a hand-over
// step needs one, since the texts then name its version.
bool UpdateDialogModel::isShown(const UpdateState& state) {
  if (state.blocksApplication()) return true;
  return state.manifest() && (state.status == UpdateStatus::optionalAvailable || isHandOverStep(state.status));
}

// Derives a few flags from the state first, then fills each part from them. The manifest may be
// null throughout, so each use of it is guarded.
UpdateDialogModel UpdateDialogModel::of(const UpdateState& state) {
  const UpdateManifestBo* manifest = state.manifest();
  const UpdateStatus status = state.status;
  const bool checking = status == UpdateStatus::checking;
  const bool forced = state.forcedByServer || state.isMandatory();
  const bool busy = isUpdateBusy(status);
  const bool mac = manifest && manifest->platform == QStringLiteral("macos");
  // A failed update can be left for later only when its manifest is known. The same flag drives
  // the dismiss button and Escape, so the two cannot disagree.
  const bool dismissable =
      !state.forcedByServer && !state.isMandatory() &&
      (status == UpdateStatus::optionalAvailable || status == UpdateStatus::manualInstall ||
       (status == UpdateStatus::failed && manifest));

  UpdateDialogModel model;
  // Checking is tested before forced here and in the texts below, so a forced check does not
  // announce a version before its result is in.
  if (checking) {
    model.title = QStringLiteral("Comprobando actualizaciones");
  } else if (forced) {
    model.title = QStringLiteral("Nueva versión de Quorvanta");
  } else {
    model.title = QStringLiteral("Nueva versión Beta disponible");
  }
  if (checking) {
    model.subtitle = QStringLiteral("Un momento, estamos validando esta versión.");
  } else if (!manifest) {
    model.subtitle = QStringLiteral("Quorvanta necesita actualizarse.");
  } else {
    model.subtitle = QStringLiteral("Quorvanta ") + manifest->version + QStringLiteral(" ya está disponible.");
  }
  // The manual step comes before the forced case: a mandatory release waiting for a manual install
  // must still explain how to do it.
  if (checking) {
    model.text = QStringLiteral("Esta comprobación protege la compatibilidad y la seguridad de tus datos.");
  } else if (status == UpdateStatus::manualInstall) {
    model.text = QStringLiteral(
        "Cierra Quorvanta, abre el DMG descargado y arrastra Quorvanta a Aplicaciones. Después abre la nueva versión.");
  } else if (forced) {
    model.text = QStringLiteral("Para continuar utilizando Quorvanta necesitas instalar esta actualización.");
  } else {
    model.text = QStringLiteral("Puedes instalarla ahora o continuar trabajando.");
  }
  model.showsActivity = checking;
  // Outside the signed part of the manifest: never more than plain text.
  if (manifest && !manifest->releaseNotes.trimmed().isEmpty()) model.releaseNotes = manifest->releaseNotes;
  if (manifest) model.sizeLine = QStringLiteral("Tamaño: ") + sizeText(manifest->fileSize);

  model.showsProgressSection = busy || status == UpdateStatus::failed;
  if (model.showsProgressSection) {
    model.showsProgressBar = status == UpdateStatus::downloading || status == UpdateStatus::verifying;
    model.progress = state.progress;
    model.statusLine = statusText(status);
    // Without a known total the line stays empty instead of reading "de 0.0 KB".
    if (state.totalBytes > 0)
      model.bytesLine = sizeText(state.receivedBytes) + QStringLiteral(" de ") + sizeText(state.totalBytes);
    if (state.error) {
      model.errorLine = state.error->message() + QStringLiteral(" · Código ") +
                        SupportErrorCodes::forError(*state.error, QStringLiteral("updates"));
    }
  }

  model.showsButtons = !checking;
  model.showsDismiss = model.showsButtons && dismissable;
  model.buttonsEnabled = !busy;
  if (mac && status != UpdateStatus::failed) {
    model.primaryLabel =
        status == UpdateStatus::manualInstall ? QStringLiteral("Volver a descargar") : QStringLiteral("Descargar DMG");
  } else if (status == UpdateStatus::readyToInstall) {
    model.primaryLabel = QStringLiteral("Instalar y reiniciar");
  } else if (status == UpdateStatus::failed) {
    model.primaryLabel = QStringLiteral("Reintentar");
  } else {
    model.primaryLabel = QStringLiteral("Actualizar ahora");
  }
  // A failure without a manifest has nothing to download, so retrying means checking again.
  if (status == UpdateStatus::readyToInstall) {
    model.primaryAction = UpdateDialogAction::install;
  } else if (status == UpdateStatus::failed && !manifest) {
    model.primaryAction = UpdateDialogAction::forcedCheck;
  } else {
    model.primaryAction = UpdateDialogAction::download;
  }
  model.showsExit = forced && !checking;

  // Kept apart from primaryAction, which falls back to download even where its button is disabled
  // or hidden. Here the remaining statuses keep none, so Enter cannot start a second download
  // while one is running.
  switch (status) {
    case UpdateStatus::required:
    case UpdateStatus::optionalAvailable:
    case UpdateStatus::manualInstall:
      model.enterAction = UpdateDialogAction::download;
      break;
    case UpdateStatus::failed:
      model.enterAction = manifest ? UpdateDialogAction::download : UpdateDialogAction::forcedCheck;
      break;
    case UpdateStatus::readyToInstall:
      model.enterAction = UpdateDialogAction::install;
      break;
    default:
      break;
  }
  model.escapeDismisses = dismissable;
  return model;
}

}  // namespace qv
