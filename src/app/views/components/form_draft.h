// One opening of a form whose text is saved to the server, and the copy its holder keeps of a
// text the user asked to save (`DraftKeeper`): the field starts from the copy an earlier opening
// left; when the workspace goes with the form open after a save was asked (or with a copy shown),
// the field's text is kept for the same user; when the user closes the form without saving, the
// copy goes, as the text always did. A save that goes through drops the copy in its holder.
#pragma once

#include "core/task.h"

#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class QLineEdit;

namespace qv {

class DraftKeeper;

class FormDraft {
 public:
  // Reads the copy kept under `key`; without a keeper there is none and nothing is kept.
  static Task<std::shared_ptr<FormDraft>> open(std::shared_ptr<DraftKeeper> keeper, QString key);

  // The text the field starts with: the kept copy, else `saved`.
  QString startText(const QString& saved) const { return m_kept.value_or(saved); }
  // The field whose text is kept; marks the form as shown.
  void follow(QLineEdit* field);
  // The user asked to save the field's text.
  void asked() { m_asked = true; }
  // The form's `onScopeGone`.
  void scopeGone();
  // The form closed; `saved` when a save closed it. Nothing for a form never shown.
  void closed(bool saved);

 private:
  FormDraft(std::shared_ptr<DraftKeeper> keeper, QString key, std::optional<QString> kept);

  std::shared_ptr<DraftKeeper> m_keeper;
  QString m_key;
  std::optional<QString> m_kept;
  QPointer<QLineEdit> m_field;
  bool m_shown = false;
  bool m_asked;
  bool m_keptForLater = false;
};

}  // namespace qv
