// Damage events of the program's window, batched per wake-up and compared with a mirror of the
// window's content, so that only real changes of pixels count.
#include "frame_recorder.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

#include <poll.h>

#include <algorithm>
#include <stdexcept>

namespace qv::x11 {
namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start, Clock::time_point now) {
  return std::chrono::duration<double, std::milli>(now - start).count();
}

// A half-open box: pixel (4, 7) alone is {4, 7, 5, 8}, and width is right minus left.
struct Area {
  int left = 0;
  int top = 0;
  int right = 0;  // exclusive
  int bottom = 0;

  bool empty() const { return right <= left || bottom <= top; }
  void unite(const Area& other) {
    if (other.empty()) return;
    // An empty box is replaced, not extended; otherwise the default one at 0, 0 would pull each
    // union to the window's corner.
    if (empty()) {
      *this = other;
      return;
    }
    left = std::min(left, other.left);
    top = std::min(top, other.top);
    right = std::max(right, other.right);
    bottom = std::max(bottom, other.bottom);
  }
};

// Brings the mirror up to date over `area`; answers the area of pixels that changed.
Area refresh(Display* display, WindowId window, WindowImage& mirror, Area area, std::vector<std::size_t>* changed) {
  // Damage may reach past the mirror, whose size is that of the last full capture; clipping keeps
  // the indexes below within its pixels.
  area.left = std::max(area.left, 0);
  area.top = std::max(area.top, 0);
  area.right = std::min(area.right, mirror.width);
  area.bottom = std::min(area.bottom, mirror.height);
  if (area.empty()) return {};
  XImage* image = XGetImage(display, window, area.left, area.top, unsigned(area.right - area.left),
                            unsigned(area.bottom - area.top), AllPlanes, ZPixmap);
  if (!image) return {};
  Area touched;
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) {
      // Only the low 24 bits are compared, so a difference in the top byte alone is not a change.
      const auto pixel = std::uint32_t(XGetPixel(image, x - area.left, y - area.top)) & 0xffffffu;
      const std::size_t index = std::size_t(y) * std::size_t(mirror.width) + std::size_t(x);
      if (mirror.pixels[index] == pixel) continue;
      mirror.pixels[index] = pixel;
      changed->push_back(index);
      touched.unite({x, y, x + 1, y + 1});
    }
  }
  XDestroyImage(image);
  return touched;
}

}  // namespace

// Stays at -1 when no outline pixel lies in the image or none has changed since the first frame.
// For {10, 20, 30, 40} it visits columns 10 and 39 and rows 20 and 59; the corners are visited
// twice, which does not alter a maximum.
double FrameTimeline::lastChangeOnOutline(const Rectangle& area) const {
  double latest = -1;
  const auto visit = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= finalImage.width || y >= finalImage.height) return;
    latest = std::max(latest, double(lastChange[std::size_t(y) * std::size_t(finalImage.width) + std::size_t(x)]));
  };
  const int right = area.x + area.width - 1;
  const int bottom = area.y + area.height - 1;
  for (int x = area.x; x <= right; ++x) {
    visit(x, area.y);
    visit(x, bottom);
  }
  for (int y = area.y; y <= bottom; ++y) {
    visit(area.x, y);
    visit(right, y);
  }
  return latest;
}

// Flood fill from each unseen pixel of the colour, with a stack of its own so that a large region
// cannot exhaust the call stack. Regions are ranked by pixel count, not by the size of their box;
// on a tie the one met first, row by row, wins.
Rectangle largestRegionOf(const WindowImage& image, std::uint32_t colour) {
  const std::size_t count = image.pixels.size();
  std::vector<bool> seen(count, false);
  std::vector<std::size_t> stack;
  Rectangle best;
  std::size_t bestSize = 0;
  for (std::size_t start = 0; start < count; ++start) {
    if (seen[start] || image.pixels[start] != colour) continue;
    Area box;
    std::size_t size = 0;
    stack.push_back(start);
    seen[start] = true;
    while (!stack.empty()) {
      const std::size_t at = stack.back();
      stack.pop_back();
      ++size;
      const int x = int(at % std::size_t(image.width));
      const int y = int(at / std::size_t(image.width));
      box.unite({x, y, x + 1, y + 1});
      const auto visit = [&](int nx, int ny) {
        if (nx < 0 || ny < 0 || nx >= image.width || ny >= image.height) return;
        const std::size_t next = std::size_t(ny) * std::size_t(image.width) + std::size_t(nx);
        if (seen[next] || image.pixels[next] != colour) return;
        // Marked when pushed, not when popped, so that a pixel with several neighbours in the
        // region is stacked and counted once.
        seen[next] = true;
        stack.push_back(next);
      };
      // Four neighbours: pixels that touch only at a corner belong to different regions.
      visit(x - 1, y);
      visit(x + 1, y);
      visit(x, y - 1);
      visit(x, y + 1);
    }
    if (size > bestSize) {
      bestSize = size;
      best = {box.left, box.top, box.right - box.left, box.bottom - box.top};
    }
  }
  return best;
}

FrameRecorder::FrameRecorder(Display* display) : m_display(display) {
  int errorBase = 0;
  if (!XDamageQueryExtension(display, &m_damageEvent, &errorBase))
    throw std::runtime_error("the X server has no DAMAGE extension");
  int major = 1;
  int minor = 1;
  XDamageQueryVersion(display, &major, &minor);
  // New top-level windows are announced to the root's substructure listeners.
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  // Waits until the server has handled the selection, so a program started after the constructor
  // returns cannot create a window unannounced.
  XSync(display, False);
}

// The display is borrowed: it must still be open here, and it stays open.
FrameRecorder::~FrameRecorder() {
  forgetWindows();
  XSelectInput(m_display, DefaultRootWindow(m_display), NoEventMask);
  XSync(m_display, False);
}

void FrameRecorder::watchNewWindow(WindowId window) {
  if (m_damages.count(window)) return;
  // Raw rectangles are reported as they are drawn, so the damage need not be subtracted to get the
  // next event.
  m_damages[window] = XDamageCreate(m_display, window, XDamageReportRawRectangles);
}

void FrameRecorder::forgetWindows() {
  for (const auto& [window, damage] : m_damages) XDamageDestroy(m_display, damage);
  m_damages.clear();
  XSync(m_display, False);
}

// Windows enter through CreateNotify and are forgotten at the end, so a later call does not follow
// the windows of this one.
FrameTimeline FrameRecorder::record(pid_t pid, Clock::time_point start, std::chrono::milliseconds quiet,
                                    std::chrono::milliseconds limit, int ignoredWidth) {
  FrameTimeline timeline;
  std::optional<WindowId> target;
  // The mirror is the final image itself, so whatever was last read back is what the caller gets.
  WindowImage& mirror = timeline.finalImage;
  Clock::time_point lastCounted = start;
  std::vector<std::size_t> changed;
  const Window root = DefaultRootWindow(m_display);

  for (;;) {
    const Clock::time_point now = Clock::now();
    // Quiet counts only from the first frame on; a program slow to show anything runs into the
    // limit instead.
    if (timeline.firstFrame && now - lastCounted >= quiet) break;
    if (now - start >= limit) {
      timeline.timedOut = true;
      break;
    }
    // XPending comes before the wait because events Xlib has already read into its queue would not
    // wake poll().
    if (!XPending(m_display)) {
      const auto untilQuiet = timeline.firstFrame ? lastCounted + quiet - now : limit;
      const auto untilLimit = start + limit - now;
      const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(std::min(untilQuiet, untilLimit));
      pollfd descriptor{ConnectionNumber(m_display), POLLIN, 0};
      // The cast cuts 0.4 ms down to 0, which would make poll() return at once and the loop spin;
      // hence at least 1 ms.
      poll(&descriptor, 1, int(std::max<long>(1, long(wait.count()))));
      continue;
    }

    // Everything that has arrived, handled as one batch: the union of the damaged rectangles is
    // read back once.
    Area damaged;
    bool resized = false;
    while (XPending(m_display)) {
      XEvent event;
      XNextEvent(m_display, &event);
      if (event.type == CreateNotify && event.xcreatewindow.parent == root) {
        watchNewWindow(event.xcreatewindow.window);
      } else if (event.type == DestroyNotify) {
        // Erased without XDamageDestroy, which would be an X error on an object that no longer
        // exists.
        m_damages.erase(event.xdestroywindow.window);  // its Damage went with it
      } else if (event.type == ConfigureNotify && target && event.xconfigure.window == *target) {
        // ConfigureNotify also comes for moves, so the size is compared with the mirror's.
        resized = resized || event.xconfigure.width != mirror.width || event.xconfigure.height != mirror.height;
      } else if (event.type == m_damageEvent + XDamageNotify) {
        const auto& notify = reinterpret_cast<const XDamageNotifyEvent&>(event);
        // The first viewable window of the process to report damage becomes the target and stays
        // it; damage to a window not yet viewable leaves the choice open.
        if (!target && windowProcess(m_display, notify.drawable) == pid) {
          XWindowAttributes attributes;
          if (XGetWindowAttributes(m_display, notify.drawable, &attributes) && attributes.map_state == IsViewable)
            target = notify.drawable;
        }
        if (!target || notify.drawable != *target) continue;
        damaged.unite({notify.area.x, notify.area.y, notify.area.x + notify.area.width,
                       notify.area.y + notify.area.height});
      }
    }
    if (!target || (damaged.empty() && !resized)) continue;

    // Taken before the pixels are read back, so the time of the capture is not added to the
    // frame's.
    const Clock::time_point seen = Clock::now();
    const auto at = float(millisecondsSince(start, seen));
    // After a resize the old indexes no longer fit the mirror, so the whole window is captured
    // again and the damaged box is not used.
    if (!timeline.firstFrame || resized) {
      if (!timeline.firstFrame) timeline.firstFrame = at;
      mirror = captureWindow(m_display, *target);
      if (timeline.firstImage.pixels.empty()) timeline.firstImage = mirror;
      // A first frame at 180 fills the list with -1; a resize at 240 finds it filled and sets each
      // pixel to 240, as all of them count as changed.
      timeline.lastChange.assign(mirror.pixels.size(), timeline.lastChange.empty() ? -1.0f : at);
      timeline.changes.push_back({at, {0, 0, mirror.width, mirror.height}});
      lastCounted = seen;
      timeline.settled = at;
      continue;
    }
    changed.clear();
    const Area touched = refresh(m_display, *target, mirror, damaged, &changed);
    // With a width of 3, changes in columns 40 to 42 are skipped and 40 to 43 count. The mirror
    // already holds the skipped pixels, so they show in the final image without delaying the
    // settling.
    if (touched.empty() || touched.right - touched.left <= ignoredWidth) continue;
    // Stamps just the pixels that differ, not the whole box, so an outline keeps its time when
    // only something inside it changes.
    for (const std::size_t index : changed) timeline.lastChange[index] = at;
    timeline.changes.push_back({at, {touched.left, touched.top, touched.right - touched.left, touched.bottom - touched.top}});
    lastCounted = seen;
    timeline.settled = at;
  }
  forgetWindows();
  return timeline;
}

}  // namespace qv::x11
