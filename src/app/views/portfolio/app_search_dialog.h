// The app search dialog: where the user finds a store app and adds it to the portfolio. It is a
// view over the app search of the portfolio holder: the dialog owns the input (text, "Buscar
// por", "País"), the notice under them, the chosen row with its target folder and the retry
// cooldown; the holder owns the search itself (validation, debounce, both phases, paging, retry
// timing, history). The dialog never awaits a search; it renders the latest state. Only the add
// is awaited, and its answer closes the panel only while the dialog is there and the same row is
// still chosen. In demo mode "Añadir" closes the dialog and hands over to the demo add callback,
// one event-loop turn later.
#pragma once

#include "core/app_error.h"
#include "core/clock.h"
#include "entities/portfolio/app_search_mode.h"
#include "entities/portfolio/app_search_result_bo.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QBoxLayout;
class QLabel;
class QLineEdit;
class QStackedWidget;

namespace qv {

class AppContextCubit;
class AppSearchHistoryMenu;
class AppSearchSheet;
class AppSearchSkeleton;
class ExperienceCubit;
class PortfolioCubit;
class PortfolioState;
class QvButton;
class QvDivider;
class QvIconButton;
class SearchMessage;
class SearchResultRow;
template <typename T>
class QvDropdownSelector;

class AppSearchDialog final : public QWidget {
  Q_OBJECT

 public:
  struct Params {
    Clock* clock = &systemClock();              // what the retry moment is compared with
    Scheduler* scheduler = &systemScheduler();  // ends the retry cooldown
    std::function<void()> onClose = {};         // the close button
    // "Añadir" in demo mode, one event-loop turn after the dialog was closed.
    std::function<void()> onDemoAdd = {};
  };

  // Reads the portfolio, market-context and experience holders provided above `parent`.
  AppSearchDialog(Params params, QWidget* parent);

  // The dialog's own choices.
  AppSearchMode mode() const { return m_mode; }
  QString storefront() const { return m_storefront; }
  bool storefrontChosen() const { return m_storefrontChosen; }
  std::optional<QString> notice() const { return m_notice; }
  std::optional<AppSearchResultBo> selectedResult() const { return m_selected; }
  bool retryCoolingDown() const { return m_coolingDown; }

  QvIconButton* closeButton() const { return m_close; }
  QWidget* demoNotice() const { return m_demoNotice; }
  QLineEdit* searchInput() const { return m_input; }
  AppSearchHistoryMenu* historyMenu() const { return m_history; }
  QvDropdownSelector<AppSearchMode>* modeSelect() const { return m_modeSelect; }
  QvDropdownSelector<QString>* storefrontSelect() const { return m_storefrontSelect; }
  QvDropdownSelector<QString>* platformSelect() const { return m_platformSelect; }
  QLabel* noticeLabel() const { return m_noticeLabel; }
  // The result area shows one of these.
  QStackedWidget* resultArea() const { return m_results; }
  SearchMessage* message() const { return m_message; }
  AppSearchSkeleton* skeleton() const { return m_skeleton; }
  // The rows in their order on screen; the row of a search key, or null.
  std::vector<SearchResultRow*> rows() const;
  SearchResultRow* row(const QString& searchKey) const { return m_rows.value(searchKey); }
  // The status footer.
  QvButton* orderingButton() const { return m_ordering; }
  QLabel* statusLabel() const { return m_status; }
  QWidget* statusSpinner() const { return m_statusSpinner; }
  QLabel* errorLabel() const { return m_error; }
  QvButton* retryButton() const { return m_retry; }
  QWidget* pager() const { return m_pager; }
  QvButton* previousButton() const { return m_previous; }
  QLabel* pagerLabel() const { return m_pagerLabel; }
  QvButton* nextButton() const { return m_next; }

 private:
  void build();
  QWidget* buildSearchField();
  QWidget* buildSelects();
  QWidget* buildFooter();

  // The entry points of a search: typing, "Buscar por", "País", and a history pick.
  void runSearch();
  void adoptPickedSearch();
  // A storefront the loaded catalogue lacks gives way to its first one, with the history notice.
  void keepStorefrontInCatalogue();

  void beginAdd(const AppSearchResultBo& result);
  void save();
  void cancelAdd();

  void render();
  void renderSelects();
  void renderResults(const PortfolioState& state);
  void renderRows(const PortfolioState& state);
  void renderFooter(const PortfolioState& state);
  void followRetryMoment(const PortfolioState& state);

  Params m_params;
  QPointer<PortfolioCubit> m_portfolio;
  QPointer<AppContextCubit> m_appContext;
  QPointer<ExperienceCubit> m_experience;

  AppSearchMode m_mode = AppSearchMode::automatic;
  QString m_storefront = QStringLiteral("us");
  bool m_storefrontChosen = false;
  std::optional<QString> m_notice;
  std::optional<AppSearchResultBo> m_selected;
  QString m_targetFolder;  // empty: no folder
  // The portfolio error when the panel opened: only a later one is the panel's own.
  std::optional<AppError> m_errorAtPanelOpen;
  std::optional<Instant> m_retryMoment;
  bool m_coolingDown = false;
  TimerHandle m_cooldown;

  QvIconButton* m_close = nullptr;
  QWidget* m_demoNotice = nullptr;
  QLineEdit* m_input = nullptr;
  AppSearchHistoryMenu* m_history = nullptr;
  QvDropdownSelector<AppSearchMode>* m_modeSelect = nullptr;
  QvDropdownSelector<QString>* m_storefrontSelect = nullptr;
  QvDropdownSelector<QString>* m_platformSelect = nullptr;
  QLabel* m_noticeLabel = nullptr;
  QStackedWidget* m_results = nullptr;
  SearchMessage* m_message = nullptr;
  AppSearchSkeleton* m_skeleton = nullptr;
  QWidget* m_list = nullptr;
  QBoxLayout* m_listLayout = nullptr;
  QHash<QString, SearchResultRow*> m_rows;
  std::vector<QvDivider*> m_dividers;
  QStringList m_rowOrder;
  QvButton* m_ordering = nullptr;
  QWidget* m_statusSpinner = nullptr;
  QLabel* m_status = nullptr;
  QLabel* m_error = nullptr;
  QvButton* m_retry = nullptr;
  QWidget* m_pager = nullptr;
  QvButton* m_previous = nullptr;
  QLabel* m_pagerLabel = nullptr;
  QvButton* m_next = nullptr;
};

// What the home page gives to open the dialog.
struct AppSearchSheetParams {
  Clock* clock;
  Scheduler* scheduler;
  PortfolioCubit* portfolio;
  AppContextCubit* appContext;
  ExperienceCubit* experience;
  std::function<void()> onClosed;   // once, however it closes
  std::function<void()> onDemoAdd;  // see AppSearchDialog::Params
};

// Shows the dialog on its sheet over `anchor`'s window, with the three holders provided to it,
// and focuses the search field. The sheet also closes when the portfolio's search is closed
// from elsewhere (the workspace's close action).
AppSearchSheet* showAppSearchSheet(QWidget* anchor, AppSearchSheetParams params);

}  // namespace qv
