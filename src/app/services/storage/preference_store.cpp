// Ordered writes of the preference store: each change is made durable before memory shows it.
#include "services/storage/preference_store.h"

#include "core/final_writes.h"

#include <cmath>

namespace qv {

Q_LOGGING_CATEGORY(lcPreferences, "quorvanta.preferences")

namespace {
Task<bool> preferenceStoreAnswer(bool value) { co_return value; }
}  // namespace

PreferenceStore::PreferenceStore(PreferenceValues initial) : m_values(std::move(initial)) {}

Task<bool> PreferenceStore::setString(QString key, QString value) {
  return apply([key, value](PreferenceValues& values) { values.putString(key, value); });
}

Task<bool> PreferenceStore::setBool(QString key, bool value) {
  return apply([key, value](PreferenceValues& values) { values.putBool(key, value); });
}

Task<bool> PreferenceStore::setInt(QString key, int value) {
  return apply([key, value](PreferenceValues& values) { values.putInt(key, value); });
}

Task<bool> PreferenceStore::setDouble(QString key, double value) {
  // JSON has no infinity or NaN: the file would read back a null, so refuse instead.
  if (!std::isfinite(value)) {
    qCWarning(lcPreferences) << "refused to store a non-finite number";
    return preferenceStoreAnswer(false);
  }
  return apply([key, value](PreferenceValues& values) { values.putDouble(key, value); });
}

Task<bool> PreferenceStore::remove(QString key) {
  return apply([key](PreferenceValues& values) { values.remove(key); });
}

Task<bool> PreferenceStore::apply(std::function<void(PreferenceValues&)> change) {
  // A quit waits for the write from the moment it is queued (the mark goes with this frame once
  // the write has answered), so nothing stored just before a close is lost.
  const FinalWrites::Mark queued = finalWrites().mark();
  // The next content is computed when the write's turn comes, so a write queued behind another
  // builds on it instead of on what memory held when it was called.
  auto writing = m_writes.run([this, change = std::move(change)]() -> Task<bool> {
    PreferenceValues next = m_values;
    change(next);
    if (next == m_values) co_return true;
    const bool stored = co_await persist(next);
    if (stored) m_values = std::move(next);
    co_return stored;
  });
  co_return co_await std::move(writing);
}

}  // namespace qv
