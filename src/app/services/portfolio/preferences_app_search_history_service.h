// App-search history in the preference store, one JSON text per user under a key that holds a
// digest of the owner key instead of the e-mail.
#pragma once

#include "core/serial_chain.h"
#include "services/portfolio/app_search_history_service.h"
#include "services/storage/preference_store.h"

#include <memory>

namespace qv {

class PreferencesAppSearchHistoryService final : public AppSearchHistoryService {
 public:
  static constexpr int kMaxEntries = 50;

  explicit PreferencesAppSearchHistoryService(std::shared_ptr<PreferenceStore> store);

  // "app_search.history.v1." + SHA-256 of the owner's UTF-8 bytes in lower-case hex. The owner is
  // hashed as given; callers pass it trimmed and lower-cased.
  static QString historyKey(const QString& owner);

  QList<AppSearchHistoryEntry> read(const QString& owner) const override;
  Task<void> save(QString owner, QList<AppSearchHistoryEntry> entries) override;

 private:
  std::shared_ptr<PreferenceStore> m_store;
  SerialChain m_writes;
};

}  // namespace qv
