// PDF documents made by the tests themselves: pages of text drawn with QPdfWriter, and a small
// hand-written file with one web link and one link to another page.
#pragma once

#include <QByteArray>
#include <QPageSize>
#include <QRectF>
#include <QString>
#include <QStringList>

namespace qv::test {

// One page per entry, each with its text in large type near the top-left corner.
QByteArray textPdf(const QStringList& pages, const QPageSize& size = QPageSize(QPageSize::Letter));

// Two US Letter pages. Page 1 holds a link to `url` and a link to page 2 at these rectangles
// (in points from the page's top-left corner).
inline constexpr QRectF kWebLinkRect{72, 132, 240, 40};
inline constexpr QRectF kPageLinkRect{72, 232, 240, 40};
QByteArray linkPdf(const QString& url = QStringLiteral("https://example.org/clases/aso"), int rotation = 0);

}  // namespace qv::test
