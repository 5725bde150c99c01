// A request to show one toast through the shell's overlay host. A request with the id of a toast
// still shown takes its place; the host decides how long a toast stays.
#pragma once

#include "views/components/qv_action.h"

#include <QString>

#include <functional>
#include <optional>

namespace qv {

enum class QvToastTone { success, info, warning, danger };

struct QvToastRequest {
  QString id;
  QString message;
  QvToastTone tone = QvToastTone::info;
  bool persistent = false;          // stays until the user closes it
  std::optional<double> progress = {};  // 0 to 1, a bar under the message
  std::optional<QvAction> action = {};  // a button in the toast
  std::function<void()> onAction = {};  // run when that button is pressed
};

}  // namespace qv
