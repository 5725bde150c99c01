// Wraps a page of the root view and puts the update dialog over the window whenever the update
// flow needs the user. While the update state blocks the application, the page takes no pointer
// input and none of its shortcuts, and the dialog holds the keyboard: it is the only way on.
//
// The navigator keeps the pages under the top one alive, each in its own overlay, while the
// window has one overlay layer: only the overlay of the page on screen shows its dialog, so the
// window never shows two.
#pragma once

#include <QPointer>
#include <QWidget>

namespace qv {

class QvModalPresenter;
class UpdateCubit;
class UpdateDialog;

class UpdateGateOverlay final : public QWidget {
  Q_OBJECT

 public:
  // Follows the UpdateCubit provided above `parent`, which must provide one.
  UpdateGateOverlay(QWidget* child, QWidget* parent);
  ~UpdateGateOverlay() override;

  QWidget* child() const { return m_child; }
  // The dialog on screen, or null.
  UpdateDialog* dialog() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void sync();
  void closeDialog();
  void blockChild(bool block);

  QPointer<UpdateCubit> m_cubit;
  QWidget* m_child;
  bool m_onScreen = false;
  bool m_childBlocked = false;
  QPointer<QvModalPresenter> m_presenter;
  QPointer<UpdateDialog> m_dialog;
};

}  // namespace qv
