// Watches what a starting program's top-level window shows, through the X DAMAGE extension: when
// its first frame arrives, when each pixel last changed, and when the window settles. For the
// start-up benchmark; plain C++ over libX11 like the rest of this folder.
#pragma once

#include "x11_session.h"

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace qv::x11 {

struct Rectangle {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// One change that counted: when, and the box of the pixels it changed.
struct FrameChange {
  double at = 0;
  Rectangle area;
};

// Times in milliseconds after the program was started.
struct FrameTimeline {
  std::optional<double> firstFrame;  // the first content drawn into the window
  double settled = 0;                // the last change that counts (see FrameRecorder)
  bool timedOut = false;             // it never settled within the limit
  WindowImage firstImage;
  WindowImage finalImage;
  // Per pixel of finalImage: when it last changed in a way that counts; -1 when it never did
  // after the first frame.
  std::vector<float> lastChange;
  std::vector<FrameChange> changes;

  // The latest change on the one-pixel outline of a rectangle of the window: when what is drawn
  // there took its final shape (changes inside it, to its content, do not count).
  double lastChangeOnOutline(const Rectangle& area) const;
};

// The bounding box of the largest region of connected pixels of exactly `colour` (a white card
// on a tinted page, say); empty when there is none.
Rectangle largestRegionOf(const WindowImage& image, std::uint32_t colour);

class FrameRecorder {
 public:
  // Throws std::runtime_error when the server lacks the DAMAGE extension. Create it before the
  // program starts, so that no window of it is missed.
  explicit FrameRecorder(Display* display);
  ~FrameRecorder();
  FrameRecorder(const FrameRecorder&) = delete;
  FrameRecorder& operator=(const FrameRecorder&) = delete;

  // Follows the viewable top-level window of `pid` until nothing that counts has changed in it
  // for `quiet`, or until `limit` after `start`. Changes whose changed pixels span at most
  // `ignoredWidth` columns (a blinking text caret) do not count.
  FrameTimeline record(pid_t pid, std::chrono::steady_clock::time_point start, std::chrono::milliseconds quiet,
                       std::chrono::milliseconds limit, int ignoredWidth = 3);

 private:
  void watchNewWindow(WindowId window);
  void forgetWindows();

  Display* m_display;
  int m_damageEvent = 0;
  std::map<WindowId, unsigned long> m_damages;  // window → its Damage object
};

}  // namespace qv::x11
