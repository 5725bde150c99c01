// The button that offers a QvAction in toasts and state panels: the action's label, enabled and
// never loading, in the host's tone and size; without a command it shows its inactive look.
#pragma once

#include "views/components/qv_action.h"
#include "views/components/qv_button.h"

#include <functional>
#include <optional>

namespace qv {

inline QvButton::Params qvActionButtonParams(const std::optional<QvAction>& action, QvButtonTone tone,
                                             QvButtonSize size, std::function<void()> onPressed) {
  return {.label = action ? action->label : QString(),
          .tone = tone,
          .size = size,
          .variant = QvButtonVariant::text,
          .loading = false,
          .enabled = true,
          .onPressed = std::move(onPressed)};
}

}  // namespace qv
