// Shadows from blurred pixmaps kept in the pixmap cache: every token looks as Qt's drop-shadow
// effect drew it (on boxes larger and smaller than the nine-patch), boxes of any size share one
// pixmap per token and radius, and a repaint blurs nothing.
#include "views/components/qv_shadow.h"
#include "views/components/qv_tokens.h"

#include "support/component_environment.h"
#include "support/screen_shots.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPixmapCache>

#include <gtest/gtest.h>

#include <cstdlib>

namespace qv {
namespace {

// A rounded box filled with the primary colour, as a primary button's face is.
class RoundedBox final : public QWidget {
 public:
  RoundedBox(qreal radius, QWidget* parent) : QWidget(parent), m_radius(radius) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tokens::primary);
    painter.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
  }

 private:
  qreal m_radius;
};

constexpr int kGround = 80;

// The box on a white ground, its shadow drawn by `effect`.
QImage render(const QSize& size, qreal radius, QGraphicsEffect* effect) {
  QWidget ground;
  ground.setAutoFillBackground(true);
  QPalette palette = ground.palette();
  palette.setColor(QPalette::Window, Qt::white);
  ground.setPalette(palette);
  ground.resize(size + QSize(2 * kGround, 2 * kGround));
  auto* box = new RoundedBox(radius, &ground);
  box->setGeometry(QRect(QPoint(kGround, kGround), size));
  box->setGraphicsEffect(effect);
  return test::snapshot(ground);
}

QGraphicsEffect* dropShadow(const tokens::Shadow& shadow) {
  auto* effect = new QGraphicsDropShadowEffect;
  effect->setColor(shadow.color);
  effect->setOffset(shadow.offset);
  effect->setBlurRadius(shadow.blur);
  return effect;
}

int largestDifference(const QImage& a, const QImage& b) {
  int largest = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y);
      const QRgb q = b.pixel(x, y);
      largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q))});
    }
  }
  return largest;
}

struct ShadowCase {
  const char* name;
  tokens::Shadow shadow;
  qreal radius;
  QSize box;
};
void PrintTo(const ShadowCase& c, std::ostream* os) { *os << c.name; }

class QvShadowLook : public ::testing::TestWithParam<ShadowCase> {};

TEST_P(QvShadowLook, matchesTheDropShadowEffect) {
  const ShadowCase& c = GetParam();
  const QImage before = render(c.box, c.radius, dropShadow(c.shadow));
  const QImage after = render(c.box, c.radius, new QvShadowEffect(c.shadow, c.radius));
  before.save(test::shotPath({}, QStringLiteral("qv_shadow_%1_effect.png").arg(QString::fromLatin1(c.name))));
  after.save(test::shotPath({}, QStringLiteral("qv_shadow_%1_cached.png").arg(QString::fromLatin1(c.name))));
  EXPECT_LE(largestDifference(before, after), 2);
  // The shadow is really there: below the box the ground is darker than white.
  const QPoint below(kGround + c.box.width() / 2, kGround + c.box.height() + int(c.shadow.offset.y()));
  EXPECT_LT(QColor(after.pixel(below)).lightness(), 255);
}

INSTANTIATE_TEST_SUITE_P(
    Tokens, QvShadowLook,
    ::testing::Values(ShadowCase{"smallOnAButton", tokens::shadowSmall, tokens::radiusMedium, QSize(180, 40)},
                      ShadowCase{"mediumOnAToast", tokens::shadowMedium, tokens::radiusMedium, QSize(440, 48)},
                      ShadowCase{"largeOnAMenu", tokens::shadowLarge, tokens::radiusMedium, QSize(260, 220)},
                      ShadowCase{"largeOnAModal", tokens::shadowLarge, tokens::radiusLarge, QSize(420, 300)},
                      // Narrower than the nine-patch: a pixmap of its own size.
                      ShadowCase{"largeOnASmallBox", tokens::shadowLarge, tokens::radiusLarge, QSize(70, 60)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(QvShadow, boxesOfAnySizeShareOnePixmapAndRepaintsBlurNothing) {
  QPixmapCache::clear();
  const int before = qvShadowsBlurred();
  for (const QSize size : {QSize(120, 40), QSize(300, 44), QSize(640, 52)}) {
    for (int frame = 0; frame < 5; ++frame) render(size, tokens::radiusMedium, new QvShadowEffect(tokens::shadowSmall, tokens::radiusMedium));
  }
  EXPECT_EQ(qvShadowsBlurred() - before, 1);
}

TEST(QvShadow, reachesAsFarPastTheBoxAsTheBlurAroundTheOffsetBox) {
  EXPECT_EQ(qvShadowMargins(tokens::shadowLarge), QMarginsF(28, 16, 28, 40));
  EXPECT_EQ(qvShadowMargins(tokens::shadowSmall), QMarginsF(2, 1, 2, 3));
}

}  // namespace
}  // namespace qv
