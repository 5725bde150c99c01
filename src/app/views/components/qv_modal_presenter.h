// Shows one modal dialog over a window: a translucent dark backdrop in the window's overlay
// layer that takes every pointer event beneath it, and the dialog's frame centred on it. Focus
// returns to where it was when the dialog closes, and the second click of a double-click that
// closed it reaches nothing beneath (QvTrailingClickGuard). The workspace's overlay host shows
// its modals with it. A bottom sheet can stand on the same backdrop in place of the centred frame.
#pragma once

#include "core/task.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace qv {

class AsyncEvent;
class QvBottomSheet;
class QvModalBase;
class QvOverlayCard;

class QvModalPresenter final : public QWidget {
  Q_OBJECT

 public:
  struct Params {
    QWidget* content;  // taken over by the frame
    int width;
    // Asked on Escape; false keeps the dialog open. None: Escape always closes.
    std::function<bool()> canDismiss = {};
    // A press on the backdrop asks for dismissal as Escape does; otherwise the backdrop only
    // swallows it.
    bool dismissOnBackdropPress = false;
    // Runs once when the dialog closes, however it closes, after the focus went back and before
    // waitClosed() wakes its waiters.
    std::function<void()> onClosed = {};
    // Runs first when the dialog closes because the part of the window it was opened from went
    // (a sign-out, an expiry, a mode switch) rather than by the user's hand: a dialog holding
    // unsaved text keeps it here. The dialog then closes as closeModal() closes it.
    std::function<void()> onScopeGone = {};
  };

  static constexpr int kMargin = 24;  // kept free around the frame

  // Shows the dialog over `anchor`'s window at once; it belongs to the overlay scope around
  // `anchor` (QvOverlayLayer::markScope).
  static QvModalPresenter* present(QWidget* anchor, Params params);
  // Shows `sheet` standing on the bottom edge over the same backdrop; `content` and `width` of
  // `params` are not used (the sheet brings its own). A sheet that is not a QvBottomSheet places
  // itself on its parent's bottom edge and follows its resizes, as QvBottomSheet does.
  static QvModalPresenter* presentSheet(QWidget* anchor, QvOverlayCard* sheet, Params params);
  ~QvModalPresenter() override;

  // The centred frame; null when a sheet is shown.
  QvModalBase* frame() const { return m_frame; }
  // What stands on the backdrop: the frame or the sheet.
  QvOverlayCard* card() const { return m_card; }
  bool isClosed() const;
  // Takes the dialog away (deleted once control returns to the event loop), gives the focus back
  // and wakes everything waiting in waitClosed(). Only the first call does anything.
  void closeModal();
  // Completes when the dialog has closed, also when its window went first.
  Task<void> waitClosed();

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  QvModalPresenter(QWidget* layer, Params params, QvOverlayCard* sheet);
  static QvModalPresenter* show(QWidget* anchor, Params params, QvOverlayCard* sheet);

  void place();
  void dismissRequested();
  void scopeGone();

  Params m_params;
  QvModalBase* m_frame = nullptr;
  QvOverlayCard* m_card;
  QPointer<QWidget> m_previousFocus;
  std::shared_ptr<AsyncEvent> m_closed;
};

}  // namespace qv
