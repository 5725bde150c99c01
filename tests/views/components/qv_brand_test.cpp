// QvBrand and QvVersionedBrand: proportions, scaling down to fit, one image for screen readers,
// and the version line as the platform answers or not.
#include "views/components/qv_brand.h"
#include "views/components/qv_versioned_brand.h"
#include "views/components/qv_tokens.h"

#include "platform/platform_plugins.h"
#include "support/component_environment.h"
#include "support/fake_package_info.h"
#include "support/pixel_checks.h"
#include "support/qt_printers.h"

#include <QAccessible>

#include <gtest/gtest.h>

#include <stdexcept>

namespace qv {
namespace {

using test::colourIs;

TEST(QvBrand, isAsHighAsTheMarkAndScalesDownAsAWholeToFitItsRoom) {
  test::ComponentEnvironment env;
  for (const qreal size : {25.0, 34.0, 36.0, 52.0}) {
    QvBrand brand({.size = size});
    const QSizeF natural = brand.naturalSize();
    EXPECT_DOUBLE_EQ(natural.height(), size);
    // For size 25 this asks for more than 31.5 px of width, so a brand that left out its wordmark
    // would fail here.
    EXPECT_GT(natural.width(), size * 1.26) << "mark, gap and wordmark";
  }

  QvBrand brand({.size = 52});
  const QSizeF natural = brand.naturalSize();
  // Only the width is halved while the height stays 52. The scale is therefore about one half and
  // leaves 13 free rows above and below the mark, which covers rows 13 to 38.
  brand.resize(qCeil(natural.width() / 2), 52);
  const QImage half = test::snapshot(brand);
  // Half the width: the mark is 26 high, centred in 52, flush left.
  EXPECT_TRUE(colourIs(half.pixelColor(13, 26), tokens::primary) || colourIs(half.pixelColor(13, 26), tokens::white));
  EXPECT_TRUE(colourIs(half.pixelColor(2, 26), tokens::primary));
  // Row 8 is in the free band above row 13. A mark squeezed in width alone would still reach it.
  EXPECT_FALSE(colourIs(half.pixelColor(2, 8), tokens::primary)) << "above the scaled mark";
  EXPECT_FALSE(colourIs(half.pixelColor(40, 26), tokens::primary)) << "past the scaled mark";
}

TEST(QvBrand, screenReadersSeeOneImageNamedAfterTheProduct) {
  test::ComponentEnvironment env;
  QvBrand brand({.size = 34});
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&brand);
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->role(), QAccessible::Graphic);
  EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("Quorvanta"));
  // Without children the wordmark is not read out a second time as separate text.
  EXPECT_EQ(face->childCount(), 0);
}

class ThrowingPackageInfo final : public PackageInfoPlugin {
 public:
  // Stands for a platform that fails while being asked. The brand has to catch this itself, since
  // an exception leaving its constructor would end the test.
  PackageInfo packageInfo() const override { throw std::runtime_error("no bundle"); }
};

struct VersionCase {
  const char* name;
  // Null means that no plugin is published at all, which differs from one that answers with empty
  // strings.
  std::shared_ptr<PackageInfoPlugin> plugin;
  QString line;
};

TEST(QvVersionedBrand, showsTheVersionOnceThePlatformGivesItAndWaitsOtherwise) {
  test::ComponentEnvironment env;
  const QString waiting = QStringLiteral("Consultando versión…");
  const VersionCase cases[] = {
      {"answered", std::make_shared<test::FakePackageInfo>(), QStringLiteral("v2.4.1 · build 317")},
      {"noPlugin", nullptr, waiting},
      {"noVersion", std::make_shared<test::FakePackageInfo>(QString(), QStringLiteral("317")), waiting},
      {"noBuild", std::make_shared<test::FakePackageInfo>(QStringLiteral("2.4.1"), QString()), waiting},
      {"failing", std::make_shared<ThrowingPackageInfo>(), waiting},
  };
  for (const auto& c : cases) {
    // A fresh registry for each case keeps the plugin of the previous one from answering.
    PluginRegistry registry;
    if (c.plugin) registry.publish<PackageInfoPlugin>(c.plugin);
    // Must come before the brand is built: the text is read straight after construction, with no
    // event loop turn in between.
    setPlatformRegistry(&registry);
    QvVersionedBrand brand;
    EXPECT_EQ(brand.versionText(), c.line) << c.name;
    EXPECT_EQ(brand.brand()->params().size, 25);
    // The registry is a local of this loop turn, so the global pointer has to be cleared before it
    // goes out of scope.
    setPlatformRegistry(nullptr);
  }
}

}  // namespace
}  // namespace qv
