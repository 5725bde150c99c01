#include "entities/portfolio/portfolio_item_bo.h"

namespace qv {
namespace {

// A blank alias never names an entry: the mapper shows the store title for one, and a later
// change (pausing it, say) must not turn the name blank.
std::optional<QString> namingAlias(const std::optional<QString>& alias) {
  if (alias && !alias->trimmed().isEmpty()) return alias;
  return std::nullopt;
}

}  // namespace

PortfolioItemBo PortfolioItemBo::copyWith(const Changes& c) const {
  PortfolioItemBo next = *this;

  next.alias = c.clearAlias ? std::nullopt : (c.alias ? c.alias : alias);

  std::optional<QString> chosenName;
  if (c.name) chosenName = c.name;
  else if (c.clearAlias) chosenName = officialName;
  else chosenName = namingAlias(c.alias ? c.alias : alias);
  if (chosenName) next.name = *chosenName;

  if (c.clearFolder) next.folderUuid.reset();
  else if (c.folderUuid) next.folderUuid = c.folderUuid;

  if (c.paused) next.paused = *c.paused;
  if (c.favorite) next.favorite = *c.favorite;
  if (c.sortOrder) next.sortOrder = *c.sortOrder;
  return next;
}

}  // namespace qv
