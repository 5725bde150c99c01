/*
 * Turns a window manager's close request into a queued close of the main window while another
 * window blocks it. install() looks up the two atoms and registers the event filter. From then on
 * nativeEventFilter() lets every event through except a matching request that arrives while
 * blockingWindow() finds a blocker. The dismissal runs later, in closeOverModalWindows(), which
 * looks for blockers afresh.
 */
#include "main_window_close.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace qv::host {
namespace {

std::uint32_t internedAtom(xcb_connection_t* connection, const char* name) {
  const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name);
  // xcb hands over a reply allocated with malloc, hence std::free as the deleter. A failed request
  // gives a null reply and so XCB_ATOM_NONE, on which install() gives up.
  const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
      xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
  return reply ? reply->atom : XCB_ATOM_NONE;
}

// Whether `modal` takes input away from `window`: application-modal, or window-modal over it.
bool blocks(const QWindow* modal, const QWindow* window) {
  if (modal == window || !modal->isVisible()) return false;
  if (modal->modality() == Qt::ApplicationModal) return true;
  if (modal->modality() != Qt::WindowModal) return false;
  // A dialog opened over another dialog counts too: for window <- A <- B, B's walk passes A and
  // then reaches the window.
  for (const QWindow* parent = modal->transientParent(); parent; parent = parent->transientParent()) {
    if (parent == window) return true;
  }
  return false;
}

const QWindow* blockingWindow(const QWindow* window) {
  for (const QWindow* candidate : QGuiApplication::topLevelWindows()) {
    if (blocks(candidate, window)) return candidate;
  }
  return nullptr;
}

}  // namespace

MainWindowClose* MainWindowClose::install(QMainWindow* window) {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (!window || !x11 || !x11->connection()) return nullptr;
  xcb_connection_t* connection = x11->connection();
  const std::uint32_t protocols = internedAtom(connection, "WM_PROTOCOLS");
  const std::uint32_t deleteWindow = internedAtom(connection, "WM_DELETE_WINDOW");
  if (protocols == XCB_ATOM_NONE || deleteWindow == XCB_ATOM_NONE) return nullptr;
  // The window is the parent and deletes the watcher, whose destructor takes it off the
  // application's filter list.
  auto* watcher = new MainWindowClose(window, protocols, deleteWindow);
  QCoreApplication::instance()->installNativeEventFilter(watcher);
  return watcher;
}

MainWindowClose::MainWindowClose(QMainWindow* window, std::uint32_t protocols, std::uint32_t deleteWindow)
    : QObject(window), m_window(window), m_protocols(protocols), m_deleteWindow(deleteWindow) {}

MainWindowClose::~MainWindowClose() {
  if (QCoreApplication* application = QCoreApplication::instance()) application->removeNativeEventFilter(this);
}

bool MainWindowClose::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (eventType != "xcb_generic_event_t" || !m_window) return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  // The top bit marks an event sent by another client, as these requests are: 0xA1 becomes 0x21,
  // which is XCB_CLIENT_MESSAGE.
  if ((event->response_type & ~0x80) != XCB_CLIENT_MESSAGE) return false;
  const auto* request = static_cast<const xcb_client_message_event_t*>(message);
  if (request->format != 32 || request->type != m_protocols || request->data.data32[0] != m_deleteWindow) return false;
  const QWindow* handle = m_window->windowHandle();
  if (!handle || request->window != handle->winId() || !blockingWindow(handle)) return false;
  // Not from inside the window system's event delivery: the dialogs' answers run program code.
  QMetaObject::invokeMethod(this, &MainWindowClose::closeOverModalWindows, Qt::QueuedConnection);
  // True keeps the request from Qt, so the queued call alone answers it.
  return true;
}

void MainWindowClose::closeOverModalWindows() {
  if (!m_window) return;
  const QWindow* handle = m_window->windowHandle();
  // A dismissed dialog may give way to another; a window that refuses to close ends the round.
  for (int round = 0; handle && round < 16; ++round) {
    auto* modal = const_cast<QWindow*>(blockingWindow(handle));
    // With two stacked dialogs, rounds 0 and 1 close one each and round 2 finds none.
    if (!modal || !modal->close()) break;
  }
  // Reached after a refusal or the last round as well, so the main window is asked to close in any
  // case.
  m_window->close();
}

}  // namespace qv::host
