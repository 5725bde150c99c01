// What one holder keeps of the text its owner asked to save, in the draft store under that
// owner: from the moment the save is asked until a save of that same text is confirmed. A save
// refused or failed, by an expiry or anything else, leaves the copy, and the form it came from
// starts from it the next time the same owner opens it for the same target. Shared with the
// saves still running after the holder went: the copy is still this owner's.
//
// A confirmation removes the copy only if the copy stored when its turn comes in the store is
// still the text confirmed: the store compares, not the keeper, so neither a newer save of the
// same holder nor one of the holder that replaced it for the same owner (the workspace rebuilt)
// loses its copy to the late confirmation of an older one. Without a draft store nothing is kept.
// Never fails its caller.
#pragma once

#include "core/result.h"
#include "core/task.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace qv {

class DraftStore;

class DraftKeeper {
 public:
  DraftKeeper(std::shared_ptr<DraftStore> drafts, QString owner);

  // The user asked to save `text` under `key`: kept from now on.
  void asked(const QString& key, const QString& text);
  // A save of `text` under `key` went through: the copy goes if it is still that text, and with
  // it the entries kept `alongside` it (what was kept about the text).
  void confirmed(const QString& key, const QString& text, const QStringList& alongside = {});
  // `text` left unsaved (the form went with the workspace) is kept as it is.
  Task<void> keep(QString key, QString text);
  // The kept copy, or none.
  Task<std::optional<QString>> kept(QString key);
  // The user let the copy go.
  Task<void> forget(QString key);

  // Awaits `call`, a save of `text` under `key` that was asked already; a success confirms it.
  template <typename T>
  static Task<Result<T>> confirming(std::shared_ptr<DraftKeeper> keeper, QString key, QString text,
                                    Task<Result<T>> call, QStringList alongside = {}) {
    Result<T> answer = co_await std::move(call);
    if (keeper && answer.isSuccess()) keeper->confirmed(key, text, alongside);
    co_return answer;
  }

 private:
  std::shared_ptr<DraftStore> m_drafts;
  QString m_owner;
};

}  // namespace qv
