// The holder of the add-keywords sheet for one market context. Typing becomes a search 450 ms
// after the last edit (3 to 128 code points after trimming and collapsing whitespace); the
// backend pages (at most 5 pages) and sorts; the user keeps up to 100 candidates and adds them in
// one batch to the context's tracked keywords. One search runs at a time and the newest wish wins:
// a request generation drops an answer once the query or the sort changed, a save started or the
// holder closed, and a pending flag runs the newest wish when the running search ends. While a
// save runs every other operation is ignored. The locator's factory makes one per opening of the
// sheet, always over the REST services (demo mode too); the opener closes it after the sheet went.
#pragma once

#include "core/clock.h"
#include "core/cubit.h"
#include "core/generation.h"
#include "core/task.h"
#include "services/research/keyword_search_service.h"
#include "services/research/portfolio_research_service.h"
#include "state/keywords/keyword_picker_state.h"

#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace qv {

class KeywordPickerCubit final : public Cubit<KeywordPickerState> {
  Q_OBJECT

 public:
  static constexpr std::chrono::milliseconds kDebounce{450};
  static constexpr int kMinQueryLength = 3;
  static constexpr int kMaxQueryLength = 128;  // code points

  KeywordPickerCubit(std::shared_ptr<KeywordSearchService> search, std::shared_ptr<PortfolioResearchService> research,
                     QString contextUuid, QString ownerKey, Scheduler& scheduler = systemScheduler(),
                     QObject* parent = nullptr);

  const QString& contextUuid() const { return m_contextUuid; }

  // Trimmed, every run of whitespace one space; the case is kept.
  static QString normalize(const QString& text);
  // 3 to 128 code points, both included.
  static bool isValidQuery(const QString& normalized);

  // Every edit of the search field. The same normalised text again changes nothing.
  void changeQuery(const QString& text);
  // One server page on, or back; only after a loaded page and with no search running.
  Task<void> nextPage();
  Task<void> previousPage();
  // Ascending, then descending, then back to relevance for the same column; another column
  // starts ascending. Searches at once (no debounce) when the query is valid.
  void sortBy(KeywordCandidateSort sort);
  // The failed search again: same query, page and ordering.
  Task<void> retry();
  // Adds a candidate of the current rows unless it is tracked already, selected already (by uuid
  // or case-insensitive normalised keyword) or 100 are selected.
  void select(const KeywordCandidateBo& candidate);
  // Drops every selected candidate with exactly this keyword.
  void remove(const QString& keyword);
  bool isSelected(const QString& keyword, const std::optional<QString>& keywordUuid) const;
  // Adds the selection to the tracked keywords. True only when the server rejected none; the
  // rejected ones stay selected, the accepted rows are marked tracked and `result` keeps the
  // counts. A failure sets `saveError` and leaves selection and rows as they were.
  Task<bool> save();

  // Cancels the debounce and drops a search still running.
  void close() override;

 private:
  // Runs the pending search unless one is running; the last wish wins.
  Task<void> drain();
  void startDebounce();

  std::shared_ptr<KeywordSearchService> m_search;
  std::shared_ptr<PortfolioResearchService> m_research;
  QString m_contextUuid;
  QString m_ownerKey;
  Scheduler& m_scheduler;
  TimerHandle m_debounce;
  Generation m_requests;
  bool m_busy = false;     // a search is in flight
  bool m_pending = false;  // a search is wanted
};

}  // namespace qv
