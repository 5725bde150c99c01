// Writes the gallery PNGs into the folder given as the first argument (default ./gallery), with
// animations off and a frozen clock so every run draws the same pixels.
#include "gallery_pages.h"

#include "core/clock.h"
#include "views/components/qv_accessibility_settings.h"
#include "views/components/qv_motion.h"
#include "views/components/qv_theme.h"

#include <QApplication>
#include <QDir>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("gallery");
  if (!QDir().mkpath(folder)) {
    qCritical("cannot create %s", qPrintable(folder));
    return 1;
  }

  qv::QvAccessibilitySettings::instance().setOverride(qv::QvAccessibilitySettings::Flags{.disableAnimations = true});
  qv::VirtualClock clock;
  qv::QvMotion::setTimeSource(&clock, &clock);
  qv::QvTheme::materialTheme().applyTo(app);

  bool ok = qv::gallery::renderButtonPages(folder);
  ok = qv::gallery::renderDropdownPages(folder) && ok;
  ok = qv::gallery::renderIconPage(folder) && ok;
  ok = qv::gallery::renderOverlayPages(folder) && ok;
  ok = qv::gallery::renderSearchFieldPage(folder) && ok;
  ok = qv::gallery::renderShellPages(folder) && ok;
  ok = qv::gallery::renderSmallComponentPages(folder) && ok;
  ok = qv::gallery::renderStatePanelPages(folder) && ok;
  ok = qv::gallery::renderThemePages(folder) && ok;

  qv::QvMotion::setTimeSource(nullptr, nullptr);
  return ok ? 0 : 1;
}
