// Xvfb start-up through -displayfd, window lookup by _NET_WM_PID, the close message and XTEST keys.
#include "x11_session.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

namespace qv::x11 {
namespace {

// Reads the display number Xvfb writes to `fd` once it accepts connections.
std::string readDisplayNumber(int fd, std::chrono::milliseconds timeout) {
  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The number can arrive in pieces, so chunks are gathered until the newline: "1" and then "7\n"
  // give "17". A timeout, a poll failure and end of file all return an empty string, which the
  // constructor treats as a failed start.
  while (text.find('\n') == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return {};
    pollfd p{fd, POLLIN, 0};
    // Each poll gets just the time still left, so several short reads cannot stretch the wait past
    // the deadline.
    if (poll(&p, 1, int(left.count())) <= 0) return {};
    char buffer[32];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    // Zero bytes mean that the write end is closed, as when Xvfb exits early; the wait then ends
    // at once instead of running to the timeout.
    if (n <= 0) return {};
    text.append(buffer, std::size_t(n));
  }
  text.resize(text.find('\n'));
  return text;
}

// False makes the server create a name it does not know yet, so asking for a property nobody has
// set still yields a usable atom.
Atom atom(Display* display, const char* name) { return XInternAtom(display, name, False); }

// Asks for a single 32-bit item of type CARDINAL. A missing property succeeds with null data, and
// one of another type comes back with a count of 0, so both end as nullopt.
std::optional<unsigned long> cardinalProperty(Display* display, Window window, Atom property) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) !=
          Success ||
      !data) {
    return std::nullopt;
  }
  std::optional<unsigned long> value;
  // Xlib hands out format 32 items as unsigned long, even where long has 64 bits, so the data must
  // be read through that type and not as uint32_t.
  if (format == 32 && count == 1) value = *reinterpret_cast<unsigned long*>(data);
  XFree(data);
  return value;
}

std::string windowTitle(Display* display, Window window) {
  char* name = nullptr;
  std::string title;
  if (XFetchName(display, window, &name) && name) title = name;
  if (name) XFree(name);
  return title;
}

// IsViewable needs the window and its ancestors to be mapped. The status is tested first because a
// failed call leaves `attributes` unset.
bool isViewable(Display* display, Window window) {
  XWindowAttributes attributes;
  return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

// A key press and release of `code`, with Shift held around it when asked.
void tapKey(Display* display, KeyCode code, bool shift) {
  const KeyCode shiftCode = XKeysymToKeycode(display, XK_Shift_L);
  if (shift) XTestFakeKeyEvent(display, shiftCode, True, CurrentTime);
  XTestFakeKeyEvent(display, code, True, CurrentTime);
  XTestFakeKeyEvent(display, code, False, CurrentTime);
  if (shift) XTestFakeKeyEvent(display, shiftCode, False, CurrentTime);
  // The sync returns once the server has processed the key events; the receiving program may still
  // have to handle them.
  XSync(display, False);
}

bool tapKeysym(Display* display, KeySym keysym) {
  const KeyCode code = XKeysymToKeycode(display, keysym);
  if (code == 0) return false;
  // Shift is needed when the key's unshifted symbol is a different one. "a" and "A" share a key
  // whose first level is "a", so "a" is tapped plain and "A" with Shift.
  const bool shift = XkbKeycodeToKeysym(display, code, 0, 0) != keysym;
  tapKey(display, code, shift);
  return true;
}

}  // namespace

// Forks, lets the child become Xvfb and blocks until the display number arrives, so a finished
// object names a server that accepts connections. The destructor does not run after a throw, so
// each failure path here cleans up for itself.
VirtualDisplay::VirtualDisplay(const std::string& screen) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("cannot create a pipe for Xvfb");
  m_pid = fork();
  if (m_pid < 0) {
    close(fds[0]);
    close(fds[1]);
    throw std::runtime_error("cannot fork Xvfb");
  }
  if (m_pid == 0) {
    // The write end must survive exec; Xvfb writes the display number to it.
    fcntl(fds[1], F_SETFD, 0);
    const std::string fd = std::to_string(fds[1]);
    // Quiet: the server's own notes would mix with the test's output.
    const int devNull = open("/dev/null", O_WRONLY);
    if (devNull >= 0) {
      dup2(devNull, STDOUT_FILENO);
      dup2(devNull, STDERR_FILENO);
    }
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
           static_cast<char*>(nullptr));
    // Reached only when exec fails. _exit skips the exit handlers and stdio buffers copied from
    // the parent, and ending the process closes the pipe, which the parent sees as end of file.
    _exit(127);
  }
  // The parent must drop its own write end before reading; while it stays open, a dead child would
  // not produce end of file and the full 20 seconds would pass.
  close(fds[1]);
  const std::string number = readDisplayNumber(fds[0], std::chrono::seconds(20));
  close(fds[0]);
  if (number.empty()) {
    kill(m_pid, SIGTERM);
    // Reaps the child so that it does not remain as a zombie; until then its pid cannot be reused,
    // so the signal is harmless if it has already exited.
    waitpid(m_pid, nullptr, 0);
    throw std::runtime_error("Xvfb did not start (is it installed?)");
  }
  m_name = ":" + number;
}

VirtualDisplay::~VirtualDisplay() {
  if (m_pid <= 0) return;
  kill(m_pid, SIGTERM);
  waitpid(m_pid, nullptr, 0);
}

// The error handler belongs to the whole process, not to this connection, and stays installed
// after the object is gone.
Connection::Connection(const std::string& displayName) : m_display(XOpenDisplay(displayName.c_str())) {
  if (!m_display) throw std::runtime_error("cannot open display " + displayName);
  // Xlib's default handler ends the process; a window that went away between two requests is
  // an ordinary event here, and each call reports it by its own result.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
}

Connection::~Connection() { XCloseDisplay(m_display); }

std::optional<pid_t> windowProcess(Display* display, WindowId window) {
  const std::optional<unsigned long> pid = cardinalProperty(display, window, atom(display, "_NET_WM_PID"));
  if (!pid) return std::nullopt;
  return pid_t(*pid);
}

std::optional<WindowId> findTopLevelWindow(Display* display, pid_t pid, const std::string& title) {
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  // XQueryTree lists the root's direct children from bottom to top, so walking the array backwards
  // starts with the topmost window.
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return std::nullopt;
  std::optional<WindowId> found;
  // Topmost first: the newest window of the process wins.
  for (unsigned int i = count; i-- > 0 && !found;) {
    const Window window = children[i];
    if (!isViewable(display, window)) continue;
    // A positive pid decides alone and the title is ignored. A window without _NET_WM_PID gives an
    // empty optional, which equals no pid.
    const bool matches = pid > 0 ? windowProcess(display, window) == pid : windowTitle(display, window) == title;
    if (matches) found = window;
  }
  if (children) XFree(children);
  return found;
}

std::optional<WindowId> waitForTopLevelWindow(Display* display, pid_t pid, std::chrono::milliseconds timeout,
                                              const std::string& title) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (auto window = findTopLevelWindow(display, pid, title)) return window;
    // The deadline is checked after the search, so even a timeout of 0 looks once.
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

WindowImage captureWindow(Display* display, WindowId window) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) return {};
  XImage* image = XGetImage(display, window, 0, 0, unsigned(attributes.width), unsigned(attributes.height), AllPlanes,
                            ZPixmap);
  if (!image) return {};
  WindowImage captured{attributes.width, attributes.height, {}};
  captured.pixels.reserve(std::size_t(attributes.width) * std::size_t(attributes.height));
  for (int y = 0; y < attributes.height; ++y) {
    // Pixels are stored at y * width + x, and the mask drops bits above the colour: 0xff336699
    // becomes 0x336699.
    for (int x = 0; x < attributes.width; ++x) captured.pixels.push_back(std::uint32_t(XGetPixel(image, x, y)) & 0xffffffu);
  }
  XDestroyImage(image);
  return captured;
}

bool sendDeleteWindow(Display* display, WindowId window) {
  const Atom protocols = atom(display, "WM_PROTOCOLS");
  const Atom deleteWindow = atom(display, "WM_DELETE_WINDOW");
  Atom* supported = nullptr;
  int count = 0;
  bool takesPart = false;
  if (XGetWMProtocols(display, window, &supported, &count)) {
    for (int i = 0; i < count; ++i) takesPart = takesPart || supported[i] == deleteWindow;
    XFree(supported);
  }
  if (!takesPart) return false;
  XEvent event;
  // Zeroing the event keeps the unused data words from carrying stack contents to the other
  // program.
  std::memset(&event, 0, sizeof event);
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = protocols;
  event.xclient.format = 32;
  event.xclient.data.l[0] = long(deleteWindow);
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers to the client that created the window, whatever
  // events it selected. True means the message was sent, not that the window closed.
  const bool sent = XSendEvent(display, window, False, NoEventMask, &event) != 0;
  XSync(display, False);
  return sent;
}

bool pressKey(Display* display, const std::string& keyName) {
  const KeySym keysym = XStringToKeysym(keyName.c_str());
  return keysym != NoSymbol && tapKeysym(display, keysym);
}

bool typeText(Display* display, const std::string& text) {
  for (const char c : text) {
    // Printable ASCII keysyms are the characters' own codes.
    if (c < 0x20 || c > 0x7e || !tapKeysym(display, KeySym(static_cast<unsigned char>(c)))) return false;
  }
  return true;
}

void focusWindow(Display* display, WindowId window) {
  // The window must be viewable for the server to accept this. If it stops being so later, the
  // focus falls back to its closest viewable ancestor.
  XSetInputFocus(display, window, RevertToParent, CurrentTime);
  XSync(display, False);
}

}  // namespace qv::x11
