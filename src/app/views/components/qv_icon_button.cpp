// QvIconButton: an iconOnly QvButton.
#include "views/components/qv_icon_button.h"

namespace qv {

// Translates the icon button's parameters into the base button's, at construction and on every
// later update, fixing the icon-only variant and an empty label.
QvIconButton::QvIconButton(Params params, QWidget* parent) : QvButton(buttonParams(std::move(params)), parent) {}

void QvIconButton::setParams(Params params) { QvButton::setParams(buttonParams(std::move(params))); }

// Static, as the constructor calls it for the base class's argument, before this object's own part
// exists.
QvButton::Params QvIconButton::buttonParams(Params params) {
  return QvButton::Params{
      .label = {},
      .tone = params.tone,
      .size = params.size,
      .variant = QvButtonVariant::iconOnly,
      .icon = params.icon,
      .loading = params.loading,
      .enabled = params.enabled,
      .tooltip = std::move(params.tooltip),
      .onPressed = std::move(params.onPressed),
      .onMenuPressed = {},
  };
}

}  // namespace qv
