// The frame of the workspace window: the top bar, the row of sidebar, drag handle and content,
// and the status bar, over a canvas of at least 760 x 680 that scrolls when the window is
// smaller. Below 1100 wide, or when hidden, the sidebar is left out. The overlay host's toasts,
// modal and menu stand above all of it. A plain view built from its parameters.
#pragma once

#include <QWidget>

#include <functional>

namespace qv {

class GlobalOverlayHost;
class QvScrollableViewport;

class DesktopAppShell final : public QWidget {
  Q_OBJECT

 public:
  // The widgets are taken over; one not given again is deleted.
  struct Params {
    QWidget* topBar;
    QWidget* sidebar;
    QWidget* content;
    QWidget* statusBar;
    bool sidebarCollapsed;
    bool sidebarHidden;
    double sidebarWidth;
    // Every drag update of the handle: the sidebar width plus the movement, within 224..360.
    std::function<void(double)> onSidebarWidthChanged;
    GlobalOverlayHost* overlayHost;
  };

  static constexpr int kMinCanvasWidth = 760;
  static constexpr int kMinCanvasHeight = 680;
  static constexpr int kCompactBelow = 1100;
  static constexpr int kCollapsedSidebarWidth = 64;
  static constexpr int kHandleWidth = 5;

  explicit DesktopAppShell(Params params, QWidget* parent = nullptr);
  ~DesktopAppShell() override;

  const Params& params() const { return m_params; }
  void setParams(Params params);

  QvScrollableViewport* viewport() const { return m_viewport; }
  // The canvas the parts are laid out on.
  QWidget* canvas() const;
  // The drag handle after the sidebar; hidden with the sidebar and while it is collapsed.
  QWidget* resizeHandle() const;
  // The canvas is narrower than 1100.
  bool isCompact() const;

 private:
  class Canvas;
  class ResizeHandle;

  Params m_params{};
  QvScrollableViewport* m_viewport = nullptr;
  Canvas* m_canvas = nullptr;
};

}  // namespace qv
