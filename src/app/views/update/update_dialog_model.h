// What the update dialog says and offers for one update state: texts, which parts show, the
// buttons with their actions, and what Enter and Escape do. Pure, so every state can be checked
// without widgets.
#pragma once

#include "state/update/update_state.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace qv {

enum class UpdateDialogAction { none, download, forcedCheck, install };

struct UpdateDialogModel {
  QString title;
  QString subtitle;
  QString text;
  bool showsActivity = false;  // while checking
  QString releaseNotes;  // plain text; empty: no "Novedades"
  QString sizeLine;  // "Tamaño: …"; empty without a release
  bool showsProgressSection = false;  // busy or failed
  bool showsProgressBar = false;  // downloading and verifying
  double progress = 0;
  QString statusLine;
  QString bytesLine;  // "1.5 MB de 12.0 MB"; empty without a total
  QString errorLine;  // message · Código support code; empty without an error
  bool showsButtons = false;  // not while checking
  bool showsDismiss = false;  // "Ahora no"
  bool buttonsEnabled = true;  // both off while busy
  QString primaryLabel;
  UpdateDialogAction primaryAction = UpdateDialogAction::none;
  bool showsExit = false;  // "Salir de Quorvanta"
  UpdateDialogAction enterAction = UpdateDialogAction::none;
  bool escapeDismisses = false;

  static UpdateDialogModel of(const UpdateState& state);
  // Whether the dialog is shown at all for `state`.
  static bool isShown(const UpdateState& state);
  // Below 1 MiB in KB, else in MB, one decimal with a point: "500.0 KB", "1.0 MB".
  static QString sizeText(std::int64_t bytes);
};

}  // namespace qv
