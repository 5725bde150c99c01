// Driving real top-level windows on a private X server, as a window manager and a user would:
// a throw-away Xvfb, finding a process's window, WM_DELETE_WINDOW, key presses through XTEST.
// Plain C++ over libX11, so the command-line helper and the tests share it without Qt.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

typedef struct _XDisplay Display;

namespace qv::x11 {

using WindowId = unsigned long;

// An Xvfb of its own on a free display number; stopped when destroyed.
class VirtualDisplay {
 public:
  // Throws std::runtime_error when Xvfb cannot be started.
  explicit VirtualDisplay(const std::string& screen = "1440x900x24");
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  // ":N", for DISPLAY.
  const std::string& name() const { return m_name; }

 private:
  pid_t m_pid = -1;
  std::string m_name;
};

// One client connection to a display.
class Connection {
 public:
  // Throws std::runtime_error when the display cannot be opened.
  explicit Connection(const std::string& displayName);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  Display* display() const { return m_display; }

 private:
  Display* m_display;
};

// The process a window says it belongs to (_NET_WM_PID), if it says.
std::optional<pid_t> windowProcess(Display* display, WindowId window);

// The viewable top-level window whose _NET_WM_PID is `pid`, or whose WM_NAME is `title` when
// `pid` is 0; none when there is no such window.
std::optional<WindowId> findTopLevelWindow(Display* display, pid_t pid, const std::string& title = {});

// Polls findTopLevelWindow until the window appears or `timeout` passes.
std::optional<WindowId> waitForTopLevelWindow(Display* display, pid_t pid, std::chrono::milliseconds timeout,
                                              const std::string& title = {});

// A window's pixels as the X server holds them, 0xRRGGBB per pixel, row by row.
struct WindowImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;

  bool operator==(const WindowImage&) const = default;
};

// The window's current content; empty when the window is gone or not viewable.
WindowImage captureWindow(Display* display, WindowId window);

// Sends the WM_PROTOCOLS / WM_DELETE_WINDOW client message a window manager sends when the user
// closes a window. False when the window does not take part in that protocol.
bool sendDeleteWindow(Display* display, WindowId window);

// Key presses through the XTEST extension, as if typed on the keyboard: to whatever has the
// keyboard focus. `keyName` is an X key name ("Tab", "Return", "a").
bool pressKey(Display* display, const std::string& keyName);
// Types printable ASCII text, one key per character (with Shift where the character needs it).
bool typeText(Display* display, const std::string& text);
// Gives `window` the keyboard focus (there is no window manager to do it on a click).
void focusWindow(Display* display, WindowId window);

}  // namespace qv::x11
