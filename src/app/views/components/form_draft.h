// One opening of a form whose text is saved to the server, and the copy its holder keeps of a
// text the user asked to save (`DraftKeeper`): the field starts from the copy an earlier opening
// left; when the workspace goes with the form open after a save was asked (or with a copy shown),
// the field's text is kept for the same user; when the user closes the form without saving, the
// copy goes, as the text always did, unless a save the form asked is still running then: that
// save decides, as for a form its save closed. Its confirmation drops the copy in the holder (if
// it is still the text saved); a refusal or failure leaves it, and the next opening of the form
// for the same user starts from it. While a save it asked runs, the field is read-only.
#pragma once

#include "core/task.h"

#include <QPointer>
#include <QString>

#include <functional>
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
  // The user asked to save the field's text; `answered` once that save came back, either way.
  // Meanwhile the field takes no typing: a form that closes or empties itself when its save went
  // through would drop what was typed after the text it sent.
  void asked();
  void answered();
  // Asks, runs the save `start` begins and answers once it came back, so a close while it runs
  // leaves the copy to that save. Without a draft the save only runs.
  static Task<void> saving(std::shared_ptr<FormDraft> draft, std::function<Task<void>()> start);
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
  int m_saving = 0;  // saves asked and not answered yet
  bool m_keptForLater = false;
};

}  // namespace qv
