// The form both reporting dialogs share: a title, an optional line under it, an optional
// read-only e-mail, one text field of at most 4000 characters that grows between its line limits,
// the reporting holder's failure in red, and "Cancelar" with the send button. It shows the
// reporting holder's state: while it sends, both buttons are off and the send button reads
// "Enviando…". A blank text cannot be sent.
#pragma once

#include "state/reporting/reporting_state.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace qv {

class QvButton;
class ReportingCubit;

class ReportingTextDialog : public QWidget {
  Q_OBJECT

 public:
  struct Params {
    QString title;
    std::optional<QString> subtitle;  // a line under the title
    std::optional<QString> email;     // a read-only "Email" field above the text
    QString fieldLabel;
    QString fieldHint;
    int minLines;
    int maxLines;
    QString submitLabel;
    bool ctrlEnterSends;  // the field's own submit key (Ctrl+Enter; Enter starts a new line)
    ReportingCubit* reporting;  // not owned; its state drives the buttons and the failure line
    std::function<void()> onClose;
    std::function<void(QString)> onSubmit;  // the text as typed
  };

  // QPlainTextEdit has no limit of its own: typing or pasting beyond it keeps the first part of
  // what was inserted.
  static constexpr int kMaxLength = 4000;

  explicit ReportingTextDialog(Params params, QWidget* parent = nullptr);

  QPlainTextEdit* textField() const { return m_text; }
  QLineEdit* emailField() const { return m_email; }
  QLabel* errorLabel() const { return m_error; }
  QvButton* cancelButton() const { return m_cancel; }
  QvButton* submitButton() const { return m_submit; }
  // Sending is possible now: not while the holder sends, and only with a text that is not blank.
  bool canSubmit() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void render();
  void submit();
  void limitLength();
  void fitHeight();
  bool sending() const;

  Params m_params;
  QPointer<ReportingCubit> m_reporting;
  // The holder's state when the dialog opened: a failure it already held belongs to an earlier
  // operation, not to this dialog.
  std::optional<ReportingState> m_openedState;
  bool m_focused = false;
  QPlainTextEdit* m_text = nullptr;
  QLineEdit* m_email = nullptr;
  QLabel* m_error = nullptr;
  QvButton* m_cancel = nullptr;
  QvButton* m_submit = nullptr;
};

}  // namespace qv
