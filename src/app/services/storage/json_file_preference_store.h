// The preference store kept as one JSON file, rewritten atomically (atomicWrite) on every change.
#pragma once

#include "core/clock.h"
#include "services/storage/preference_store.h"

#include <memory>

namespace qv {

class JsonFilePreferenceStore final : public PreferenceStore {
 public:
  // Loads `path`; a missing file gives an empty store. A file that cannot be used (unreadable,
  // not a JSON object, a symbolic link) is renamed to "<path>.corrupt-<UTC time>" with a warning,
  // and the store starts empty, so a damaged file never blocks start-up and is never overwritten.
  // `clock` stamps the set-aside name and the partial files of the rewrites; it must outlive the
  // store.
  static Task<std::shared_ptr<JsonFilePreferenceStore>> open(QString path, const Clock& clock = systemClock());

  const QString& filePath() const { return m_path; }

 protected:
  Task<bool> persist(const PreferenceValues& next) override;

 private:
  JsonFilePreferenceStore(QString path, PreferenceValues initial, const Clock& clock);

  QString m_path;
  const Clock* m_clock;
};

// The store at the path the platform's preferences plug-in names. Throws std::runtime_error when
// no such plug-in is registered.
Task<std::shared_ptr<PreferenceStore>> openPlatformPreferenceStore();

}  // namespace qv
