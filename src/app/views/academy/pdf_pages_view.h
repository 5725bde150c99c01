// The academy's page column: every page of a QPdfDocument one under the other, panned by drag,
// wheel and keys, zoomed in steps or to fit a page, rendered on a worker thread into a bounded
// image cache, with search matches painted over the pages and link areas hit-tested.
#pragma once

#include "core/task.h"
#include "services/academy/pdf_link_reader.h"
#include "views/academy/pdf_page_image_cache.h"

#include <QAbstractScrollArea>
#include <QPointer>
#include <QThreadPool>

#include <array>
#include <optional>
#include <vector>

class QPdfDocument;
class QPdfLink;

namespace qv {

class PdfTextSearcher;

class PdfPagesView final : public QAbstractScrollArea {
  Q_OBJECT

 public:
  // Zoom is in screen pixels per PDF point.
  static constexpr std::array<qreal, 10> kZoomSteps{0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 2.5, 3.0, 4.0};
  static constexpr qreal kMinFitZoom = 0.1;
  static constexpr int kMargin = 16;  // around the column
  static constexpr int kGap = 12;     // between pages

  struct RenderStats {
    int renders = 0;
    int rendersOnGuiThread = 0;
    std::int64_t keptBytes = 0;
    std::int64_t peakKeptBytes = 0;
  };

  explicit PdfPagesView(QWidget* parent = nullptr);
  ~PdfPagesView() override;

  // Shows a ready document, `firstPage` (0-based) at the top, at the zoom that fits the width.
  // The document must outlive this view or be shown here no longer.
  void setDocument(QPdfDocument* document, std::vector<PdfLinkArea> links, int firstPage);
  // Matches of this searcher are painted over the pages.
  void setSearcher(PdfTextSearcher* searcher);

  int pageCount() const { return static_cast<int>(m_pageSizes.size()); }
  // 0-based; -1 before there is a document.
  int currentPage() const { return m_current; }
  qreal zoom() const { return m_zoom; }
  RenderStats renderStats() const;
  // A page is being rendered; the next one wanted starts when it is done.
  bool isRendering() const { return m_rendering; }
  // A page's box in viewport coordinates.
  QRect pageRectInViewport(int page) const;

  void goToPage(int page);
  void zoomIn();
  void zoomOut();
  // Scales the current page to fit the viewport and brings it whole into sight.
  void fitPage();
  void showMatch(const QPdfLink& match);

 Q_SIGNALS:
  void currentPageChanged(int page);
  // A press and release on a link area that opens a URL.
  void linkActivated(const QUrl& url);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  struct RenderedPage;
  static RenderedPage renderOnWorker(QPdfDocument* document, int page, QSize size);

  void relayout();
  QRectF pageRectInContent(int page) const;
  QPointF scrollOffset() const;
  int pageAtContentY(qreal y) const;
  qreal fitWidthZoom() const;
  // A zoom the user chose (a step, a pinch, fitting a page).
  void setZoom(qreal zoom, QPointF anchor);
  void scrollTo(QPointF contentTopLeft);
  void updateCurrentPage();
  void setCurrentPage(int page);
  int linkAt(QPointF viewportPoint) const;  // index into m_links, or -1
  QSize renderSize(int page) const;
  std::vector<int> wantedPages() const;
  void scheduleRender();
  Task<void> render(int page, QSize size);

  QPointer<QPdfDocument> m_document;
  QPointer<PdfTextSearcher> m_searcher;
  std::vector<QSizeF> m_pageSizes;  // in points
  std::vector<qreal> m_pageTops;    // in content pixels at the current zoom
  std::vector<PdfLinkArea> m_links;
  QSizeF m_contentSize;
  qreal m_zoom = 1.0;
  // Until the user zooms, the pages fill the width, whatever size the view takes.
  bool m_fitWidth = true;
  // Until the user scrolls, this page stays at the top through every layout: the view may get
  // its final size only after the document opened.
  std::optional<int> m_pinnedPage;
  int m_current = -1;
  bool m_holdCurrent = false;  // a page move of ours sets the current page itself

  PdfPageImageCache m_images;
  bool m_rendering = false;
  int m_renders = 0;
  int m_rendersOnGuiThread = 0;

  std::optional<QPointF> m_panFrom;
  int m_pressedLink = -1;  // index into m_links

  // Last: it waits for the page being rendered before anything it reads goes.
  QThreadPool m_renderPool;
};

}  // namespace qv
