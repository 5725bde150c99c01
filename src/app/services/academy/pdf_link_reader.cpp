// Link annotations through libqpdf: the page's visible box (crop box within the media box, as
// the renderer shows it), its inherited rotation, and each /Link's rectangle and action.
#include "services/academy/pdf_link_reader.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAnnotationObjectHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <QLoggingCategory>

#include <cmath>
#include <exception>

namespace qv {

namespace {

Q_LOGGING_CATEGORY(lcPdfLinks, "quorvanta.academy.pdf")

// Renderers fall back to US Letter when a page has no usable media box.
const QRectF kLetter(0, 0, 612, 792);

QRectF normalised(const QPDFObjectHandle::Rectangle& r) {
  return QRectF(QPointF(r.llx, r.lly), QPointF(r.urx, r.ury)).normalized();
}

QRectF boxOf(QPDFObjectHandle box) {
  if (!box.isRectangle()) return {};
  return normalised(box.getArrayAsRectangle());
}

QRectF visibleBox(QPDFPageObjectHelper& page) {
  QRectF media = boxOf(page.getMediaBox());
  if (media.isEmpty()) media = kLetter;
  const QRectF crop = boxOf(page.getAttribute("/CropBox", false));
  if (crop.isEmpty()) return media;
  const QRectF both = crop.intersected(media);
  return both.isEmpty() ? media : both;
}

int rotationOf(QPDFPageObjectHelper& page) {
  QPDFObjectHandle rotate = page.getAttribute("/Rotate", false);
  if (!rotate.isInteger()) return 0;
  // Only quarter turns are valid; anything else counts as none, as viewers treat it.
  const long long degrees = rotate.getIntValue();
  if (degrees % 90 != 0) return 0;
  return static_cast<int>(((degrees % 360) + 360) % 360);
}

// The URL of a link whose action opens one; empty for in-document destinations and the rest.
QUrl pdfLinkReaderUrlOf(QPDFObjectHandle annotation) {
  QPDFObjectHandle action = annotation.getKey("/A");
  if (!action.isDictionary()) return {};
  QPDFObjectHandle type = action.getKey("/S");
  if (!type.isNameAndEquals("/URI")) return {};
  QPDFObjectHandle uri = action.getKey("/URI");
  if (!uri.isString()) return {};
  const QUrl url(QString::fromStdString(uri.getUTF8Value()).trimmed(), QUrl::StrictMode);
  return url.isValid() && !url.isRelative() ? url : QUrl();
}

}  // namespace

QRectF mapPdfRectToPage(const QRectF& userRect, const QRectF& box, int rotation) {
  const QRectF r = userRect.normalized();
  const qreal x0 = box.left();
  const qreal y0 = box.top();  // QRectF's top is the smaller y: the bottom edge in PDF terms
  const qreal x1 = box.right();
  const qreal y1 = box.bottom();
  switch (rotation) {
    case 90:  // the page's left edge is shown on top
      return QRectF(QPointF(r.top() - y0, r.left() - x0), QPointF(r.bottom() - y0, r.right() - x0));
    case 180:
      return QRectF(QPointF(x1 - r.right(), r.top() - y0), QPointF(x1 - r.left(), r.bottom() - y0));
    case 270:  // the page's right edge is shown on top
      return QRectF(QPointF(y1 - r.bottom(), x1 - r.right()), QPointF(y1 - r.top(), x1 - r.left()));
    default:
      return QRectF(QPointF(r.left() - x0, y1 - r.bottom()), QPointF(r.right() - x0, y1 - r.top()));
  }
}

std::vector<PdfLinkArea> readPdfLinks(const QByteArray& bytes) {
  std::vector<PdfLinkArea> links;
  try {
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processMemoryFile("academy.pdf", bytes.constData(), static_cast<size_t>(bytes.size()));
    std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
    for (int index = 0; index < static_cast<int>(pages.size()); ++index) {
      QPDFPageObjectHelper& page = pages[static_cast<size_t>(index)];
      const QRectF box = visibleBox(page);
      const int rotation = rotationOf(page);
      for (QPDFAnnotationObjectHelper& annotation : page.getAnnotations("/Link")) {
        QPDFObjectHandle rect = annotation.getObjectHandle().getKey("/Rect");
        if (!rect.isRectangle()) continue;
        const QRectF shown = mapPdfRectToPage(normalised(rect.getArrayAsRectangle()), box, rotation);
        if (shown.isEmpty()) continue;
        links.push_back({.page = index, .rect = shown, .url = pdfLinkReaderUrlOf(annotation.getObjectHandle())});
      }
    }
  } catch (const std::exception& error) {
    // The renderer decides whether the document opens; without links it is still readable.
    qCWarning(lcPdfLinks) << "link annotations unreadable:" << error.what();
    return {};
  }
  return links;
}

}  // namespace qv
