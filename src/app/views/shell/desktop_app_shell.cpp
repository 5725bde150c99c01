// Placement of the frame's parts on the canvas, and the sidebar's drag handle.
#include "views/shell/desktop_app_shell.h"

#include "state/shell/desktop_shell_state.h"
#include "views/components/qv_scrollable_viewport.h"
#include "views/components/qv_tokens.h"
#include "views/shell/global_overlay_host.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>
#include <optional>
#include <utility>

namespace qv {

// The strip right of the sidebar that drags its edge. Each move reports the width the sidebar
// would have after it; the frame is rebuilt with whatever width its owner settles on.
class DesktopAppShell::ResizeHandle final : public QWidget {
 public:
  explicit ResizeHandle(QWidget* parent) : QWidget(parent) {
    setCursor(Qt::SplitHCursor);
  }

  void set(double width, std::function<void(double)> onChanged) {
    m_width = width;
    m_onChanged = std::move(onChanged);
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    m_lastX = event->globalPosition().x();
    event->accept();
  }

  void mouseMoveEvent(QMouseEvent* event) override {
    if (!m_lastX) return QWidget::mouseMoveEvent(event);
    const qreal x = event->globalPosition().x();
    const qreal movement = x - *m_lastX;
    m_lastX = x;
    event->accept();
    if (movement == 0) return;
    // A copy: the owner rebuilds the frame from inside.
    if (const auto onChanged = m_onChanged) onChanged(clampSidebarWidth(m_width + movement));
  }

  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    m_lastX.reset();
    event->accept();
  }

  void enterEvent(QEnterEvent* event) override {
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
  }

  void leaveEvent(QEvent* event) override {
    m_hovered = false;
    update();
    QWidget::leaveEvent(event);
  }

  void paintEvent(QPaintEvent*) override {
    if (!m_hovered && !m_lastX) return;
    QPainter painter(this);
    painter.fillRect(QRectF(width() / 2.0 - 1, 0, 2, height()), tokens::focus);
  }

 private:
  double m_width = kSidebarDefaultWidth;
  std::function<void(double)> m_onChanged;
  std::optional<qreal> m_lastX;
  bool m_hovered = false;
};

// Lays the parts out by hand: bars across the top and bottom at their heights, the row between.
class DesktopAppShell::Canvas final : public QWidget {
 public:
  explicit Canvas(DesktopAppShell* shell) : m_shell(shell), m_handle(new ResizeHandle(this)) {}

  ResizeHandle* handle() const { return m_handle; }
  bool isCompact() const { return width() < kCompactBelow; }

  void place() {
    const Params& p = m_shell->m_params;
    const int w = width();
    const int h = height();
    const int top = p.topBar ? p.topBar->sizeHint().height() : 0;
    const int bottom = p.statusBar ? p.statusBar->sizeHint().height() : 0;
    const int rowHeight = std::max(0, h - top - bottom);
    const bool sidebarShown = p.sidebar && !isCompact() && !p.sidebarHidden;
    const bool handleShown = sidebarShown && !p.sidebarCollapsed;

    if (p.topBar) p.topBar->setGeometry(0, 0, w, top);
    int x = 0;
    if (p.sidebar) {
      p.sidebar->setVisible(sidebarShown);
      if (sidebarShown) {
        x = p.sidebarCollapsed ? kCollapsedSidebarWidth : int(std::lround(p.sidebarWidth));
        p.sidebar->setGeometry(0, top, x, rowHeight);
      }
    }
    m_handle->setVisible(handleShown);
    m_handle->set(p.sidebarWidth, p.onSidebarWidthChanged);
    if (handleShown) {
      m_handle->setGeometry(x, top, kHandleWidth, rowHeight);
      m_handle->raise();
      x += kHandleWidth;
    }
    if (p.content) p.content->setGeometry(x, top, std::max(0, w - x), rowHeight);
    if (p.statusBar) p.statusBar->setGeometry(0, h - bottom, w, bottom);
  }

 protected:
  void resizeEvent(QResizeEvent*) override { place(); }

 private:
  DesktopAppShell* m_shell;
  ResizeHandle* m_handle;
};

DesktopAppShell::DesktopAppShell(Params params, QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  m_canvas = new Canvas(this);
  m_viewport = new QvScrollableViewport({.child = m_canvas, .minHeight = kMinCanvasHeight, .minWidth = kMinCanvasWidth},
                                        this);
  layout->addWidget(m_viewport);
  setParams(std::move(params));
}

DesktopAppShell::~DesktopAppShell() {
  // The canvas places the parts from these parameters; it goes first.
  delete m_viewport;
}

void DesktopAppShell::setParams(Params params) {
  Params previous = std::exchange(m_params, std::move(params));
  const auto adopt = [](QWidget* before, QWidget* now, QWidget* parent) {
    if (before == now) return;
    delete before;
    if (now) {
      now->setParent(parent);
      now->show();
    }
  };
  adopt(previous.topBar, m_params.topBar, m_canvas);
  adopt(previous.sidebar, m_params.sidebar, m_canvas);
  adopt(previous.content, m_params.content, m_canvas);
  adopt(previous.statusBar, m_params.statusBar, m_canvas);
  // The host draws nothing itself; its entries go to the window's overlay layer, above everything.
  adopt(previous.overlayHost, m_params.overlayHost, this);
  m_canvas->place();
}

QWidget* DesktopAppShell::canvas() const { return m_canvas; }

QWidget* DesktopAppShell::resizeHandle() const { return m_canvas->handle(); }

bool DesktopAppShell::isCompact() const { return m_canvas->isCompact(); }

}  // namespace qv
