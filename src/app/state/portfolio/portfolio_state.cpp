// Copying the portfolio state with changes, and the selected entry.
#include "state/portfolio/portfolio_state.h"

#include <atomic>

namespace qv {
namespace {

// The counter is atomic and incremented before it is returned, so states made on different threads
// still get distinct numbers, the first being 1.
std::uint64_t nextPortfolioIdentity() {
  static std::atomic<std::uint64_t> counter{0};
  return ++counter;
}

// For plain fields. With an optional field T would have to be both the optional and its content,
// so deduction fails and the overload below is used.
template <typename T>
void take(T& field, const std::optional<T>& value) {
  if (value) field = *value;
}

// For fields that are optional themselves. An absent value means "unchanged", so this can never
// empty a field; that is what the clear flags are for.
template <typename T>
void take(std::optional<T>& field, const std::optional<T>& value) {
  if (value) field = value;
}

}  // namespace

// Two default-made states have equal fields but different identities, so they compare unequal.
PortfolioState::PortfolioState() : m_identity(nextPortfolioIdentity()) {}

PortfolioState PortfolioState::copyWith(const Changes& c) const {
  PortfolioState next = *this;
  // The copy above brought the old identity along. Without a new one the result would compare
  // equal to this state.
  next.m_identity = nextPortfolioIdentity();
  // One line for each field of Changes: a field added there but not here would compile, and its
  // new value would be silently dropped.
  take(next.loadStatus, c.loadStatus);
  take(next.operationStatus, c.operationStatus);
  take(next.searchStatus, c.searchStatus);
  take(next.overview, c.overview);
  take(next.searchResults, c.searchResults);
  take(next.searchHistory, c.searchHistory);
  take(next.searchOrderingChanged, c.searchOrderingChanged);
  take(next.searchMode, c.searchMode);
  take(next.searchStorefront, c.searchStorefront);
  take(next.searchQuery, c.searchQuery);
  take(next.searchOpen, c.searchOpen);
  take(next.localSearchStatus, c.localSearchStatus);
  take(next.refreshSearchStatus, c.refreshSearchStatus);
  take(next.searchPage, c.searchPage);
  take(next.searchCount, c.searchCount);
  take(next.searchPageSize, c.searchPageSize);
  take(next.searchAuthoritative, c.searchAuthoritative);
  take(next.localSearchError, c.localSearchError);
  take(next.refreshSearchError, c.refreshSearchError);
  take(next.searchRetryAtUtc, c.searchRetryAtUtc);
  take(next.refreshing, c.refreshing);
  take(next.stale, c.stale);
  take(next.onboardingSeen, c.onboardingSeen);
  take(next.expandedFolderUuids, c.expandedFolderUuids);
  take(next.selectedItemUuid, c.selectedItemUuid);
  take(next.error, c.error);
  take(next.notice, c.notice);
  take(next.deleteImpact, c.deleteImpact);
  take(next.deleteImpactStatus, c.deleteImpactStatus);
  if (c.clearError) next.error.reset();
  if (c.clearNotice) next.notice.reset();
  if (c.clearSearchErrors) {
    next.localSearchError.reset();
    next.refreshSearchError.reset();
    next.searchRetryAtUtc.reset();
  }
  if (c.clearSelectedItem) next.selectedItemUuid.reset();
  // Only the impact is dropped; deleteImpactStatus keeps its value unless the same call sets it.
  if (c.clearDeleteImpact) next.deleteImpact.reset();
  return next;
}

// Looks the uuid up in the current overview on each call, so the result follows a replaced
// overview, and returns a copy of the first match.
std::optional<PortfolioItemBo> PortfolioState::selectedItem() const {
  if (!selectedItemUuid) return std::nullopt;
  for (const auto& item : overview.items)
    if (item.uuid == *selectedItemUuid) return item;
  return std::nullopt;
}

}  // namespace qv
