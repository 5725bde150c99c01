// The picker state's ordering text and its change rules.
#include "state/keywords/keyword_picker_state.h"

namespace qv {

// Builds the server's ordering text and derives each new picker state from the previous one.
// `ordering` puts a direction in front of the name given here, and `copyWith` applies the changes,
// with both error fields following rules of their own.
QString wireName(KeywordCandidateSort sort) {
  switch (sort) {
    case KeywordCandidateSort::popularity:
      return QStringLiteral("popularity");
    case KeywordCandidateSort::trend:
      return QStringLiteral("trend");
    case KeywordCandidateSort::difficulty:
      return QStringLiteral("difficulty");
  }
  return QStringLiteral("keyword");
}

QString KeywordPickerState::ordering() const {
  // Without a sort the direction is ignored; a descending `trend` gives "-trend".
  if (!sort) return QStringLiteral("keyword");
  return (sortAscending ? QString() : QStringLiteral("-")) + wireName(*sort);
}

KeywordPickerState KeywordPickerState::copyWith(const Changes& c) const {
  KeywordPickerState next = *this;
  if (c.query) next.query = *c.query;
  if (c.status) next.status = *c.status;
  if (c.items) next.items = *c.items;
  if (c.selected) next.selected = *c.selected;
  if (c.page) next.page = *c.page;
  if (c.hasMore) next.hasMore = *c.hasMore;
  if (c.saving) next.saving = *c.saving;
  // Tests the status already updated above, so moving to `loading` drops the old search error.
  if (c.error) next.error = c.error;
  else if (next.status != KeywordSearchStatus::error) next.error.reset();
  // Assigned even when empty, so ticking a candidate clears a save error.
  next.saveError = c.saveError;
  if (c.result) next.result = c.result;
  if (c.clearSort) next.sort.reset();
  else if (c.sort) next.sort = c.sort;
  if (c.sortAscending) next.sortAscending = *c.sortAscending;
  return next;
}

}  // namespace qv
