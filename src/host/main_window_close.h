// Closing the main window quits the program, also while one of its dialogs is modal over it.
//
// Qt drops a window manager's close request for a window that a modal window blocks, without a
// trace. A file dialog is window-modal over the main window, and one may open while the user is
// already closing (a restore offers its safety backup to be saved): the close was lost and the
// program went on running with its window open. The window manager's request (WM_DELETE_WINDOW)
// for the main window is therefore watched on the X connection: while the window is blocked, the
// modal windows are dismissed, as their own close would (a file dialog answers "no file"), and
// the main window is closed; unblocked, Qt closes it as always. A close of the dialog itself
// closes only the dialog. X11 is the one windowing system this host ships a platform plug-in
// for; elsewhere nothing is watched.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>

#include <cstdint>

class QMainWindow;

namespace qv::host {

class MainWindowClose final : public QObject, public QAbstractNativeEventFilter {
  Q_OBJECT

 public:
  // Watches `window` from now on; does nothing on a windowing system other than X11. Owned by
  // `window`.
  static MainWindowClose* install(QMainWindow* window);
  ~MainWindowClose() override;

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 private:
  MainWindowClose(QMainWindow* window, std::uint32_t protocols, std::uint32_t deleteWindow);
  // Dismisses the modal windows, then closes the main window.
  void closeOverModalWindows();

  QPointer<QMainWindow> m_window;
  std::uint32_t m_protocols;     // the WM_PROTOCOLS atom
  std::uint32_t m_deleteWindow;  // the WM_DELETE_WINDOW atom
};

}  // namespace qv::host
