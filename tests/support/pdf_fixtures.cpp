// Writes the test documents; the link file is assembled object by object with a correct
// cross-reference table, so every reader opens it without repairs.
#include "support/pdf_fixtures.h"

#include <QBuffer>
#include <QFont>
#include <QPainter>
#include <QPdfWriter>

#include <vector>

namespace qv::test {

QByteArray textPdf(const QStringList& pages, const QPageSize& size) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QPdfWriter writer(&buffer);
  writer.setPageSize(size);
  // At 72 dots per inch one painter unit is one point, so sizes in points need no scaling.
  writer.setResolution(72);
  // Without margins the painter's origin is the paper's corner, so the 72 below is the whole
  // inset.
  writer.setPageMargins(QMarginsF(0, 0, 0, 0));
  QPainter painter(&writer);
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(24);
  painter.setFont(font);
  for (int i = 0; i < pages.size(); ++i) {
    // The painter starts on a first page by itself; a newPage() before the first text would leave
    // a blank one in front. An empty list still gives one blank page.
    if (i > 0) writer.newPage();
    // A Letter page of 612 x 792 leaves a text box of 468 x 648.
    painter.drawText(QRectF(QPointF(72, 72), size.sizePoints() - QSizeF(144, 144)), Qt::TextWordWrap, pages[i]);
  }
  // Ending the painter writes the rest of the document to the buffer, so it must come before
  // `bytes` is returned.
  painter.end();
  return bytes;
}

namespace {

// "[llx lly urx ury]" in PDF user space of a 792-high page.
QByteArray pdfRect(const QRectF& fromTop) {
  // PDF measures y upwards from the bottom edge, so top and bottom swap: kWebLinkRect, 132 to 172
  // from the top, becomes [72 620 312 660].
  return QStringLiteral("[%1 %2 %3 %4]")
      .arg(fromTop.left())
      .arg(792 - fromTop.bottom())
      .arg(fromTop.right())
      .arg(792 - fromTop.top())
      .toLatin1();
}

// The length counts the text alone, not the line breaks around it.
QByteArray content(const QByteArray& text) {
  return "<< /Length " + QByteArray::number(text.size()) + " >>\nstream\n" + text + "\nendstream";
}

}  // namespace

// `url` goes unescaped into a PDF string, so keep it to Latin-1 without backslashes or unbalanced
// parentheses. `rotation` must be a multiple of 90 and turns the first page only.
QByteArray linkPdf(const QString& url, int rotation) {
  const QByteArray firstPage =
      "BT /F1 18 Tf 72 700 Td (Enlaces de la clase) Tj ET\n"
      "0.2 0.4 0.9 RG 2 w " +
      QStringLiteral("%1 %2 %3 %4 re S\n")
          .arg(kWebLinkRect.left())
          .arg(792 - kWebLinkRect.bottom())
          .arg(kWebLinkRect.width())
          .arg(kWebLinkRect.height())
          .toLatin1() +
      "BT /F1 14 Tf 84 " + QByteArray::number(792 - kWebLinkRect.bottom() + 14) + " Td (Sitio web) Tj ET\n" +
      QStringLiteral("%1 %2 %3 %4 re S\n")
          .arg(kPageLinkRect.left())
          .arg(792 - kPageLinkRect.bottom())
          .arg(kPageLinkRect.width())
          .arg(kPageLinkRect.height())
          .toLatin1() +
      "BT /F1 14 Tf 84 " + QByteArray::number(792 - kPageLinkRect.bottom() + 14) + " Td (Ir a la segunda pagina) Tj ET";
  const QByteArray secondPage = "BT /F1 18 Tf 72 700 Td (Segunda pagina) Tj ET";
  const QByteArray rotate = rotation != 0 ? " /Rotate " + QByteArray::number(rotation) : QByteArray();
  // An object's number is its index plus one, and the references are written by hand (page 1 is
  // object 3, its links 8 and 9), so add new objects at the end.
  const std::vector<QByteArray> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 612 792] >>",
      "<< /Type /Page /Parent 2 0 R" + rotate +
          " /Resources << /Font << /F1 5 0 R >> >> /Contents 6 0 R /Annots [8 0 R 9 0 R] >>",
      "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 5 0 R >> >> /Contents 7 0 R >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      content(firstPage),
      content(secondPage),
      "<< /Type /Annot /Subtype /Link /Rect " + pdfRect(kWebLinkRect) + " /Border [0 0 0] /A << /S /URI /URI (" +
          url.toLatin1() + ") >> >>",
      "<< /Type /Annot /Subtype /Link /Rect " + pdfRect(kPageLinkRect) +
          " /Border [0 0 0] /A << /S /GoTo /D [4 0 R /Fit] >> >>",
  };
  QByteArray pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  std::vector<qsizetype> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    // Taken before the object is appended, so it points at its number; the first is 15, just after
    // the header.
    offsets.push_back(pdf.size());
    pdf += QByteArray::number(static_cast<int>(i + 1)) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const qsizetype xref = pdf.size();
  pdf += "xref\n0 " + QByteArray::number(static_cast<int>(objects.size() + 1)) + "\n0000000000 65535 f \n";
  // Each entry must be exactly 20 bytes, which is why a space precedes the line break.
  for (const qsizetype offset : offsets) pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
  pdf += "trailer\n<< /Size " + QByteArray::number(static_cast<int>(objects.size() + 1)) +
         " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
  return pdf;
}

}  // namespace qv::test
