// Gallery pages of the small components: pagination, segmented tabs, badges, progress bars,
// checkboxes, dividers, the shimmer, the logo and the scrollable viewport.
#include "gallery_pages.h"
#include "gallery_sheet.h"

#include "platform/package_info_plugin.h"
#include "platform/platform_plugins.h"
#include "views/components/qv_accessibility_settings.h"
#include "views/components/qv_badge.h"
#include "views/components/qv_brand.h"
#include "views/components/qv_checkbox.h"
#include "views/components/qv_divider.h"
#include "views/components/qv_motion.h"
#include "views/components/qv_pagination.h"
#include "views/components/qv_progress_bar.h"
#include "views/components/qv_scrollable_viewport.h"
#include "views/components/qv_segmented_tab.h"
#include "views/components/qv_segmented_tabs.h"
#include "views/components/qv_shimmer.h"
#include "views/components/qv_switch.h"
#include "views/components/qv_tokens.h"
#include "views/components/qv_versioned_brand.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace qv::gallery {

namespace {

using namespace std::chrono_literals;

// Draws the pages of the small components, one function per page. A page function fills a
// GallerySheet with a title, column captions and rows of widgets built from literal values, then
// returns the result of saving it under the given folder and a fixed base name. The exported
// function at the end runs the pages one after another and merges their results. Most pages just
// build widgets, but two touch state that other pages share: the shimmer page moves the gallery's
// clock and overrides the accessibility flags, and the brand page swaps the platform registry. The
// flags and the registry are put back before those pages return; the clock stays where it was
// moved to.
QWidget* sized(QWidget* widget, int width) {
  widget->setFixedWidth(width);
  return widget;
}

// Pages wider than two thirds of the offscreen screen are squeezed; this keeps a widget whole.
QWidget* natural(QWidget* widget) { return sized(widget, widget->sizeHint().width()); }

// Covers the ends and the middle of the page range. Pages count from 1: 90 entries at 25 per page
// give 4 pages, the last one partly filled, and 30 entries at 5 give 6, so page 6 is the last.
bool paginationPage(const QString& folder) {
  GallerySheet sheet(QStringLiteral("QvPagination"), {QStringLiteral("bar")});
  // The size options have a default because one row alone needs others: a page size of 5 is not
  // among 25, 50 and 100, so that row passes a list that contains it.
  const auto bar = [](int page, int pageSize, qint64 total, bool loading, std::vector<int> options = {25, 50, 100}) {
    return new QvPagination({.page = page,
                             .pageCount = QvPagination::pageCountFor(total, pageSize),
                             .pageSize = pageSize,
                             .total = total,
                             .pageSizeOptions = std::move(options),
                             .onPageChanged = [](int) {},
                             .onPageSizeChanged = [](int) {},
                             .loading = loading});
  };
  // A total of 0 still goes in with page 1, not page 0, which is how an empty list is expressed
  // here.
  sheet.addRow(QStringLiteral("empty list"), {bar(1, 25, 0, false)});
  sheet.addRow(QStringLiteral("first of 4"), {bar(1, 25, 90, false)});
  sheet.addRow(QStringLiteral("middle page"), {bar(2, 25, 90, false)});
  sheet.addRow(QStringLiteral("last of 30 at 5"), {bar(6, 5, 30, false, {5, 10, 25})});
  sheet.addRow(QStringLiteral("loading"), {bar(2, 25, 90, true)});
  return sheet.save(folder, QStringLiteral("pagination"));
}

bool tabsPage(const QString& folder) {
  GallerySheet sheet(QStringLiteral("QvSegmentedTabs"), {QStringLiteral("row")});
  // The first string of each item is the id that selectedId is matched against; the second is the
  // visible label. The labels differ in length on purpose of the narrow row, where they cannot all
  // fit.
  const std::vector<QvTabItem> items{{QStringLiteral("overview"), QStringLiteral("Resumen")},
                                     {QStringLiteral("keywords"), QStringLiteral("Keywords")},
                                     {QStringLiteral("insights"), QStringLiteral("Insights de mercado")},
                                     {QStringLiteral("metadata"), QStringLiteral("Metadatos")}};
  const auto tabs = [&items](const QString& selected) {
    return new QvSegmentedTabs({.items = items, .selectedId = selected, .onChanged = [](const QString&) {}});
  };
  sheet.addRow(QStringLiteral("first selected"), {natural(tabs(QStringLiteral("overview")))});
  // The widget is kept in a variable because the hover goes to one of its tabs, not to the row as
  // a whole. Index 2 is the third tab, "insights", while "keywords", the second, is selected, so
  // both looks appear in one picture.
  auto* hovered = tabs(QStringLiteral("keywords"));
  simulateHover(hovered->tabs()[2]);
  sheet.addRow(QStringLiteral("second selected, third hovered"), {natural(hovered)});
  sheet.addRow(QStringLiteral("none selected"), {natural(tabs(QString()))});
  // The fixed width of 220 replaces the hint width that the other rows get through natural(),
  // which leaves the tabs less room than they ask for.
  sheet.addRow(QStringLiteral("narrow: scrolls"), {sized(tabs(QStringLiteral("insights")), 220)});
  return sheet.save(folder, QStringLiteral("tabs"));
}

bool badgesPage(const QString& folder) {
  GallerySheet sheet(QStringLiteral("QvBadge"), {QStringLiteral("badge"), QStringLiteral("with glyph"),
                                                 QStringLiteral("squeezed to 60")});
  // The captions are written by hand beside the enum values; a new tone needs an entry here to
  // appear on the page.
  const std::pair<QvBadgeTone, QString> tones[] = {
      {QvBadgeTone::neutral, QStringLiteral("neutral")}, {QvBadgeTone::info, QStringLiteral("info")},
      {QvBadgeTone::blue, QStringLiteral("blue")},       {QvBadgeTone::success, QStringLiteral("success")},
      {QvBadgeTone::green, QStringLiteral("green")},     {QvBadgeTone::warning, QStringLiteral("warning")},
      {QvBadgeTone::orange, QStringLiteral("orange")},   {QvBadgeTone::danger, QStringLiteral("danger")},
      {QvBadgeTone::purple, QStringLiteral("purple")}};
  for (const auto& [tone, name] : tones) {
    // The three cells follow the order of the column captions: plain, with the check glyph, and a
    // longer label forced into 60 pixels to show what happens to text that does not fit.
    sheet.addRow(name, {new QvBadge({.label = QStringLiteral("Etiqueta"), .tone = tone}),
                        new QvBadge({.label = QStringLiteral("Etiqueta"), .tone = tone, .icon = QvIcon::check}),
                        sized(new QvBadge({.label = QStringLiteral("Una etiqueta larga"), .tone = tone}), 60)});
  }
  // The ready-made badges ignore the column captions. The sheet has three columns, so the fourth
  // badge goes into a row of its own with a blank caption.
  sheet.addRow(QStringLiteral("constants"), {new QvBadge(QvBadge::temporary()), new QvBadge(QvBadge::removedFromStore()),
                                             new QvBadge(QvBadge::paused())});
  sheet.addRow(QString(), {new QvBadge(QvBadge::demo())});
  return sheet.save(folder, QStringLiteral("badges"));
}

bool progressPage(const QString& folder) {
  GallerySheet sheet(QStringLiteral("QvProgressBar"), {QStringLiteral("bar, 200 wide")});
  // Includes values on both sides of the 0 to 1 range, -0.5 and 1.7, next to the exact ends, so
  // the pictures show how out-of-range input is drawn. An empty optional means no known value,
  // which is different from 0.
  const std::pair<std::optional<qreal>, QString> values[] = {
      {-0.5, QStringLiteral("-0.5")}, {0.0, QStringLiteral("0")},   {0.4, QStringLiteral("0.4")},
      {1.0, QStringLiteral("1")},     {1.7, QStringLiteral("1.7")}, {std::nullopt, QStringLiteral("none, static")}};
  for (const auto& [value, name] : values) sheet.addRow(name, {sized(new QvProgressBar({.value = value}), 200)});
  return sheet.save(folder, QStringLiteral("progress"));
}

bool checkboxPage(const QString& folder) {
  GallerySheet sheet(QStringLiteral("QvCheckbox"), {QStringLiteral("unticked"), QStringLiteral("ticked"),
                                                    QStringLiteral("indeterminate")});
  // Three states in the order of the column captions. An empty optional is the indeterminate
  // state; an optional holding false is not empty and tests as true, so the value must be passed
  // on whole and not used as a condition.
  const std::optional<bool> values[] = {false, true, std::nullopt};
  // Builds one row with a fresh box per value. The state argument is a plain function pointer run
  // on each box before it joins the row; null leaves the box as constructed.
  const auto row = [&](const QString& caption, bool enabled, void (*state)(QWidget*)) {
    std::vector<QWidget*> cells;
    for (const auto value : values) {
      auto* box = new QvCheckbox({.value = value, .enabled = enabled, .onChanged = [](std::optional<bool>) {}});
      if (state) state(box);
      cells.push_back(box);
    }
    sheet.addRow(caption, cells);
  };
  row(QStringLiteral("enabled"), true, nullptr);
  row(QStringLiteral("hovered"), true, &simulateHover);
  row(QStringLiteral("disabled"), false, nullptr);
  return sheet.save(folder, QStringLiteral("checkbox"));
}

bool switchPage(const QString& folder) {
  GallerySheet sheet(QStringLiteral("QvSwitch"), {QStringLiteral("off"), QStringLiteral("on")});
  // Works like the row helper of the checkbox page, but over two plain bool values, since a switch
  // has no indeterminate state here.
  const auto row = [&](const QString& caption, bool enabled, void (*state)(QWidget*)) {
    std::vector<QWidget*> cells;
    for (const bool value : {false, true}) {
      auto* toggle = new QvSwitch({.value = value, .enabled = enabled, .onChanged = [](bool) {}});
      if (state) state(toggle);
      cells.push_back(toggle);
    }
    sheet.addRow(caption, cells);
  };
  row(QStringLiteral("enabled"), true, nullptr);
  row(QStringLiteral("hovered"), true, &simulateHover);
  row(QStringLiteral("disabled"), false, nullptr);
  return sheet.save(folder, QStringLiteral("switch"));
}

// A loading placeholder: grey bars on a transparent ground, as a skeleton row would paint.
class Skeleton final : public QWidget {
 public:
  // The size leaves 4 pixels around the bars painted below: the widest one ends at 46 + 170 = 216
  // of 220, and the square ends at 4 + 36 = 40 of 44.
  Skeleton() { setFixedSize(220, 44); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto bar = [&](const QRectF& r) {
      QPainterPath path;
      path.addRoundedRect(r, 4, 4);
      painter.fillPath(path, tokens::border);
    };
    // A 36-pixel square, then two text lines starting 10 pixels to its right; the second is
    // shorter, as the last line of a text would be.
    bar(QRectF(0, 4, 36, 36));
    bar(QRectF(46, 6, 170, 12));
    bar(QRectF(46, 26, 110, 12));
  }
};

bool shimmerPage(const QString& folder) {
  GallerySheet sheet(QStringLiteral("QvShimmer"), {QStringLiteral("shimmer")});
  // This row must come before the override below, as it shows the shimmer under the flags that
  // were in force when the page started.
  sheet.addRow(QStringLiteral("animations disabled"), {new QvShimmer({.child = new Skeleton()})});
  // The gallery's clock is virtual: the sweep is frozen wherever the clock is moved to.
  auto* clock = dynamic_cast<VirtualClock*>(&QvMotion::clock());
  // The settings are a shared instance, so the current flags are saved here and set again after
  // the loop. Without that, the pages drawn later would run with animations enabled.
  auto& settings = QvAccessibilitySettings::instance();
  const auto flags = settings.flags();
  settings.setOverride(QvAccessibilitySettings::Flags{.disableAnimations = false});
  // The clock is moved on by each value and never back, so over the four rows it advances 375 +
  // 600 + 750 + 900 = 2625 ms. A new shimmer is made before each step, so the step is the time
  // that passes after its creation.
  for (const int ms : {375, 600, 750, 900}) {
    auto* shimmer = new QvShimmer({.child = new Skeleton()});
    // The cast gives null when the installed clock is not a virtual one; the step is then skipped
    // and the rows are still drawn.
    if (clock) clock->advance(std::chrono::milliseconds(ms));
    // A picture, so the band stays where it was when the clock moves on for the next row.
    auto* holder = new QWidget();
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(shimmer);
    // The holder is never shown, so it has to be given its size by hand before grab() renders it.
    holder->adjustSize();
    auto* picture = new QLabel();
    picture->setPixmap(holder->grab());
    // The layout made the shimmer a child of the holder, so this deletes both; the pixmap is an
    // independent copy.
    delete holder;
    sheet.addRow(QStringLiteral("%1 ms into the cycle").arg(ms), {picture});
  }
  settings.setOverride(flags);
  return sheet.save(folder, QStringLiteral("shimmer"));
}

// Answers with fixed values, so the versioned brand does not depend on the build or machine that
// draws the page.
class GalleryPackageInfo final : public PackageInfoPlugin {
 public:
  PackageInfo packageInfo() const override {
    return {QStringLiteral("Quorvanta"), QStringLiteral("com.quorvanta.desktop"), QStringLiteral("2.4.1"),
            QStringLiteral("317")};
  }
};

bool brandPage(const QString& folder) {
  GallerySheet sheet(QStringLiteral("QvBrand, QvVersionedBrand, QvDivider"), {QStringLiteral("component")});
  for (const qreal size : {25.0, 34.0, 36.0, 52.0}) {
    // arg() formats a double without trailing zeros, so 25.0 becomes "brand 25".
    sheet.addRow(QStringLiteral("brand %1").arg(size), {new QvBrand({.size = size})});
  }
  auto* squeezed = new QvBrand({.size = 52});
  squeezed->setFixedSize(120, 52);
  sheet.addRow(QStringLiteral("52 in 120 × 52"), {squeezed});
  // Built before the registry below is installed, so this brand meets no package info from this
  // page.
  sheet.addRow(QStringLiteral("versioned, no answer"), {new QvVersionedBrand()});
  PluginRegistry registry;
  registry.publish<PackageInfoPlugin>(std::make_shared<GalleryPackageInfo>());
  // The registry is a local object and the platform keeps a bare pointer to it. The previous
  // pointer must be set again before this function returns, or later lookups would reach a
  // destroyed registry.
  PluginRegistry* previous = platformRegistry();
  setPlatformRegistry(&registry);
  sheet.addRow(QStringLiteral("versioned"), {new QvVersionedBrand()});
  setPlatformRegistry(previous);
  sheet.addRow(QStringLiteral("divider, 240 wide"), {sized(new QvDivider({}), 240)});
  return sheet.save(folder, QStringLiteral("brand"));
}

bool viewportPage(const QString& folder) {
  GallerySheet sheet(QStringLiteral("QvScrollableViewport"), {QStringLiteral("300 × 160 room, 400 × 260 minimum")});
  auto* content = new QLabel(QStringLiteral("Lienzo de 400 × 260 como mínimo"));
  content->setAlignment(Qt::AlignCenter);
  content->setStyleSheet(QStringLiteral("background: white; border: 1px dashed #D4D9E4;"));
  // Shown, so that the scroll bars are laid out as on screen.
  GalleryStage stage(QSize(300, 160));
  auto* viewport = stage.place<QvScrollableViewport>(
      QvScrollableViewport::Params{.child = content, .minHeight = 260, .minWidth = 400}, QPoint(0, 0));
  // The room is 100 pixels short of the content's minimum in both directions, 300 against 400 and
  // 160 against 260, so both scroll bars are needed.
  viewport->resize(300, 160);
  sheet.addRow(QStringLiteral("scrolls both ways"), {stage.shoot([] {}, viewport)});
  return sheet.save(folder, QStringLiteral("viewport"));
}

}  // namespace

// Each page call stands to the left of &&, so it runs even after a failure. If the pagination page
// fails, ok is false, yet the tabs page is still drawn; with the operands swapped, the rest would
// be skipped.
bool renderSmallComponentPages(const QString& folder) {
  bool ok = paginationPage(folder);
  ok = tabsPage(folder) && ok;
  ok = badgesPage(folder) && ok;
  ok = progressPage(folder) && ok;
  ok = checkboxPage(folder) && ok;
  ok = switchPage(folder) && ok;
  ok = shimmerPage(folder) && ok;
  ok = brandPage(folder) && ok;
  ok = viewportPage(folder) && ok;
  return ok;
}

}  // namespace qv::gallery
