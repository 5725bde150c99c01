// readPdfLinks: web and in-document links of a generated file, their rectangles on the shown
// page under every rotation, and bytes that are no PDF.
#include "services/academy/pdf_link_reader.h"

#include "support/pdf_fixtures.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

bool near(const QRectF& a, const QRectF& b) {
  return std::abs(a.left() - b.left()) < 0.01 && std::abs(a.top() - b.top()) < 0.01 &&
         std::abs(a.width() - b.width()) < 0.01 && std::abs(a.height() - b.height()) < 0.01;
}

TEST(PdfLinkReaderTest, readsWebLinkWithItsUrlAndPageLinkWithoutOne) {
  const std::vector<PdfLinkArea> links = readPdfLinks(test::linkPdf(QStringLiteral("https://example.org/a?b=1")));
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(links[0].page, 0);
  EXPECT_EQ(links[0].url, QUrl(QStringLiteral("https://example.org/a?b=1")));
  EXPECT_TRUE(near(links[0].rect, test::kWebLinkRect)) << ::testing::PrintToString(links[0].rect);
  EXPECT_EQ(links[1].page, 0);
  EXPECT_TRUE(links[1].url.isEmpty());
  EXPECT_TRUE(near(links[1].rect, test::kPageLinkRect)) << ::testing::PrintToString(links[1].rect);
}

TEST(PdfLinkReaderTest, relativeOrMalformedUriCountsAsNoUrl) {
  EXPECT_TRUE(readPdfLinks(test::linkPdf(QStringLiteral("clases/aso")))[0].url.isEmpty());
  EXPECT_TRUE(readPdfLinks(test::linkPdf(QStringLiteral("http://exa mple.org")))[0].url.isEmpty());
}

TEST(PdfLinkReaderTest, bytesThatAreNoPdfGiveNoLinks) {
  EXPECT_TRUE(readPdfLinks(QByteArray("no es un PDF")).empty());
  EXPECT_TRUE(readPdfLinks(QByteArray()).empty());
  EXPECT_TRUE(readPdfLinks(test::linkPdf().left(200)).empty());
}

struct RotationCase {
  int rotation;
  QRectF expected;  // of a 100 x 50 rectangle at (10, 20) in user space of the box (0 0 600 800)
};

class PdfLinkRotationTest : public ::testing::TestWithParam<RotationCase> {};

TEST_P(PdfLinkRotationTest, mapsUserSpaceToTheShownPage) {
  const QRectF box(0, 0, 600, 800);
  const QRectF user(10, 20, 100, 50);
  const QRectF shown = mapPdfRectToPage(user, box, GetParam().rotation);
  EXPECT_TRUE(near(shown, GetParam().expected)) << ::testing::PrintToString(shown);
}

INSTANTIATE_TEST_SUITE_P(Rotations, PdfLinkRotationTest,
                         ::testing::Values(RotationCase{0, QRectF(10, 730, 100, 50)},
                                           RotationCase{90, QRectF(20, 10, 50, 100)},
                                           RotationCase{180, QRectF(490, 20, 100, 50)},
                                           RotationCase{270, QRectF(730, 490, 50, 100)}));

TEST(PdfLinkReaderTest, cropBoxOriginAndPageRotationApplyToAnnotations) {
  // Shifting the box moves the shown rectangle by the same amount.
  EXPECT_TRUE(near(mapPdfRectToPage(QRectF(60, 70, 10, 10), QRectF(50, 50, 100, 100), 0), QRectF(10, 70, 10, 10)));
  const std::vector<PdfLinkArea> rotated = readPdfLinks(test::linkPdf(QStringLiteral("https://example.org"), 90));
  ASSERT_EQ(rotated.size(), 2u);
  // The rotated page is 792 wide; the link's bottom edge in user space becomes its left edge.
  const QRectF web = test::kWebLinkRect;
  EXPECT_TRUE(near(rotated[0].rect, QRectF(792 - web.bottom(), web.left(), web.height(), web.width())))
      << ::testing::PrintToString(rotated[0].rect);
}

}  // namespace
}  // namespace qv
