// PdfPageImageCache: the byte budget, least-recently-used order and oversized images.
#include "views/academy/pdf_page_image_cache.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

QImage image(int side) { return QImage(side, side, QImage::Format_ARGB32_Premultiplied); }

TEST(PdfPageImageCacheTest, dropsLeastRecentlyUsedToStayWithinBudget) {
  // Room for two 10 x 10 images (400 bytes each), not three.
  PdfPageImageCache cache(1000);
  cache.insert(1, image(10));
  cache.insert(2, image(10));
  EXPECT_FALSE(cache.find(1).isNull());  // page 1 is now the most recent
  cache.insert(3, image(10));
  EXPECT_TRUE(cache.contains(1));
  EXPECT_FALSE(cache.contains(2));
  EXPECT_TRUE(cache.contains(3));
  EXPECT_EQ(cache.bytes(), 800);
  EXPECT_EQ(cache.peakBytes(), 800);
}

TEST(PdfPageImageCacheTest, replacingAPageCountsOnlyItsNewImage) {
  PdfPageImageCache cache(1000);
  cache.insert(1, image(10));
  cache.insert(1, image(5));
  EXPECT_EQ(cache.bytes(), 100);
  EXPECT_EQ(cache.find(1).width(), 5);
}

TEST(PdfPageImageCacheTest, imageLargerThanTheBudgetIsNotKeptAndDropsTheOldOne) {
  PdfPageImageCache cache(1000);
  cache.insert(1, image(10));
  cache.insert(1, image(20));  // 1600 bytes
  EXPECT_FALSE(cache.contains(1));
  EXPECT_EQ(cache.bytes(), 0);
  EXPECT_LE(cache.peakBytes(), 1000);
}

}  // namespace
}  // namespace qv
