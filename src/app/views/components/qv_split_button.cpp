// QvSplitButton: a primary, medium QvButton of the split variant.
#include "views/components/qv_split_button.h"

namespace qv {

// Narrows the general button to one look: construction and updates both pass through buttonParams,
// which fixes tone, size and variant and hands on the rest. The base class does all the drawing
// and pressing.
QvSplitButton::QvSplitButton(Params params, QWidget* parent) : QvButton(buttonParams(std::move(params)), parent) {}

void QvSplitButton::setParams(Params params) { QvButton::setParams(buttonParams(std::move(params))); }

// Takes the parameters by value so that the label and both callbacks can be moved on.
QvButton::Params QvSplitButton::buttonParams(Params params) {
  return QvButton::Params{
      .label = std::move(params.label),
      .tone = QvButtonTone::primary,
      .size = QvButtonSize::medium,
      .variant = QvButtonVariant::split,
      .icon = params.icon,
      .loading = params.loading,
      .enabled = params.enabled,
      .tooltip = {},
      .onPressed = std::move(params.onPressed),
      .onMenuPressed = std::move(params.onMenuPressed),
  };
}

}  // namespace qv
