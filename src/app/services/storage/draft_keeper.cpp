// One holder's copies of asked saves, over the draft store.
#include "services/storage/draft_keeper.h"

#include "services/storage/draft_store.h"

#include <utility>

namespace qv {

// Ties the draft store to one owner, who is passed along with each operation. A save's text is
// stored when asked and removed on confirmation; with a null store, writes do nothing and reads
// give none.
DraftKeeper::DraftKeeper(std::shared_ptr<DraftStore> drafts, QString owner)
    : m_drafts(std::move(drafts)), m_owner(std::move(owner)) {}

// Starts the write without waiting for it, so the caller does not learn here when the copy is
// stored.
void DraftKeeper::asked(const QString& key, const QString& text) { detach(keep(key, text)); }

void DraftKeeper::confirmed(const QString& key, const QString& text, const QStringList& alongside) {
  if (m_drafts) detach(m_drafts->removeIf(m_owner, {{key, text}}, alongside));
}

Task<void> DraftKeeper::keep(QString key, QString text) {
  if (!m_drafts) co_return;
  // A local share keeps the store alive while the write is pending, even if this keeper is
  // destroyed meanwhile.
  const std::shared_ptr<DraftStore> drafts = m_drafts;
  co_await drafts->put(m_owner, std::move(key), std::move(text));
}

Task<std::optional<QString>> DraftKeeper::kept(QString key) {
  if (!m_drafts) co_return std::nullopt;
  const std::shared_ptr<DraftStore> drafts = m_drafts;
  co_return co_await drafts->take(m_owner, std::move(key));
}

Task<void> DraftKeeper::forget(QString key) {
  if (!m_drafts) co_return;
  const std::shared_ptr<DraftStore> drafts = m_drafts;
  co_await drafts->remove(m_owner, std::move(key));
}

}  // namespace qv
