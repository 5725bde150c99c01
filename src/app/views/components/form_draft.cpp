// A form's opening over its holder's kept copies.
#include "views/components/form_draft.h"

#include "services/storage/draft_keeper.h"

#include <QLineEdit>

#include <algorithm>

#include <utility>

namespace qv {

// Follows one opening of a form, from reading the kept copy to keeping or dropping it at the end.
// An opening that starts from a copy counts as already asked. follow() has to come first, since
// scopeGone() needs the field and closed() needs the shown mark; once scopeGone() has run,
// closed() leaves the copy alone.
FormDraft::FormDraft(std::shared_ptr<DraftKeeper> keeper, QString key, std::optional<QString> kept)
    : m_keeper(std::move(keeper)), m_key(std::move(key)), m_kept(std::move(kept)), m_asked(m_kept.has_value()) {}

Task<std::shared_ptr<FormDraft>> FormDraft::open(std::shared_ptr<DraftKeeper> keeper, QString key) {
  std::optional<QString> kept;
  if (keeper) {
    Task<std::optional<QString>> reading = keeper->kept(key);
    kept = co_await std::move(reading);
  }
  co_return std::shared_ptr<FormDraft>(new FormDraft(std::move(keeper), std::move(key), std::move(kept)));
}

void FormDraft::asked() {
  m_asked = true;
  ++m_saving;
  if (m_field) m_field->setReadOnly(true);
}

void FormDraft::answered() {
  // Saves may overlap, so the field unlocks only with the last answer. The floor at 0 keeps a
  // surplus answer from cancelling out a later asked().
  m_saving = std::max(m_saving - 1, 0);
  if (m_saving == 0 && m_field) m_field->setReadOnly(false);
}

Task<void> FormDraft::saving(std::shared_ptr<FormDraft> draft, std::function<Task<void>()> start) {
  if (draft) draft->asked();
  Task<void> running = start();
  co_await std::move(running);
  if (draft) draft->answered();
}

void FormDraft::follow(QLineEdit* field) {
  m_field = field;
  m_shown = true;
}

void FormDraft::scopeGone() {
  m_keptForLater = true;
  // A text never asked to be saved goes with the form, as before.
  if (!m_asked || !m_keeper || !m_field) return;
  detach(m_keeper->keep(m_key, m_field->text()));
}

void FormDraft::closed(bool saved) {
  if (!m_shown || saved || m_keptForLater || !m_asked || m_saving > 0 || !m_keeper) return;
  detach(m_keeper->forget(m_key));
}

}  // namespace qv
