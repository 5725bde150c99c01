// Reads the link annotations of a PDF held in memory, which QtPdf 6.4 keeps to itself, so the
// academy's viewer can hit-test them over the pages it paints.
#pragma once

#include <QByteArray>
#include <QRectF>
#include <QUrl>

#include <vector>

namespace qv {

struct PdfLinkArea {
  int page = 0;  // 0-based
  // In points from the top-left corner of the page as shown: crop box and rotation applied.
  QRectF rect;
  // Empty for a destination inside the document.
  QUrl url;

  // Spelled out: the reader compiles as C++17 under Clang (src/app/CMakeLists.txt).
  bool operator==(const PdfLinkArea& other) const {
    return page == other.page && rect == other.rect && url == other.url;
  }
};

// Every link annotation, page by page in annotation order; nothing for bytes that do not parse
// (the viewer then simply has no links). Safe to call from any thread.
std::vector<PdfLinkArea> readPdfLinks(const QByteArray& bytes);

// Maps a rectangle of PDF user space (origin bottom-left) to the shown page: `box` is the page's
// visible box and `rotation` its /Rotate in degrees, clockwise.
QRectF mapPdfRectToPage(const QRectF& userRect, const QRectF& box, int rotation);

}  // namespace qv
