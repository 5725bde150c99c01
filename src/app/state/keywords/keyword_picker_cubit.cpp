// Debounced, single-flight keyword searches, the selection and the batch add.
#include "state/keywords/keyword_picker_cubit.h"

#include <QPointer>
#include <QRegularExpression>

#include <exception>

namespace qv {

namespace {

using Status = KeywordSearchStatus;

// Turns edits, page moves and sort changes into server searches and sends the picked candidates as
// one batch. Edits reach `drain` through a debounce, the other triggers set `m_pending` and call
// it directly; `drain` lets one search run and starts another at its end if the flag was set
// meanwhile. `m_requests` is advanced by whatever makes a running answer stale, and an answer is
// emitted only while its ticket is current. `save` stops searching, then matches the server's
// rejections against the picks by uuid or by the lower-cased normalised text.
QString keywordPickerComparable(const QString& keyword) { return KeywordPickerCubit::normalize(keyword).toLower(); }

bool sameCandidate(const KeywordCandidateBo& a, const KeywordCandidateBo& b) {
  // Equal uuids settle it; a missing or different uuid does not, and the texts then decide, so a
  // free-text pick still matches a catalogue row.
  if (a.keywordUuid && b.keywordUuid && *a.keywordUuid == *b.keywordUuid) return true;
  return keywordPickerComparable(a.keyword) == keywordPickerComparable(b.keyword);
}

// The server lists a rejected keyword by its text or by its uuid.
bool isRejected(const KeywordCandidateBo& candidate, const QList<QString>& rejected) {
  const QString keyword = keywordPickerComparable(candidate.keyword);
  for (const QString& value : rejected) {
    if (candidate.keywordUuid && value == *candidate.keywordUuid) return true;
    if (keywordPickerComparable(value) == keyword) return true;
  }
  return false;
}

}  // namespace

KeywordPickerCubit::KeywordPickerCubit(std::shared_ptr<KeywordSearchService> search,
                                       std::shared_ptr<PortfolioResearchService> research, QString contextUuid,
                                       QString ownerKey, Scheduler& scheduler, QObject* parent)
    : Cubit(KeywordPickerState{}, parent),
      m_search(std::move(search)),
      m_research(std::move(research)),
      m_contextUuid(std::move(contextUuid)),
      m_ownerKey(std::move(ownerKey)),
      m_scheduler(scheduler) {}

QString KeywordPickerCubit::normalize(const QString& text) {
  // With Unicode properties `\s` also matches spaces beyond ASCII, such as the no-break space. "
  // photo \t editor " becomes "photo editor".
  static const QRegularExpression whitespace(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
  return text.trimmed().replace(whitespace, QStringLiteral(" "));
}

bool KeywordPickerCubit::isValidQuery(const QString& normalized) {
  // Counted in code points, not UTF-16 units: two emoji outside the basic plane have a QString
  // size of 4 but count as 2 here, below the minimum of 3.
  const qsizetype length = normalized.toUcs4().size();
  return length >= kMinQueryLength && length <= kMaxQueryLength;
}

void KeywordPickerCubit::changeQuery(const QString& text) {
  if (isClosed() || state().saving) return;
  const QString query = normalize(text);
  // Returns before the debounce is touched, so typing a trailing space neither restarts the wait
  // nor drops a running search.
  if (query == state().query) return;
  m_debounce.cancel();
  // Outdates a running search without stopping it: `m_busy` stays set until that call ends, and
  // its answer is then ignored.
  m_requests.next();
  m_pending = false;
  const bool valid = isValidQuery(query);
  emit(state().copyWith({.query = query,
                         .status = valid ? Status::waiting : Status::idle,
                         .items = QList<KeywordCandidateBo>(),
                         .page = 1,
                         .hasMore = false}));
  if (valid) startDebounce();
}

void KeywordPickerCubit::startDebounce() {
  const QPointer<KeywordPickerCubit> self(this);
  m_debounce = m_scheduler.singleShot(kDebounce, [self] {
    if (!self || self->isClosed()) return;
    // The flag is set before the call because `drain` returns at once while another search runs;
    // the end of that search then finds the flag and starts this one.
    self->m_pending = true;
    detach(self->drain());
  });
}

Task<void> KeywordPickerCubit::drain() {
  if (isClosed() || m_busy || !m_pending || state().saving) co_return;
  m_pending = false;
  m_busy = true;
  // Takes the current ticket without advancing it; the operations that change what is wanted
  // advance it. Query and page are copied for the same reason: the state may change during the
  // wait.
  const Generation::Ticket ticket = m_requests.current();
  const QString query = state().query;
  const int page = state().page;
  emit(state().copyWith({.status = Status::loading}));

  const QPointer<KeywordPickerCubit> self(this);
  std::optional<Result<KeywordSearchPageBo>> outcome;
  std::exception_ptr thrown;
  try {
    auto call = m_search->search(m_contextUuid, state().ordering(), page, query);
    outcome = co_await std::move(call);
  } catch (...) {
    thrown = std::current_exception();
  }
  // The holder may have been destroyed during the wait, so from here no member may be touched
  // unless `self` is still set.
  if (!self) {
    if (thrown) std::rethrow_exception(thrown);
    co_return;
  }
  if (outcome && !isClosed() && m_requests.isCurrent(ticket)) {
    if (outcome->isSuccess()) {
      QList<KeywordCandidateBo> items = outcome->value().items;
      // Nothing in the catalogue yet: the phrase itself is offered as a new keyword.
      if (items.isEmpty() && page == 1) items.append(KeywordCandidateBo::freeText(query));
      emit(state().copyWith({.status = Status::loaded, .items = items, .hasMore = outcome->value().hasMore}));
    } else {
      emit(state().copyWith({.status = Status::error, .error = outcome->error()}));
    }
  }
  // Released for stale answers and exceptions too, before the rethrow; otherwise no later search
  // could start.
  m_busy = false;
  if (!isClosed() && m_pending) detach(drain());
  if (thrown) std::rethrow_exception(thrown);
}

Task<void> KeywordPickerCubit::nextPage() {
  const KeywordPickerState& now = state();
  if (isClosed() || m_busy || now.saving || !now.hasMore || now.page >= KeywordPickerState::kMaxPage ||
      now.status != Status::loaded)
    co_return;
  // The new page goes into the state first, since `drain` reads it from there. If the search fails
  // the page stays advanced, and `retry` asks for that same page.
  emit(now.copyWith({.items = QList<KeywordCandidateBo>(), .page = now.page + 1}));
  m_pending = true;
  co_await drain();
}

Task<void> KeywordPickerCubit::previousPage() {
  const KeywordPickerState& now = state();
  if (isClosed() || m_busy || now.saving || now.page <= 1 || now.status != Status::loaded) co_return;
  emit(now.copyWith({.items = QList<KeywordCandidateBo>(), .page = now.page - 1}));
  m_pending = true;
  co_await drain();
}

Task<void> KeywordPickerCubit::retry() {
  if (isClosed() || state().saving || state().status != Status::error) co_return;
  // Query, page and ordering are still in the state, so raising the flag is enough to repeat the
  // search.
  m_pending = true;
  co_await drain();
}

void KeywordPickerCubit::sortBy(KeywordCandidateSort sort) {
  if (isClosed() || state().saving) return;
  KeywordPickerState::Changes changes;
  if (state().sort == sort) {
    // Repeated calls with `popularity` give the orderings "popularity", "-popularity" and then
    // "keyword", after which the cycle starts again.
    if (state().sortAscending) {
      changes.sortAscending = false;
    } else {
      changes.clearSort = true;
      changes.sortAscending = true;
    }
  } else {
    changes.sort = sort;
    changes.sortAscending = true;
  }
  // A search still waiting for its debounce is replaced by the immediate one below, which takes
  // the query already in the state.
  m_debounce.cancel();
  m_requests.next();
  const bool valid = isValidQuery(state().query);
  m_pending = valid;
  changes.page = 1;
  changes.items = QList<KeywordCandidateBo>();
  changes.hasMore = false;
  changes.status = valid ? Status::loading : Status::idle;
  emit(state().copyWith(changes));
  if (valid) detach(drain());
}

bool KeywordPickerCubit::isSelected(const QString& keyword, const std::optional<QString>& keywordUuid) const {
  const QString wanted = keywordPickerComparable(keyword);
  for (const KeywordCandidateBo& picked : state().selected) {
    if (keywordUuid && picked.keywordUuid && *picked.keywordUuid == *keywordUuid) return true;
    if (keywordPickerComparable(picked.keyword) == wanted) return true;
  }
  return false;
}

void KeywordPickerCubit::select(const KeywordCandidateBo& candidate) {
  const KeywordPickerState& now = state();
  // The candidate must equal a current row in full, so one held from an earlier page or from
  // before its row was marked tracked is ignored.
  if (isClosed() || now.saving || now.selected.size() >= KeywordPickerState::kMaxSelected || candidate.alreadyTracked ||
      isSelected(candidate.keyword, candidate.keywordUuid) || !now.items.contains(candidate))
    return;
  QList<KeywordCandidateBo> selected = now.selected;
  selected.append(candidate);
  emit(now.copyWith({.selected = selected}));
}

void KeywordPickerCubit::remove(const QString& keyword) {
  if (isClosed() || state().saving) return;
  QList<KeywordCandidateBo> selected = state().selected;
  selected.removeIf([&keyword](const KeywordCandidateBo& picked) { return picked.keyword == keyword; });
  emit(state().copyWith({.selected = selected}));
}

Task<bool> KeywordPickerCubit::save() {
  if (isClosed() || state().saving || state().selected.isEmpty()) co_return false;
  m_debounce.cancel();
  m_pending = false;
  // A search in flight can no longer write its answer, so the emission below has to move the
  // status out of `loading` or `waiting` itself: `loaded` if rows are shown, `idle` if not.
  m_requests.next();
  emit(state().copyWith(
      {.status = state().items.isEmpty() ? Status::idle : Status::loaded, .saving = true}));

  const QList<KeywordCandidateBo> picked = state().selected;
  QList<QString> keywords;
  for (const KeywordCandidateBo& candidate : picked) keywords.append(candidate.keyword);
  const QPointer<KeywordPickerCubit> self(this);
  auto call = m_research->addKeywords(m_contextUuid, keywords, m_ownerKey);
  const Result<BatchKeywordResultBo> outcome = co_await std::move(call);
  if (!self || isClosed()) co_return false;

  if (!outcome.isSuccess()) {
    emit(state().copyWith({.saving = false, .saveError = outcome.error()}));
    co_return false;
  }
  const BatchKeywordResultBo& result = outcome.value();
  QList<KeywordCandidateBo> kept;
  QList<KeywordCandidateBo> accepted;
  // Splits the picks in their order: the rejected ones become the new selection, the others mark
  // their rows below.
  for (const KeywordCandidateBo& candidate : picked)
    (isRejected(candidate, result.rejectedValues) ? kept : accepted).append(candidate);
  QList<KeywordCandidateBo> items = state().items;
  // Works on the rows as a copy and publishes them with the selection and result in one emission,
  // so listeners see no half-updated state.
  for (KeywordCandidateBo& row : items) {
    for (const KeywordCandidateBo& added : accepted) {
      if (!sameCandidate(row, added)) continue;
      row.alreadyTracked = true;
      break;
    }
  }
  emit(state().copyWith({.items = items, .selected = kept, .saving = false, .result = result}));
  co_return result.rejected == 0;
}

// The ticket is advanced so that a search still in flight finds itself outdated when it ends.
void KeywordPickerCubit::close() {
  m_debounce.cancel();
  m_requests.next();
  CubitBase::close();
}

}  // namespace qv
