// What the portfolio shows: the overview and its loading, the selection and open folders, the
// running edit, the add-app search panel, and the feedback (error, notice) the view shows once.
#pragma once

#include "core/app_error.h"
#include "core/clock.h"
#include "entities/portfolio/app_search_mode.h"
#include "entities/portfolio/app_search_result_bo.h"
#include "entities/portfolio/portfolio_item_bo.h"
#include "entities/portfolio/portfolio_overview_bo.h"
#include "entities/research/tracked_app_delete_impact_bo.h"
#include "services/portfolio/app_search_history_entry.h"

#include <QList>
#include <QSet>
#include <QString>

#include <cstdint>
#include <optional>

namespace qv {

enum class PortfolioLoadStatus { initial, loading, loaded, error };
// The running or last edit; one edit runs at a time.
enum class PortfolioOperationStatus { idle, loading, loaded, error };
enum class PortfolioSearchStatus { idle, loading, loaded, empty, error };

inline constexpr int kPortfolioSearchPageSize = 50;

// Every field is readable; a changed state is made with copyWith only. States compare by
// identity: a copy is the same state, every copyWith makes a new one, so each emitted state
// reaches the listeners even when its fields equal those of the one before.
class PortfolioState {
 public:
  PortfolioLoadStatus loadStatus = PortfolioLoadStatus::initial;
  PortfolioOperationStatus operationStatus = PortfolioOperationStatus::idle;
  PortfolioSearchStatus searchStatus = PortfolioSearchStatus::idle;  // both search phases together
  PortfolioOverviewBo overview{};                                    // what is shown
  QList<AppSearchResultBo> searchResults{};                          // the rows shown
  QList<AppSearchHistoryEntry> searchHistory{};                      // newest first
  bool searchOrderingChanged = false;  // rows were kept in place against the backend's order
  AppSearchMode searchMode = AppSearchMode::automatic;
  QString searchStorefront = QStringLiteral("us");
  QString searchQuery{};
  bool searchOpen = false;  // the add-app search panel is open
  PortfolioSearchStatus localSearchStatus = PortfolioSearchStatus::idle;
  PortfolioSearchStatus refreshSearchStatus = PortfolioSearchStatus::idle;
  int searchPage = 1;
  int searchCount = 0;
  int searchPageSize = kPortfolioSearchPageSize;
  bool searchAuthoritative = false;  // the store's own answer arrived for this search
  std::optional<AppError> localSearchError{};
  std::optional<AppError> refreshSearchError{};
  std::optional<Instant> searchRetryAtUtc{};  // no page change or retry before this moment
  bool refreshing = false;  // a refresh runs while data is shown
  bool stale = false;       // the overview may be out of date (expired copy, failed refresh, offline)
  bool onboardingSeen = false;
  QSet<QString> expandedFolderUuids{};
  std::optional<QString> selectedItemUuid{};
  std::optional<AppError> error{};   // the last failure, until the view clears it
  std::optional<QString> notice{};   // a success notice code (portfolio_notice.h), likewise
  std::optional<TrackedAppDeleteImpactBo> deleteImpact{};
  PortfolioOperationStatus deleteImpactStatus = PortfolioOperationStatus::idle;

  // New values for some fields (absent = unchanged). The clear flags are applied after the
  // values, so a flag wins over a value given for the same field in the same call.
  struct Changes {
    std::optional<PortfolioLoadStatus> loadStatus = {};
    std::optional<PortfolioOperationStatus> operationStatus = {};
    std::optional<PortfolioSearchStatus> searchStatus = {};
    std::optional<PortfolioOverviewBo> overview = {};
    std::optional<QList<AppSearchResultBo>> searchResults = {};
    std::optional<QList<AppSearchHistoryEntry>> searchHistory = {};
    std::optional<bool> searchOrderingChanged = {};
    std::optional<AppSearchMode> searchMode = {};
    std::optional<QString> searchStorefront = {};
    std::optional<QString> searchQuery = {};
    std::optional<bool> searchOpen = {};
    std::optional<PortfolioSearchStatus> localSearchStatus = {};
    std::optional<PortfolioSearchStatus> refreshSearchStatus = {};
    std::optional<int> searchPage = {};
    std::optional<int> searchCount = {};
    std::optional<int> searchPageSize = {};
    std::optional<bool> searchAuthoritative = {};
    std::optional<AppError> localSearchError = {};
    std::optional<AppError> refreshSearchError = {};
    std::optional<Instant> searchRetryAtUtc = {};
    std::optional<bool> refreshing = {};
    std::optional<bool> stale = {};
    std::optional<bool> onboardingSeen = {};
    std::optional<QSet<QString>> expandedFolderUuids = {};
    std::optional<QString> selectedItemUuid = {};
    std::optional<AppError> error = {};
    std::optional<QString> notice = {};
    std::optional<TrackedAppDeleteImpactBo> deleteImpact = {};
    std::optional<PortfolioOperationStatus> deleteImpactStatus = {};
    bool clearError = false;
    bool clearNotice = false;
    bool clearSearchErrors = false;  // both phase errors and the retry moment
    bool clearSelectedItem = false;
    bool clearDeleteImpact = false;

    // Whether these changes touch the selection.
    bool changesSelection() const { return selectedItemUuid.has_value() || clearSelectedItem; }
  };

  PortfolioState();

  PortfolioState copyWith(const Changes& changes) const;

  // The entry of the overview whose uuid is selected; none when that uuid is no longer there.
  std::optional<PortfolioItemBo> selectedItem() const;

  bool operator==(const PortfolioState& other) const { return m_identity == other.m_identity; }

 private:
  std::uint64_t m_identity;
};

}  // namespace qv
