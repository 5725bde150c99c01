// The metadata workspace state's changes, counts and limits.
#include "state/metadata/metadata_workspace_state.h"

namespace qv {

// Derives new workspace states from old ones and measures the edited texts against the listing
// rules. An unset change keeps the old value, while a set but empty text or a false flag still
// applies. The error is reset last, after any new one was assigned.
MetadataWorkspaceState MetadataWorkspaceState::copyWith(const Changes& changes) const {
  MetadataWorkspaceState next = *this;
  if (changes.status) next.status = *changes.status;
  if (changes.draft) next.draft = changes.draft;
  if (changes.analysis) next.analysis = changes.analysis;
  if (changes.title) next.title = *changes.title;
  if (changes.subtitle) next.subtitle = *changes.subtitle;
  if (changes.keywordField) next.keywordField = *changes.keywordField;
  if (changes.error) next.error = changes.error;
  if (changes.unsaved) next.unsaved = *changes.unsaved;
  if (changes.clearError) next.error.reset();
  return next;
}

qsizetype MetadataWorkspaceState::count(const QString& field) const {
  if (field == QLatin1String("title")) return codePointCount(title);
  if (field == QLatin1String("subtitle")) return codePointCount(subtitle);
  return codePointCount(keywordField);
}

std::int64_t MetadataWorkspaceState::limit(const QString& field) const {
  if (!rules) return kNoLimit;
  // A name the rules do not know is unlimited, though count() would measure the keyword field for
  // it.
  return rules->limitFor(field).value_or(kNoLimit);
}

}  // namespace qv
