// The popover's card.
#include "views/components/qv_popover.h"

namespace qv {

namespace {

// Dresses the overlay card as a popover, with construction and setParams deriving the style from
// the content insets in the same way.
QvOverlayCard::Style popoverStyle(const QMargins& insets) {
  return {.border = tokens::border, .radius = tokens::radiusLarge, .insets = insets, .shadow = tokens::shadowMedium};
}

}  // namespace

// The base is built before m_params, so params is still whole when its insets and width are read.
QvPopover::QvPopover(Params params, QWidget* parent)
    : QvOverlayCard(popoverStyle(params.contentInsets), params.width, parent), m_params(std::move(params)) {
  setHeightLimit(kMaxHeight);
  setContent(m_params.child);
}

void QvPopover::setParams(Params params) {
  m_params = std::move(params);
  setCardStyle(popoverStyle(m_params.contentInsets));
  setPreferredWidth(m_params.width);
  setContent(m_params.child);
}

}  // namespace qv
