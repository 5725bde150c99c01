// The update dialog's content: what the update flow needs of the user now (wait, update, retry,
// install, leave for later, quit), drawn from the update state and acting on the update holder.
#pragma once

// Qt first: moc cannot read the coroutine headers.
#include <QPointer>
#include <QWidget>

#include "views/update/update_dialog_model.h"

class QLabel;
class QScrollArea;

namespace qv {

class QvActivityIndicator;
class QvButton;
class QvProgressBar;
class UpdateCubit;

class UpdateDialog final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kContentWidth = 480;

  UpdateDialog(QPointer<UpdateCubit> cubit, QWidget* parent = nullptr);

  void showState(const UpdateState& state);
  const UpdateDialogModel& model() const { return m_model; }

  // Enter: the step the state offers, if any.
  void activateDefault();
  // Escape: leaves an optional release for later; nothing otherwise.
  void requestDismiss();

 private:
  void run(UpdateDialogAction action);

  QPointer<UpdateCubit> m_cubit;
  UpdateDialogModel m_model;
  QLabel* m_title;
  QLabel* m_subtitle;
  QLabel* m_text;
  QvActivityIndicator* m_activity;
  QLabel* m_notesHeading;
  QScrollArea* m_notesArea;
  QLabel* m_notes;
  QLabel* m_size;
  QvProgressBar* m_progress;
  QLabel* m_status;
  QLabel* m_bytes;
  QLabel* m_error;
  QWidget* m_buttonRow;
  QvButton* m_dismiss;
  QvButton* m_primary;
  QvButton* m_exit;
};

}  // namespace qv
