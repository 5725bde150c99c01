// qv_wm_close: closes a program's top-level window the way a window manager does (a
// WM_DELETE_WINDOW client message), for X servers that run no window manager, such as Xvfb.
//
//   qv_wm_close --pid PID [--wait-ms N]     the viewable window whose _NET_WM_PID is PID
//   qv_wm_close --title TITLE [--wait-ms N] the viewable window named TITLE
//
// Waits up to N ms (default 10000) for the window to appear. Exit status: 0 sent, 1 no such
// window, 2 the window does not take WM_DELETE_WINDOW, 3 usage or display errors.
#include "x11_session.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

int main(int argc, char** argv) {
  pid_t pid = 0;
  std::string title;
  long waitMs = 10000;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--pid") == 0) {
      pid = pid_t(std::atol(argv[i + 1]));
    } else if (std::strcmp(argv[i], "--title") == 0) {
      title = argv[i + 1];
    } else if (std::strcmp(argv[i], "--wait-ms") == 0) {
      waitMs = std::atol(argv[i + 1]);
    } else {
      pid = 0;
      title.clear();
      break;
    }
  }
  if ((pid <= 0 && title.empty()) || argc % 2 == 0) {
    std::fprintf(stderr, "usage: qv_wm_close --pid PID | --title TITLE [--wait-ms N]\n");
    return 3;
  }
  const char* displayName = std::getenv("DISPLAY");
  if (!displayName) {
    std::fprintf(stderr, "qv_wm_close: DISPLAY is not set\n");
    return 3;
  }
  try {
    qv::x11::Connection connection(displayName);
    const auto window =
        qv::x11::waitForTopLevelWindow(connection.display(), pid, std::chrono::milliseconds(waitMs), title);
    if (!window) {
      std::fprintf(stderr, "qv_wm_close: no viewable top-level window found\n");
      return 1;
    }
    if (!qv::x11::sendDeleteWindow(connection.display(), *window)) {
      std::fprintf(stderr, "qv_wm_close: window 0x%lx does not take WM_DELETE_WINDOW\n", *window);
      return 2;
    }
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "qv_wm_close: %s\n", error.what());
    return 3;
  }
}
