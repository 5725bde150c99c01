// Accessibility settings (environment, override, change signal) and the reduced-motion rules.
#include "views/components/qv_accessibility_settings.h"
#include "views/components/qv_action.h"
#include "views/components/qv_motion.h"

#include "support/component_environment.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace qv {
namespace {

using namespace std::chrono_literals;
using Flags = QvAccessibilitySettings::Flags;

// The flags in force, and what each of the two duration functions must make of 100 ms under them.
struct MotionCase {
  const char* name;
  Flags flags;
  std::chrono::milliseconds adaptive;
  std::chrono::milliseconds unlessDisabled;
};

class QvMotionTest : public ::testing::TestWithParam<MotionCase> {};

TEST_P(QvMotionTest, shortensDurationsByTheAccessibilityFlags) {
  const MotionCase& c = GetParam();
  // Has to exist before the durations are asked for and outlive both checks, since the flags reach
  // QvMotion through it and not as arguments.
  test::ComponentEnvironment env(c.flags);
  EXPECT_EQ(QvMotion::adaptive(100ms), c.adaptive);
  EXPECT_EQ(QvMotion::unlessAnimationsDisabled(100ms), c.unlessDisabled);
}

// The screen reader row is the one that tells the two functions apart: adaptive drops to 0 ms
// while unlessAnimationsDisabled keeps 100 ms. High contrast alone must leave both durations
// untouched.
INSTANTIATE_TEST_SUITE_P(
    Flags, QvMotionTest,
    ::testing::Values(MotionCase{"nothingAsked", {}, 100ms, 100ms},
                      MotionCase{"animationsDisabled", {.disableAnimations = true}, 0ms, 0ms},
                      MotionCase{"screenReader", {.accessibleNavigation = true}, 0ms, 100ms},
                      MotionCase{"highContrastOnly", {.highContrast = true}, 100ms, 100ms}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(QvAccessibilitySettings, readsTheEnvironmentAndIgnoresWhatItCannotRead) {
  struct Case {
    const char* value;
    bool expected;
  };
  // Case and surrounding blanks do not matter, and an unknown word such as "maybe" counts as
  // false.
  for (const Case& c : {Case{"1", true}, Case{"TRUE", true}, Case{" yes ", true}, Case{"on", true},
                        Case{"0", false}, Case{"off", false}, Case{"maybe", false}, Case{"", false}}) {
    qputenv("QV_HIGH_CONTRAST", c.value);
    qputenv("QV_DISABLE_ANIMATIONS", c.value);
    qputenv("QV_ACCESSIBLE_NAVIGATION", c.value);
    // A new object for each value, built after the variables are set, because construction is when
    // they are read.
    const QvAccessibilitySettings settings;
    EXPECT_EQ(settings.flags(), (Flags{c.expected, c.expected, c.expected})) << "value '" << c.value << "'";
  }
  // The environment belongs to the whole process, so values left behind would reach settings
  // objects built by later tests.
  qunsetenv("QV_HIGH_CONTRAST");
  qunsetenv("QV_DISABLE_ANIMATIONS");
  qunsetenv("QV_ACCESSIBLE_NAVIGATION");
}

TEST(QvAccessibilitySettings, overrideAnnouncesOnlyRealChangesAndResetRestoresThePlatform) {
  auto& settings = QvAccessibilitySettings::instance();
  // The host's own flags are read first and highContrast is then flipped, so the first override is
  // a real change on any machine.
  const Flags platform = settings.flags();
  QSignalSpy changed(&settings, &QvAccessibilitySettings::changed);

  settings.setOverride(Flags{.highContrast = !platform.highContrast});
  EXPECT_EQ(changed.count(), 1);
  EXPECT_NE(settings.highContrast(), platform.highContrast);
  // The same override again changes nothing, so the signal count stays at 1.
  settings.setOverride(Flags{.highContrast = !platform.highContrast});
  EXPECT_EQ(changed.count(), 1);
  // Dropping the override brings the platform's flags back, which is a change too and raises the
  // count to 2. It also leaves the shared instance without an override for later tests.
  settings.setOverride(std::nullopt);
  EXPECT_EQ(changed.count(), 2);
  EXPECT_EQ(settings.flags(), platform);
}

// Compares whole values, so a change to the identifier, the Spanish label or either of the
// remaining fields fails here.
TEST(QvAction, retryAndReportAreTheFixedActions) {
  EXPECT_EQ(QvAction::retry(), (QvAction{QStringLiteral("retry"), QStringLiteral("Reintentar"), std::nullopt, true}));
  EXPECT_EQ(QvAction::report(), (QvAction{QStringLiteral("report"), QStringLiteral("Informar"), std::nullopt, true}));
}

}  // namespace
}  // namespace qv
