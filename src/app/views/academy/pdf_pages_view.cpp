// Layout, painting, panning, zooming and the one-at-a-time rendering of the page column.
#include "views/academy/pdf_pages_view.h"

#include "views/academy/pdf_text_searcher.h"
#include "views/components/qv_style_sheet.h"
#include "views/components/qv_tokens.h"

#include <QApplication>
#include <QFuture>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfLink>
#include <QScrollBar>
#include <QThread>
#include <QWheelEvent>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <algorithm>
#include <cmath>
#include <utility>

namespace qv {

namespace {

// Lays the pages out in one column measured in content pixels; the scroll bars give the viewport's
// offset in it, and painting, hit tests and zoom convert between viewport, content and page
// points. relayout() derives the page tops and scroll ranges from m_pageSizes and m_zoom, so it
// must run after either changes. Painting draws what the cache holds and then asks for a missing
// page; a finished render stores its image and asks again. m_holdCurrent marks scrolls made by
// layout and navigation, while m_pinnedPage keeps a page at the top until a scroll, a jump or a
// zoom lets go of it.
constexpr QColor kColumnBackground{0xE9, 0xEC, 0xF2};
// Matches multiply over the page, so the text under them stays readable.
constexpr QColor kMatchTint{0xFF, 0xE0, 0x66};
constexpr QColor kCurrentMatchTint{0xFF, 0x9F, 0x1A};
constexpr int kScrollStep = 40;
// No single page image takes more than a quarter of the budget, so the pages in sight and the
// next one always fit together; beyond it a page is rendered smaller and scaled up.
constexpr std::int64_t kMaxImageBytes = PdfPageImageCache::kDefaultBudget / 4;
// Used to estimate an image before it is rendered; the cache counts the real size of what it gets.
constexpr int kBytesPerPixel = 4;
constexpr int kScrollBarThickness = 8;

// A match's glyph boxes joined into one box per line, so a word reads as one mark.
QList<QRectF> matchLines(const QList<QRectF>& glyphs) {
  QList<QRectF> lines;
  for (const QRectF& glyph : glyphs) {
    const auto line = std::find_if(lines.begin(), lines.end(), [&](const QRectF& l) {
      // Boxes share a line when they overlap by more than half the height of the shorter one. A
      // line from 100 to 110 and a glyph from 103 to 112 overlap by 7, more than 4.5, so they
      // join. A glyph starting below the line gives a negative overlap and opens a new one.
      const qreal overlap = std::min(l.bottom(), glyph.bottom()) - std::max(l.top(), glyph.top());
      return overlap > std::min(l.height(), glyph.height()) / 2;
    });
    if (line == lines.end()) {
      lines.append(glyph);
    } else {
      *line |= glyph;
    }
  }
  return lines;
}

}  // namespace

// What the worker hands back to render(); the flag feeds the count in renderStats().
struct PdfPagesView::RenderedPage {
  QImage image;
  bool onGuiThread = false;
};

PdfPagesView::PdfPagesView(QWidget* parent) : QAbstractScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  setFocusPolicy(Qt::StrongFocus);
  // Moves without a pressed button are needed too, for the pointing hand over links.
  viewport()->setMouseTracking(true);
  // paintEvent() fills the exposed area itself, so Qt need not clear it first.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  setStyleSheet(qvThinScrollBarStyle(Qt::Vertical, kScrollBarThickness) + QLatin1Char('\n') +
                qvThinScrollBarStyle(Qt::Horizontal, kScrollBarThickness));
  verticalScrollBar()->setSingleStep(kScrollStep);
  horizontalScrollBar()->setSingleStep(kScrollStep);
  // One page at a time: a request that is no longer wanted is simply never sent.
  m_renderPool.setMaxThreadCount(1);
}

// The worker reads the document through a raw pointer, so the view waits for it here; the
// coroutine checks its own QPointer before it touches the view again.
PdfPagesView::~PdfPagesView() { m_renderPool.waitForDone(); }

void PdfPagesView::setDocument(QPdfDocument* document, std::vector<PdfLinkArea> links, int firstPage) {
  m_document = document;
  m_links = std::move(links);
  m_pageSizes.clear();
  m_images.clear();
  const int count = document ? document->pageCount() : 0;
  for (int i = 0; i < count; ++i) m_pageSizes.push_back(document->pagePointSize(i));
  // Set directly, without currentPageChanged, so the caller has to read the first page itself.
  // With 10 pages, a firstPage of 12 becomes 9; without pages the value is -1.
  m_current = count > 0 ? std::clamp(firstPage, 0, count - 1) : -1;
  m_pinnedPage = count > 0 ? std::optional<int>(m_current) : std::nullopt;
  m_fitWidth = true;
  relayout();
}

void PdfPagesView::setSearcher(PdfTextSearcher* searcher) {
  m_searcher = searcher;
  // More matches coming in just repaint; the view scrolls when the current match moves.
  connect(searcher, &PdfTextSearcher::changed, viewport(), qOverload<>(&QWidget::update));
  connect(searcher, &PdfTextSearcher::currentMatchMoved, this, &PdfPagesView::showMatch);
}

PdfPagesView::RenderStats PdfPagesView::renderStats() const {
  return {.renders = m_renders,
          .rendersOnGuiThread = m_rendersOnGuiThread,
          .keptBytes = m_images.bytes(),
          .peakKeptBytes = m_images.peakBytes()};
}

// --- layout -----------------------------------------------------------------------------------

void PdfPagesView::relayout() {
  if (m_pageSizes.empty()) {
    // Emptied before the ranges shrink: that can move a bar and reach updateCurrentPage(), which
    // returns at once when there are no tops.
    m_pageTops.clear();
    m_contentSize = {};
    horizontalScrollBar()->setRange(0, 0);
    verticalScrollBar()->setRange(0, 0);
    viewport()->update();
    return;
  }
  const QSize area = viewport()->size();
  // The zoom has to be settled before the tops, which are in pixels at that zoom.
  if (m_fitWidth) m_zoom = fitWidthZoom();
  m_pageTops.resize(m_pageSizes.size());
  // Two pages 800 points high at zoom 1 get the tops 16 and 828. y ends at 1640, and swapping the
  // last gap for a margin makes the content 1644 high.
  qreal y = kMargin;
  qreal widest = 0;
  for (std::size_t i = 0; i < m_pageSizes.size(); ++i) {
    m_pageTops[i] = y;
    y += m_pageSizes[i].height() * m_zoom + kGap;
    widest = std::max(widest, m_pageSizes[i].width() * m_zoom);
  }
  m_contentSize = QSizeF(widest + 2.0 * kMargin, y - kGap + kMargin);
  // New ranges may move the bars; that is no scroll of the user's.
  const bool held = std::exchange(m_holdCurrent, true);
  // Rounded up so that a last fraction of a pixel can still be reached. A column smaller than the
  // viewport gets an empty range.
  horizontalScrollBar()->setRange(0, std::max(0, static_cast<int>(std::ceil(m_contentSize.width())) - area.width()));
  horizontalScrollBar()->setPageStep(area.width());
  verticalScrollBar()->setRange(0, std::max(0, static_cast<int>(std::ceil(m_contentSize.height())) - area.height()));
  verticalScrollBar()->setPageStep(area.height());
  // Comes after the ranges, because a bar clamps its value to the range it has. Page 0 has its top
  // at kMargin and so lands on value 0.
  if (m_pinnedPage) {
    verticalScrollBar()->setValue(static_cast<int>(m_pageTops[static_cast<std::size_t>(*m_pinnedPage)]) - kMargin);
  }
  // Put back rather than cleared: setZoom(), fitPage() and resizeEvent() come here with the flag
  // set and still have to scroll afterwards.
  m_holdCurrent = held;
  viewport()->update();
}

// The widest page decides, so no page is cut off at the side unless the clamp applies. A viewport
// 944 wide leaves 912 between the margins, and a widest page of 608 points gives 1.5. A viewport
// with no room beyond the margins keeps the present zoom.
qreal PdfPagesView::fitWidthZoom() const {
  qreal widest = 0;
  for (const QSizeF& size : m_pageSizes) widest = std::max(widest, size.width());
  const int width = viewport()->width();
  if (widest <= 0 || width <= 2 * kMargin) return m_zoom;
  return std::clamp((width - 2.0 * kMargin) / widest, kZoomSteps.front(), kZoomSteps.back());
}

// Needs a valid page and a finished layout. Pages are centred in the column, or in the viewport
// when that is wider: a page 400 wide in a viewport of 1000 starts at 300.
QRectF PdfPagesView::pageRectInContent(int page) const {
  const QSizeF size = m_pageSizes[static_cast<std::size_t>(page)] * m_zoom;
  const qreal columnWidth = std::max(m_contentSize.width(), static_cast<qreal>(viewport()->width()));
  return QRectF(QPointF((columnWidth - size.width()) / 2, m_pageTops[static_cast<std::size_t>(page)]), size);
}

// Added to a viewport point it gives the content point; subtracted, the way back.
QPointF PdfPagesView::scrollOffset() const {
  return QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

QRect PdfPagesView::pageRectInViewport(int page) const {
  if (page < 0 || page >= pageCount() || m_pageTops.empty()) return {};
  // Rounded outwards, so a repaint of this box includes pixels the page covers in part.
  return pageRectInContent(page).translated(-scrollOffset()).toAlignedRect();
}

int PdfPagesView::pageAtContentY(qreal y) const {
  // The last page whose top is above y (a gap belongs to the page above it).
  const auto it = std::upper_bound(m_pageTops.begin(), m_pageTops.end(), y);
  // With tops at 16 and 828, y 820 gives page 0 and y 828 gives page 1. Above the first top the
  // index would be -1, so it is raised to 0; callers must rule out an empty column themselves.
  return std::max(0, static_cast<int>(it - m_pageTops.begin()) - 1);
}

// The bars clamp what lies outside their range, so callers can pass the ideal position even near
// the ends of the column.
void PdfPagesView::scrollTo(QPointF contentTopLeft) {
  horizontalScrollBar()->setValue(static_cast<int>(std::round(contentTopLeft.x())));
  verticalScrollBar()->setValue(static_cast<int>(std::round(contentTopLeft.y())));
}

// --- current page -----------------------------------------------------------------------------

void PdfPagesView::updateCurrentPage() {
  if (m_holdCurrent || m_pinnedPage || m_pageTops.empty() || viewport()->height() <= 0) return;
  // The page that takes the most of the viewport's height; the first of equals.
  const qreal top = verticalScrollBar()->value();
  const qreal bottom = top + viewport()->height();
  int best = pageAtContentY(top);
  qreal bestShown = -1;
  for (int page = best; page < pageCount() && m_pageTops[static_cast<std::size_t>(page)] < bottom; ++page) {
    const QRectF box = pageRectInContent(page);
    const qreal shown = std::min(bottom, box.bottom()) - std::max(top, box.top());
    // A viewport from 500 to 1100 shows 316 pixels of a page ending at 816 and 272 of the next one
    // starting at 828, so the first wins. The half pixel keeps rounding from letting a later page
    // beat an equal one.
    if (shown > bestShown + 0.5) {
      best = page;
      bestShown = shown;
    }
  }
  setCurrentPage(best);
}

void PdfPagesView::setCurrentPage(int page) {
  if (page == m_current) return;
  // Stored before the signal, so receivers that call currentPage() get the new page.
  m_current = page;
  Q_EMIT currentPageChanged(page);
}

void PdfPagesView::goToPage(int page) {
  if (m_pageTops.empty()) return;
  page = std::clamp(page, 0, pageCount() - 1);
  // From here on a resize keeps the middle of the view in place, not this page at the top.
  m_pinnedPage.reset();
  // Keeps the scroll from picking the current page by visible height, which could announce a
  // different page before the one asked for.
  m_holdCurrent = true;
  verticalScrollBar()->setValue(static_cast<int>(m_pageTops[static_cast<std::size_t>(page)]) - kMargin);
  m_holdCurrent = false;
  // At the end of the document the page may not reach the top, yet it is the one asked for.
  setCurrentPage(page);
}

// --- zoom -------------------------------------------------------------------------------------

void PdfPagesView::setZoom(qreal zoom, QPointF anchor) {
  // An unchanged zoom ends here, before m_fitWidth and the pinned page are let go.
  if (m_pageTops.empty() || std::abs(zoom - m_zoom) < 1e-6) return;
  // The point of the page under the anchor stays under it.
  const QPointF content = anchor + scrollOffset();
  const int page = pageAtContentY(content.y());
  const QRectF before = pageRectInContent(page);
  // Kept in points, which do not depend on the zoom. A spot 200 pixels into the page at zoom 1 is
  // 400 pixels in at zoom 2, and the scroll below brings it back under the anchor.
  const QPointF onPage((content.x() - before.left()) / m_zoom, (content.y() - before.top()) / m_zoom);
  m_zoom = zoom;
  // Cleared before relayout(), which would otherwise replace the new zoom with the one that fits
  // the width.
  m_fitWidth = false;
  m_pinnedPage.reset();
  m_holdCurrent = true;
  relayout();
  const QRectF after = pageRectInContent(page);
  scrollTo(after.topLeft() + onPage * m_zoom - anchor);
  m_holdCurrent = false;
  // The relayout and the scroll pass through positions in between; the current page is worked out
  // once, from the final one.
  updateCurrentPage();
}

void PdfPagesView::zoomIn() {
  // The first step above the present zoom: 1.37 goes to 1.5, and 1.5 goes to 2.0. The tolerance
  // keeps a zoom a hair under a step from counting that step as the next one.
  const auto it = std::find_if(kZoomSteps.begin(), kZoomSteps.end(), [this](qreal z) { return z > m_zoom + 1e-3; });
  if (it != kZoomSteps.end()) setZoom(*it, QPointF(viewport()->rect().center()));
}

void PdfPagesView::zoomOut() {
  // Searched from the largest step down, so 1.37 goes to 1.25. A fitted zoom at or below the
  // smallest step finds nothing and stays.
  const auto it = std::find_if(kZoomSteps.rbegin(), kZoomSteps.rend(), [this](qreal z) { return z < m_zoom - 1e-3; });
  if (it != kZoomSteps.rend()) setZoom(*it, QPointF(viewport()->rect().center()));
}

void PdfPagesView::fitPage() {
  if (m_pageTops.empty()) return;
  const int page = std::max(0, m_current);
  const QSizeF size = m_pageSizes[static_cast<std::size_t>(page)];
  const QSize area = viewport()->size();
  if (size.isEmpty() || area.isEmpty()) return;
  // The tighter side wins: in a viewport of 832 by 632, a page of 600 by 800 points gives 800/600
  // and 600/800, so 0.75.
  const qreal fit = std::min((area.width() - 2.0 * kMargin) / size.width(), (area.height() - 2.0 * kMargin) / size.height());
  // The lower limit lies under the smallest step, so a large page can still fit a small view. It
  // also catches the negative result of a viewport narrower than its margins.
  m_zoom = std::clamp(fit, kMinFitZoom, kZoomSteps.back());
  m_fitWidth = false;
  m_pinnedPage.reset();
  m_holdCurrent = true;
  relayout();
  const QRectF box = pageRectInContent(page);
  scrollTo(QPointF(box.center().x() - area.width() / 2.0, box.top() - kMargin));
  m_holdCurrent = false;
  // Set outright, since several small pages may be in sight and the visible height could favour
  // another one.
  setCurrentPage(page);
}

void PdfPagesView::showMatch(const QPdfLink& match) {
  const int page = match.page();
  if (page < 0 || page >= pageCount()) return;
  QRectF points;
  for (const QRectF& r : match.rectangles()) points |= r;
  const QRectF box = pageRectInContent(page);
  const QRectF target(box.topLeft() + points.topLeft() * m_zoom, points.size() * m_zoom);
  const QRectF shown(scrollOffset(), QSizeF(viewport()->size()));
  // A match already whole in sight does not move the view, so stepping through matches on one
  // screen stays still.
  if (shown.contains(target)) return;
  // The match goes to the middle of the viewport, as far as the column allows.
  m_pinnedPage.reset();
  // m_holdCurrent is left alone here, so the scroll updates the current page as one of the user's
  // would.
  scrollTo(target.center() - QPointF(viewport()->width() / 2.0, viewport()->height() / 2.0));
}

// --- painting and rendering -------------------------------------------------------------------

void PdfPagesView::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  painter.fillRect(event->rect(), kColumnBackground);
  if (m_pageTops.empty()) return;
  const QPointF offset = scrollOffset();
  const QRectF shown(offset, QSizeF(viewport()->size()));
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  for (int page = pageAtContentY(shown.top()); page < pageCount(); ++page) {
    const QRectF box = pageRectInContent(page);
    // The tops ascend, so no later page can be in sight either.
    if (box.top() > shown.bottom()) break;
    const QRectF onScreen = box.translated(-offset);
    // A white sheet stands in until the page's image arrives.
    painter.fillRect(onScreen, tokens::white);
    // The lookup also marks the image as just used, which keeps pages in sight from being evicted
    // first.
    const QImage image = m_images.find(page);
    // Drawn into the page's box at whatever size it has, so after a zoom the old image is
    // stretched until the new one is ready.
    if (!image.isNull()) painter.drawImage(onScreen, image);
    painter.setPen(QPen(tokens::border, 1));
    painter.setBrush(Qt::NoBrush);
    // Half a pixel outwards, so the one-pixel border runs around the page rather than over its
    // edge.
    painter.drawRect(onScreen.adjusted(-0.5, -0.5, 0.5, 0.5));
    if (!m_searcher) continue;
    const QList<QPdfLink> matches = m_searcher->matchesOnPage(page);
    if (matches.isEmpty()) continue;
    const QPdfLink current = m_searcher->currentMatch();
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_Multiply);
    painter.setClipRect(onScreen);
    for (const QPdfLink& match : matches) {
      // The matches come without an index, so the current one is recognised by its page and its
      // boxes.
      const bool isCurrent = current.isValid() && current.page() == page && current.rectangles() == match.rectangles();
      for (const QRectF& r : matchLines(match.rectangles())) {
        painter.fillRect(QRectF(onScreen.topLeft() + r.topLeft() * m_zoom, r.size() * m_zoom),
                         isCurrent ? kCurrentMatchTint : kMatchTint);
      }
    }
    painter.restore();
  }
  // Scrolling, zooming, resizing and a new document all repaint, so asking here covers them
  // without a call in each place.
  scheduleRender();
}

QSize PdfPagesView::renderSize(int page) const {
  const qreal ratio = devicePixelRatioF();
  QSizeF pixels = m_pageSizes[static_cast<std::size_t>(page)] * m_zoom * ratio;
  const qreal bytes = pixels.width() * pixels.height() * kBytesPerPixel;
  // Scaling both sides by the square root brings the area to the limit and keeps the shape. A page
  // of 5120 by 5120 pixels takes four times the limit, so the factor is 0.5 and it is rendered at
  // 2560 by 2560.
  if (bytes > kMaxImageBytes) pixels *= std::sqrt(kMaxImageBytes / bytes);
  // At least one pixel each way, so a tiny page never asks for an empty image.
  return QSize(std::max(1, static_cast<int>(pixels.width())), std::max(1, static_cast<int>(pixels.height())));
}

std::vector<int> PdfPagesView::wantedPages() const {
  std::vector<int> wanted;
  if (m_pageTops.empty()) return wanted;
  const qreal top = verticalScrollBar()->value();
  const qreal bottom = top + viewport()->height();
  // The current page first, then the rest in sight from the top, then one page either side.
  const int first = pageAtContentY(top);
  int last = first;
  while (last + 1 < pageCount() && m_pageTops[static_cast<std::size_t>(last + 1)] < bottom) ++last;
  // With pages 3 to 5 in sight and 4 current, the order is 4, 3, 5, 6, 2.
  if (m_current >= first && m_current <= last) wanted.push_back(m_current);
  for (int page = first; page <= last; ++page) {
    if (page != m_current) wanted.push_back(page);
  }
  if (last + 1 < pageCount()) wanted.push_back(last + 1);
  if (first > 0) wanted.push_back(first - 1);
  // Only as many as the cache can hold at once.
  std::int64_t bytes = 0;
  std::size_t fit = 0;
  for (; fit < wanted.size(); ++fit) {
    const QSize size = renderSize(wanted[fit]);
    bytes += static_cast<std::int64_t>(size.width()) * size.height() * kBytesPerPixel;
    // Cut off at the budget because wanted pages beyond it would push each other out of the cache,
    // and each loss would start another render.
    if (bytes > m_images.budget()) break;
  }
  wanted.resize(fit);
  return wanted;
}

// Starts one render at most, for the first wanted page whose image is missing or has another size.
// While one is running it does nothing, as render() calls it again at the end.
void PdfPagesView::scheduleRender() {
  if (m_rendering || !m_document) return;
  for (const int page : wantedPages()) {
    const QSize size = renderSize(page);
    const QImage image = m_images.find(page);
    // QImage::size() is in pixels whatever device pixel ratio the image carries, so it compares
    // directly with renderSize().
    if (!image.isNull() && image.size() == size) continue;
    detach(render(page, size));
    return;
  }
}

// Static and handed what it needs, so the worker thread touches no member of the view.
PdfPagesView::RenderedPage PdfPagesView::renderOnWorker(QPdfDocument* document, int page, QSize size) {
  // Annotations and form fields are part of the page as its author meant it.
  QPdfDocumentRenderOptions options;
  options.setRenderFlags(QPdfDocumentRenderOptions::RenderFlag::Annotations);
  return {.image = document->render(page, size, options), .onGuiThread = QThread::currentThread() == qApp->thread()};
}

Task<void> PdfPagesView::render(int page, QSize size) {
  const QPointer<PdfPagesView> self(this);
  // Set before the wait, so a paint in the meantime does not start a second render.
  m_rendering = true;
  // A named future over a plain function: GCC 12 mishandles closures inside a co_await operand.
  QFuture<RenderedPage> work = QtConcurrent::run(&m_renderPool, &PdfPagesView::renderOnWorker, m_document.data(), page, size);
  RenderedPage rendered = co_await work;
  // The event loop runs during the wait, and the view may be gone by now; no member may be touched
  // before this check.
  if (!self) co_return;
  m_rendering = false;
  ++m_renders;
  if (rendered.onGuiThread) ++m_rendersOnGuiThread;
  // Worked out anew, since the user may have scrolled on: an image no longer wanted is dropped.
  // One made for an earlier zoom is kept, shown scaled, and replaced by a later render.
  const std::vector<int> wanted = wantedPages();
  if (!rendered.image.isNull() && std::find(wanted.begin(), wanted.end(), page) != wanted.end()) {
    rendered.image.setDevicePixelRatio(devicePixelRatioF());
    m_images.insert(page, std::move(rendered.image));
    viewport()->update(pageRectInViewport(page));
  }
  // Asked here as well as from painting, because a neighbour page out of sight causes no repaint
  // when it arrives.
  scheduleRender();
}

// --- input ------------------------------------------------------------------------------------

void PdfPagesView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  if (m_pageTops.empty()) return;
  // What was in the middle of the old size stays in the middle of the new one.
  const QSize old = event->oldSize().isValid() ? event->oldSize() : event->size();
  const QPointF oldMiddle = QPointF(old.width(), old.height()) / 2;
  // Taken before relayout(), which can move the bars and change m_zoom.
  const QPointF content = oldMiddle + scrollOffset();
  const int page = pageAtContentY(content.y());
  const QRectF before = pageRectInContent(page);
  const QPointF onPage = (content - before.topLeft()) / m_zoom;
  m_holdCurrent = true;
  relayout();
  // A pinned page was already put at the top by relayout().
  if (!m_pinnedPage) {
    scrollTo(pageRectInContent(page).topLeft() + onPage * m_zoom - QPointF(viewport()->rect().center()));
  }
  m_holdCurrent = false;
  updateCurrentPage();
}

void PdfPagesView::scrollContentsBy(int, int) {
  // A scroll of the user's own lets go of the page held at the top.
  if (!m_holdCurrent) m_pinnedPage.reset();
  viewport()->update();
  updateCurrentPage();
}

void PdfPagesView::wheelEvent(QWheelEvent* event) {
  if (!(event->modifiers() & Qt::ControlModifier)) {
    QAbstractScrollArea::wheelEvent(event);
    return;
  }
  // Accepted even when nothing changes, so a parent does not scroll on a zoom gesture.
  event->accept();
  const int delta = event->angleDelta().y();
  if (delta == 0 || m_pageTops.empty()) return;
  // One event moves one step, however large the delta. Downwards this finds the first step not
  // below the present zoom, and the one before it is taken: 1.37 finds 1.5 and goes to 1.25, and
  // so does 1.5 itself.
  const auto next = delta > 0
                        ? std::find_if(kZoomSteps.begin(), kZoomSteps.end(), [this](qreal z) { return z > m_zoom + 1e-3; })
                        : std::find_if(kZoomSteps.begin(), kZoomSteps.end(), [this](qreal z) { return z >= m_zoom - 1e-3; });
  if (delta > 0 && next != kZoomSteps.end()) setZoom(*next, event->position());
  if (delta < 0 && next != kZoomSteps.begin()) setZoom(*(next - 1), event->position());
}

void PdfPagesView::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Home:
      goToPage(0);
      return;
    case Qt::Key_End:
      // Without pages this passes -1, and goToPage() returns before it clamps.
      goToPage(pageCount() - 1);
      return;
    case Qt::Key_Space:
      verticalScrollBar()->triggerAction(event->modifiers() & Qt::ShiftModifier ? QAbstractSlider::SliderPageStepSub
                                                                                : QAbstractSlider::SliderPageStepAdd);
      return;
    default:
      QAbstractScrollArea::keyPressEvent(event);
  }
}

int PdfPagesView::linkAt(QPointF viewportPoint) const {
  if (m_pageTops.empty()) return -1;
  const QPointF content = viewportPoint + scrollOffset();
  const int page = pageAtContentY(content.y());
  const QRectF box = pageRectInContent(page);
  // The page was chosen by height alone, so the point may still lie beside it or in the gap below.
  if (!box.contains(content)) return -1;
  // Link areas are compared in points from the page's top left corner, so they hold at any zoom.
  // Where areas overlap, the first in m_links wins.
  const QPointF onPage = (content - box.topLeft()) / m_zoom;
  for (std::size_t i = 0; i < m_links.size(); ++i) {
    if (m_links[i].page == page && m_links[i].rect.contains(onPage)) return static_cast<int>(i);
  }
  return -1;
}

void PdfPagesView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QAbstractScrollArea::mousePressEvent(event);
    return;
  }
  event->accept();
  // Both a click and a pan are still possible here; the moves that follow decide.
  m_pressedLink = linkAt(event->position());
  m_panFrom = event->position();
}

void PdfPagesView::mouseMoveEvent(QMouseEvent* event) {
  if (m_panFrom && (event->buttons() & Qt::LeftButton)) {
    const QPointF delta = event->position() - *m_panFrom;
    // A small tremble on a link still counts as a click. m_panFrom stays put, so slow movement
    // adds up until it passes the drag distance. Off a link, panning starts with the first move.
    if (m_pressedLink >= 0 && delta.manhattanLength() < QApplication::startDragDistance()) return;
    // Moved away: a pan, not a click on the link.
    m_pressedLink = -1;
    m_panFrom = event->position();
    viewport()->setCursor(Qt::ClosedHandCursor);
    // Subtracted, so the page follows the pointer: dragging down by 30 lowers the scroll value by
    // 30.
    scrollTo(scrollOffset() - delta);
    return;
  }
  const int link = linkAt(event->position());
  // A link without a URL keeps the arrow, matching the release, which opens nothing for it.
  const bool opens = link >= 0 && !m_links[static_cast<std::size_t>(link)].url.isEmpty();
  viewport()->setCursor(opens ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void PdfPagesView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QAbstractScrollArea::mouseReleaseEvent(event);
    return;
  }
  event->accept();
  // The press is cleared before linkActivated goes out, so receivers find no pan or click in
  // progress.
  const int pressed = m_pressedLink;
  m_pressedLink = -1;
  m_panFrom.reset();
  viewport()->setCursor(Qt::ArrowCursor);
  // The release must hit the link that was pressed; sliding off it cancels the click.
  if (pressed < 0 || linkAt(event->position()) != pressed) return;
  // A destination inside the document opens nothing.
  const QUrl url = m_links[static_cast<std::size_t>(pressed)].url;
  // The URL is a copy, so it stays valid even if a receiver calls setDocument() and m_links is
  // replaced.
  if (!url.isEmpty()) Q_EMIT linkActivated(url);
}

bool PdfPagesView::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::NativeGesture) {
    const auto* gesture = static_cast<QNativeGestureEvent*>(event);
    if (gesture->gestureType() == Qt::ZoomNativeGesture) {
      // The value is a relative change: 0.1 at zoom 2 gives 2.2, so a pinch can rest between the
      // steps. The spot under the gesture stays in place as far as the scroll ranges allow.
      setZoom(std::clamp(m_zoom * (1.0 + gesture->value()), kZoomSteps.front(), kZoomSteps.back()), gesture->position());
      return true;
    }
  }
  return QAbstractScrollArea::viewportEvent(event);
}

}  // namespace qv
