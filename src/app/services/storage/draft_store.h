// Text the user typed that the server has not confirmed yet, kept on this machine so that no
// reload, switch, sign-out, quit or crash loses it. One entry per owner (the holder's scope) and
// key (what the text belongs to and which field, e.g. "metadata/tracked/<uuid>/us/title"), in the
// local cache's per-user namespace, alive 30 days from its last write.
//
// The owner of a text writes it as soon as it is typed (`put`), reads it back when the same
// context opens again (`take`, which leaves it stored) and, once the server confirmed it, removes
// it only if the copy stored then is still that text (`removeIf`): whoever kept a newer one (the
// same holder, or the holder that replaced it for the same owner), the confirmation of an older
// save leaves it. `remove` is for a copy the user let go. Operations run one after another in
// call order, the comparison and the removal in one turn, and never fail: a cache that cannot be
// written only means the copy is missing, never that the user's editing stops.
// Refreshing server data and signing out keep these entries; erasing the local data does not.
#pragma once

#include "core/clock.h"
#include "core/serial_chain.h"
#include "core/task.h"
#include "services/storage/local_cache_service.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

namespace qv {

class DraftStore {
 public:
  static constexpr std::chrono::seconds kLifetime{2'592'000};  // 30 days
  // Longer texts are kept cut to this many UTF-16 units: no listing or note field is longer.
  static constexpr qsizetype kMaxTextLength = 100'000;

  explicit DraftStore(std::shared_ptr<LocalCacheService> cache, const Clock& clock = systemClock());

  Task<void> put(QString owner, QString key, QString text);
  // The kept text, or none (also when the cache cannot be read).
  Task<std::optional<QString>> take(QString owner, QString key);
  Task<void> remove(QString owner, QString key);
  // A save of `text` under `key` was confirmed: the stored copy goes if it is that text.
  Task<void> removeIf(QString owner, QString key, QString text);
  // Texts kept together were confirmed (`confirmed`: by key, the text the server has): each goes
  // if its stored copy is that text; once none of those keys holds a copy, the entries under
  // `alongside` (what was kept about the texts) go too.
  Task<void> removeIf(QString owner, QMap<QString, QString> confirmed, QStringList alongside);

  // The cache resource key of a draft key: the prefix the cache keeps on refresh and sign-out.
  static QString resourceKey(const QString& key) { return kUnsentDraftKeyPrefix + key; }

 private:
  std::shared_ptr<LocalCacheService> m_cache;
  const Clock& m_clock;
  SerialChain m_operations;
};

}  // namespace qv
