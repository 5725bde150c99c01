// Layout and in-place updates of the app context header, and its artwork from the image loader.
#include "views/home/app_context_header.h"

#include "services/images/artwork_loader.h"
#include "views/components/qv_activity_indicator.h"
#include "views/components/qv_badge.h"
#include "views/components/qv_button.h"
#include "views/components/qv_icon.h"
#include "views/components/qv_icon_button.h"
#include "views/components/qv_segmented_tabs.h"
#include "views/components/qv_select.h"
#include "views/components/qv_shimmer.h"
#include "views/components/qv_text_label.h"
#include "views/components/qv_theme.h"
#include "views/components/qv_tokens.h"
#include "views/components/qv_wrap_layout.h"
#include "views/home/app_context_header_model.h"
#include "views/navigation/view_scope.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace qv {

namespace {

constexpr int kAppHeaderPaddingX = 24;
constexpr int kAppHeaderPaddingTop = 20;
constexpr int kAppHeaderSectionGap = 16;
constexpr int kAppHeaderTitleGap = 16;
constexpr int kAppHeaderNameGap = 8;
constexpr int kAppHeaderBadgeGap = 6;
constexpr int kAppHeaderActionGap = 8;
constexpr int kAppHeaderControlGap = 12;
constexpr int kAppHeaderCaptionGap = 8;
constexpr qreal kAppHeaderArtworkRadius = 12;
constexpr int kAppHeaderArtworkGlyph = 28;
constexpr int kAppHeaderSkeletonBarWidth = 360;
constexpr int kAppHeaderSkeletonBarHeight = 22;

// Shared by the add button's tooltip, the select's placeholder and the progress indicator's
// accessible name, so the three states of adding a market read the same.
const QString kAppHeaderAddMarketText = QStringLiteral("Añadir mercado");

// The rounded-block-and-bar skeleton shown while the app's markets load.
class AppContextHeaderSkeleton final : public QWidget {
 public:
  explicit AppContextHeaderSkeleton(QWidget* parent = nullptr) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
  }

  // As wide as the artwork, the title gap and the bar together, so the shapes drawn at fixed
  // positions in paintEvent fit without being cut.
  QSize sizeHint() const override {
    return QSize(AppContextHeader::kArtworkSize + kAppHeaderTitleGap + kAppHeaderSkeletonBarWidth,
                 AppContextHeader::kArtworkSize);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int size = AppContextHeader::kArtworkSize;
    QPainterPath block;
    block.addRoundedRect(QRectF(0, 0, size, size), kAppHeaderArtworkRadius, kAppHeaderArtworkRadius);
    painter.fillPath(block, tokens::border);
    QPainterPath bar;
    // The bar starts one title gap after the block, where the name will stand, and is centred on
    // the block's height.
    bar.addRoundedRect(QRectF(size + kAppHeaderTitleGap, (size - kAppHeaderSkeletonBarHeight) / 2.0,
                              kAppHeaderSkeletonBarWidth, kAppHeaderSkeletonBarHeight),
                       tokens::radiusSmall, tokens::radiusSmall);
    painter.fillPath(bar, tokens::border);
  }
};

// A caption before a control of the context row.
QWidget* appHeaderCaptioned(const QString& caption, QWidget* control, QWidget* parent) {
  auto* field = new QWidget(parent);
  auto* layout = new QHBoxLayout(field);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(kAppHeaderCaptionGap);
  layout->addWidget(createQvTextLabel(tokens::labelMedium, caption, field));
  // The control was created with the context row as its parent. It moves into the field, so
  // caption and control wrap to the next line as one unit.
  control->setParent(field);
  layout->addWidget(control);
  return field;
}

}  // namespace

// One line of plain text, cut with an ellipsis when the row is narrower than it.
class AppContextHeaderLine final : public QLabel {
 public:
  AppContextHeaderLine(const tokens::TextStyle& style, QWidget* parent) : QLabel(parent) {
    // Plain text keeps an app name that contains markup characters from being read as rich text.
    setTextFormat(Qt::PlainText);
    setFont(QvTheme::font(style));
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, style.color);
    setPalette(colours);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  }

  // Keeps the whole text apart from the shown one. The layout is told because the preferred width
  // changed, and the text is cut at once because a new text of the same width brings no resize
  // event.
  void setFullText(const QString& text) {
    if (text == m_full) return;
    m_full = text;
    updateGeometry();
    elide();
  }

  // Measured on the full text, not on the cut one QLabel holds. Otherwise a line that was once
  // shortened would ask only for its shortened width and would not grow back when the row widens.
  // The extra pixel is slack against cutting a text that just fits.
  QSize sizeHint() const override {
    return QSize(fontMetrics().horizontalAdvance(m_full) + 1, QLabel::sizeHint().height());
  }
  // Three ellipses wide, so a long name can shrink and does not force a minimum width on the whole
  // header.
  QSize minimumSizeHint() const override {
    return QSize(fontMetrics().horizontalAdvance(QStringLiteral("…")) * 3, QLabel::sizeHint().height());
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QLabel::resizeEvent(event);
    elide();
  }

 private:
  // Setting the text makes QLabel ask for a new layout. This settles, because both width hints
  // depend on m_full or the ellipsis and not on the text set here.
  void elide() { setText(fontMetrics().elidedText(m_full, Qt::ElideRight, width())); }

  QString m_full;
};

// The app's icon, or its stand-in on a light tile: apps for a tracked app, a flask on light
// orange for a temporary one.
class AppContextHeaderArtwork final : public QWidget {
 public:
  explicit AppContextHeaderArtwork(QWidget* parent) : QWidget(parent) {
    setFixedSize(AppContextHeader::kArtworkSize, AppContextHeader::kArtworkSize);
  }

  void setArtwork(bool temporary, std::optional<QPixmap> pixmap) {
    // Pixmaps are compared by cache key, which copies of one image share, so passing the same
    // artwork again causes no repaint. The keys are read only when both sides hold a pixmap.
    const bool samePixmap = pixmap.has_value() == m_pixmap.has_value() &&
                            (!pixmap || pixmap->cacheKey() == m_pixmap->cacheKey());
    if (temporary == m_temporary && samePixmap) return;
    m_temporary = temporary;
    m_pixmap = std::move(pixmap);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(rect());
    QPainterPath tile;
    tile.addRoundedRect(box, kAppHeaderArtworkRadius, kAppHeaderArtworkRadius);
    if (m_pixmap) {
      // The clip gives the image the tile's rounded corners. The image is stretched to the square
      // box, so one that is not square is distorted, not cropped.
      painter.setClipPath(tile);
      painter.drawPixmap(box, *m_pixmap, QRectF(m_pixmap->rect()));
      return;
    }
    const QvBadgeTone tone = m_temporary ? QvBadgeTone::orange : QvBadgeTone::info;
    painter.fillPath(tile, QvBadge::backgroundColor(tone));
    // The 28 px glyph is centred by moving its corner 14 px up and left from the tile's centre.
    const QRectF glyph(box.center() - QPointF(kAppHeaderArtworkGlyph / 2.0, kAppHeaderArtworkGlyph / 2.0),
                       QSizeF(kAppHeaderArtworkGlyph, kAppHeaderArtworkGlyph));
    paintQvIcon(painter, m_temporary ? QvIcon::flask : QvIcon::apps, glyph, QvBadge::toneColor(tone));
  }

 private:
  bool m_temporary = false;
  std::optional<QPixmap> m_pixmap;
};

AppContextHeader::AppContextHeader(Params params, QWidget* parent) : QWidget(parent), m_params(std::move(params)) {
  setObjectName(QStringLiteral("appContextHeader"));
  // build creates every lasting widget once, with empty options and texts; apply then fills them
  // from m_params. apply uses those widgets without null checks, so the order is fixed.
  build();
  apply();
}

AppContextHeader::~AppContextHeader() = default;

// Updates the existing widgets in place, so focus and the widgets themselves survive. Only the
// badges may be created anew.
void AppContextHeader::setParams(Params params) {
  m_params = std::move(params);
  apply();
}

void AppContextHeader::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Built before it had a place in the window: the loader above it is reachable now.
  if (m_artworkPending) requestArtwork();
}

void AppContextHeader::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), tokens::white);
  // The last pixel row is the divider under the header: at a height of 120 it is drawn at y = 119.
  painter.fillRect(QRect(0, height() - 1, width(), 1), tokens::border);
}

// Lays out three bands from top to bottom: the loading placeholder, the content and the tab row.
// Most handlers are missing here and are given by apply; the ones set here look up their callback
// in m_params when pressed, so they need no refresh.
void AppContextHeader::build() {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  m_placeholder = new QWidget(this);
  m_placeholder->setObjectName(QStringLiteral("appContextHeaderPlaceholder"));
  // A starting value: apply subtracts the tab row's height once the tabs are known.
  m_placeholder->setFixedHeight(kPlaceholderHeight);
  auto* placeholderLayout = new QHBoxLayout(m_placeholder);
  placeholderLayout->setContentsMargins(kAppHeaderPaddingX, kAppHeaderPaddingTop, kAppHeaderPaddingX, kAppHeaderPaddingTop);
  placeholderLayout->addWidget(new QvShimmer({.child = new AppContextHeaderSkeleton()}, m_placeholder), 0,
                               Qt::AlignLeft | Qt::AlignTop);
  placeholderLayout->addStretch(1);
  outer->addWidget(m_placeholder);

  m_content = new QWidget(this);
  auto* column = new QVBoxLayout(m_content);
  column->setContentsMargins(kAppHeaderPaddingX, kAppHeaderPaddingTop, kAppHeaderPaddingX, 0);
  column->setSpacing(kAppHeaderSectionGap);
  outer->addWidget(m_content);

  // Title row: artwork, name with badges over the second line, then the commands.
  auto* titleRow = new QHBoxLayout();
  titleRow->setSpacing(kAppHeaderTitleGap);
  m_artworkView = new AppContextHeaderArtwork(m_content);
  m_artworkView->setObjectName(QStringLiteral("appContextHeaderArtwork"));
  titleRow->addWidget(m_artworkView, 0, Qt::AlignVCenter);

  auto* text = new QVBoxLayout();
  text->setSpacing(2);
  auto* nameRow = new QHBoxLayout();
  nameRow->setSpacing(kAppHeaderNameGap);
  m_name = new AppContextHeaderLine(tokens::headlineLarge, m_content);
  m_name->setObjectName(QStringLiteral("appContextHeaderName"));
  // The name takes no stretch and the space after the badges takes all of it, so the badges stay
  // beside a short name and the name is what shrinks in a narrow row.
  nameRow->addWidget(m_name, 0);
  m_badges = new QWidget(m_content);
  m_badges->setObjectName(QStringLiteral("appContextHeaderBadges"));
  auto* badgeLayout = new QHBoxLayout(m_badges);
  badgeLayout->setContentsMargins(0, 0, 0, 0);
  badgeLayout->setSpacing(kAppHeaderBadgeGap);
  nameRow->addWidget(m_badges, 0, Qt::AlignVCenter);
  nameRow->addStretch(1);
  text->addLayout(nameRow);
  m_subtitle = new AppContextHeaderLine(tokens::bodySmall, m_content);
  m_subtitle->setObjectName(QStringLiteral("appContextHeaderSubtitle"));
  text->addWidget(m_subtitle);
  // The text column takes all spare width, which pushes the commands to the right edge.
  titleRow->addLayout(text, 1);

  auto* actions = new QHBoxLayout();
  actions->setSpacing(kAppHeaderActionGap);
  // The icon and the empty tooltip last only until applyTitle sets them from the app's favourite
  // state.
  m_favorite = new QvIconButton({.icon = QvIcon::starOutline, .tooltip = {}}, m_content);
  m_favorite->setObjectName(QStringLiteral("appContextHeaderFavorite"));
  m_pause = new QvButton({.tone = QvButtonTone::secondary, .size = QvButtonSize::medium,
                          .variant = QvButtonVariant::text},
                         m_content);
  m_pause->setObjectName(QStringLiteral("appContextHeaderPause"));
  m_refresh = new QvButton({.label = QStringLiteral("Actualizar"),
                            .tone = QvButtonTone::primary,
                            .size = QvButtonSize::medium,
                            .variant = QvButtonVariant::text,
                            .icon = QvIcon::refresh},
                           m_content);
  m_refresh->setObjectName(QStringLiteral("appContextHeaderRefresh"));
  m_more = new QvIconButton({.icon = QvIcon::moreHorizontal,
                             .tooltip = QStringLiteral("Más acciones"),
                             .onPressed = [this] { moreActionsPressed(); }},
                            m_content);
  m_more->setObjectName(QStringLiteral("appContextHeaderMore"));
  for (QWidget* button : {static_cast<QWidget*>(m_favorite), static_cast<QWidget*>(m_pause),
                          static_cast<QWidget*>(m_refresh), static_cast<QWidget*>(m_more)})
    actions->addWidget(button, 0, Qt::AlignVCenter);
  titleRow->addLayout(actions, 0);
  column->addLayout(titleRow);

  // Context row: market, period and adding a market, wrapping when narrow.
  auto* contextRow = new QWidget(m_content);
  contextRow->setObjectName(QStringLiteral("appContextHeaderContextRow"));
  auto* wrap = new QvWrapLayout(kAppHeaderControlGap, contextRow);
  wrap->setContentsMargins(0, 0, 0, 0);
  m_market = new QvSelect<QString>({.options = {},
                                    .placeholder = QStringLiteral("Mercado"),
                                    .width = QvSelectWidth::fixed,
                                    .fixedWidth = kMarketWidth},
                                   contextRow);
  m_market->setObjectName(QStringLiteral("appContextHeaderMarket"));
  wrap->addWidget(appHeaderCaptioned(QStringLiteral("Mercado"), m_market, contextRow));
  m_period = new QvSelect<AppDatePreset>({.options = {},
                                          .placeholder = QStringLiteral("Periodo"),
                                          .width = QvSelectWidth::fixed,
                                          .fixedWidth = kPeriodWidth},
                                         contextRow);
  m_period->setObjectName(QStringLiteral("appContextHeaderPeriod"));
  wrap->addWidget(appHeaderCaptioned(QStringLiteral("Periodo"), m_period, contextRow));
  m_addMarket = new QvSelect<QString>({.options = {},
                                       .placeholder = kAppHeaderAddMarketText,
                                       .width = QvSelectWidth::fixed,
                                       .fixedWidth = kMarketWidth},
                                      contextRow);
  m_addMarket->setObjectName(QStringLiteral("appContextHeaderAddMarket"));
  wrap->addWidget(m_addMarket);
  m_addMarketProgress = new QvActivityIndicator(kAddMarketProgressSize - 12, 6, contextRow);
  m_addMarketProgress->setObjectName(QStringLiteral("appContextHeaderAddMarketProgress"));
  m_addMarketProgress->setFixedSize(kAddMarketProgressSize, kAddMarketProgressSize);
  m_addMarketProgress->setAccessibleName(kAppHeaderAddMarketText);
  wrap->addWidget(m_addMarketProgress);
  m_addMarketButton = new QvIconButton({.icon = QvIcon::add,
                                        .tooltip = kAppHeaderAddMarketText,
                                        .onPressed =
                                            [this] {
                                              // The callback is copied out of m_params first,
                                              // since it may lead to setParams, which replaces the
                                              // stored one while it runs.
                                              if (const auto begin = m_params.onBeginAddMarket) begin();
                                            }},
                                       contextRow);
  m_addMarketButton->setObjectName(QStringLiteral("appContextHeaderAddMarketButton"));
  wrap->addWidget(m_addMarketButton);
  column->addWidget(contextRow);

  m_addMarketError = createQvTextLabel(tokens::bodySmall, tokens::danger, m_content);
  m_addMarketError->setObjectName(QStringLiteral("appContextHeaderAddMarketError"));
  m_addMarketError->setWordWrap(true);
  column->addWidget(m_addMarketError);

  // The tabs stay below the skeleton while the markets load: which tabs an app has is known
  // already, and a tab chosen then is the one shown once they have loaded.
  m_tabsRow = new QWidget(this);
  auto* tabsLayout = new QVBoxLayout(m_tabsRow);
  tabsLayout->setContentsMargins(kAppHeaderPaddingX, kAppHeaderSectionGap, kAppHeaderPaddingX, 0);
  m_tabs = new QvSegmentedTabs({.items = {}, .selectedId = {}}, m_tabsRow);
  m_tabs->setObjectName(QStringLiteral("appContextHeaderTabs"));
  tabsLayout->addWidget(m_tabs);
  outer->addWidget(m_tabsRow);
}

// Runs after construction and after every setParams. The artwork request comes before applyTitle,
// because it clears an image that belongs to another address and may already deliver a cached one;
// applyTitle then shows what m_artwork holds.
void AppContextHeader::apply() {
  const bool loading = m_params.contextState.status == AppContextStatus::loading;
  m_placeholder->setVisible(loading);
  m_content->setVisible(!loading);
  // The artwork is asked for while loading too, so it is there when the header appears.
  requestArtwork();
  setAccessibleName(appHeaderLabel(m_params.app));
  // The tab row always follows the tab shown, also while the markets load.
  applyTabs();
  // With the tab row under it, the loading band is as high as the skeleton alone was.
  m_placeholder->setFixedHeight(std::max(0, kPlaceholderHeight - m_tabsRow->sizeHint().height()));
  // The title and context row are hidden now and keep their old values. The apply that follows the
  // end of loading brings them up to date.
  if (loading) return;
  applyTitle();
  applyContextRow();
}

void AppContextHeader::applyTitle() {
  const PortfolioItemBo& app = m_params.app;
  const bool temporary = app.type == PortfolioItemType::temporary;
  m_artworkView->setArtwork(temporary, m_artwork);

  // The visible name may be cut, so the tooltip and the accessible name carry the app's full
  // label.
  m_name->setFullText(app.name);
  m_name->setToolTip(qvPlainToolTip(appHeaderLabel(app)));
  m_name->setAccessibleName(appHeaderLabel(app));
  m_subtitle->setFullText(appHeaderSubtitle(app));

  // The order of these tests is the order of the badges on screen. A paused temporary app in demo
  // mode shows temporary, demo, paused.
  std::vector<QvBadge::Params> badges;
  if (temporary) badges.push_back(QvBadge::temporary());
  if (m_params.demo) badges.push_back(QvBadge::demo());
  if (app.paused) badges.push_back(QvBadge::paused());
  if (app.isBanned) badges.push_back(QvBadge::removedFromStore());
  // Direct children come back in the order they were created, which is the order they were added,
  // so they can be compared with the wanted badges by position.
  const QList<QvBadge*> shown = m_badges->findChildren<QvBadge*>(Qt::FindDirectChildrenOnly);
  bool same = std::size_t(shown.size()) == badges.size();
  // Rebuilds only on a difference. Going from paused to demo and paused changes the count from 1
  // to 2 and replaces both; an unrelated update leaves the badges alone.
  for (std::size_t i = 0; same && i < badges.size(); ++i) same = shown[qsizetype(i)]->params() == badges[i];
  if (!same) {
    // Deleted at once and not later: the old badges leave the layout and the child list
    // immediately, so the next comparison finds only the new ones.
    qDeleteAll(shown);
    for (auto& badge : badges) m_badges->layout()->addWidget(new QvBadge(std::move(badge), m_badges));
  }
  // An empty badge holder is hidden, so it takes no spacing after the name.
  m_badges->setVisible(!badges.empty());

  m_favorite->setParams({.icon = app.favorite ? QvIcon::star : QvIcon::starOutline,
                         .tooltip = app.favorite ? QStringLiteral("Quitar favorito") : QStringLiteral("Marcar favorita"),
                         .onPressed = [this] {
                           if (const auto favorite = m_params.onFavorite) favorite();
                         }});
  // The whole set of params is replaced, so tone, size and variant are given again although only
  // the label and handler matter here. Left out, they would fall back to their defaults.
  m_pause->setParams({.label = app.paused ? QStringLiteral("Reanudar") : QStringLiteral("Pausar"),
                      .tone = QvButtonTone::secondary,
                      .size = QvButtonSize::medium,
                      .variant = QvButtonVariant::text,
                      .onPressed = [this] {
                        if (const auto pause = m_params.onPause) pause();
                      }});
  m_refresh->setParams({.label = QStringLiteral("Actualizar"),
                        .tone = QvButtonTone::primary,
                        .size = QvButtonSize::medium,
                        .variant = QvButtonVariant::text,
                        .icon = QvIcon::refresh,
                        .enabled = m_params.refreshEnabled,
                        .tooltip = appHeaderRefreshTooltip(app, m_params.refreshEnabled),
                        .onPressed = [this] {
                          if (const auto refresh = m_params.onRefresh) refresh();
                        }});
}

void AppContextHeader::applyContextRow() {
  const AppContextState& state = m_params.contextState;
  // Without an active market the value is empty, so no option is marked as chosen.
  m_market->setParams({.value = state.active ? std::optional<QString>(state.active->uuid) : std::nullopt,
                       .options = appHeaderMarketOptions(state),
                       .placeholder = QStringLiteral("Mercado"),
                       .width = QvSelectWidth::fixed,
                       .fixedWidth = kMarketWidth,
                       .onChanged = [this](const QString& uuid) {
                         if (const auto select = m_params.onSelectContext) select(uuid);
                       }});

  // The period depends on the tab as well as on the stored preset: the tab can change the options,
  // the value shown and whether the control is enabled.
  const AppHeaderPeriod period = appHeaderPeriod(m_params.tab, state.preset);
  m_period->setParams({.value = period.value,
                       .options = period.options,
                       .placeholder = QStringLiteral("Periodo"),
                       .enabled = period.enabled,
                       .width = QvSelectWidth::fixed,
                       .fixedWidth = kPeriodWidth,
                       .onChanged = [this](const AppDatePreset& preset) {
                         if (const auto select = m_params.onSelectPreset) select(preset);
                       }});

  // One of three controls is visible at a time: the button while the picker is closed, the select
  // while it is open, the progress indicator while it is open and the operation is loading. A
  // loading operation with the picker closed still shows the button.
  const bool adding = state.contextPickerOpen && state.contextOperationStatus == AppContextOperationStatus::loading;
  const bool choosing = state.contextPickerOpen && !adding;
  m_addMarketProgress->setVisible(adding);
  m_addMarket->setVisible(choosing);
  m_addMarketButton->setVisible(!state.contextPickerOpen);
  // The value stays empty because a choice here is a command to add that market, not a selection
  // to keep. The options are worked out only while the select is visible.
  m_addMarket->setParams({.value = std::nullopt,
                          .options = choosing ? appHeaderAddableStorefronts(state)
                                              : std::vector<QvSelectOption<QString>>{},
                          .placeholder = kAppHeaderAddMarketText,
                          .width = QvSelectWidth::fixed,
                          .fixedWidth = kMarketWidth,
                          .onChanged = [this](const QString& code) {
                            if (const auto add = m_params.onAddMarket) add(code);
                          }});

  const std::optional<QString> failure = appHeaderAddMarketFailure(state);
  // Without a failure the text is cleared and the label hidden, so the column keeps no gap for it.
  m_addMarketError->setText(failure.value_or(QString()));
  m_addMarketError->setVisible(failure.has_value());
}

// Tabs are identified by their desktopTabName in both directions: it makes the item ids and the
// selected id here, and the handler compares it with the tapped id to find the tab again.
void AppContextHeader::applyTabs() {
  std::vector<QvTabItem> items;
  for (const AppHeaderTab& tab : appHeaderTabs(m_params.app.type))
    items.push_back({.id = desktopTabName(tab.tab), .label = tab.label});
  m_tabs->setParams({.items = std::move(items),
                     .selectedId = desktopTabName(m_params.tab),
                     .onChanged = [this](const QString& id) {
                       const auto onTab = m_params.onTab;
                       if (!onTab) return;
                       // The tabs are looked up at tap time from the current app type. An id that
                       // belongs to none of them is ignored.
                       for (const AppHeaderTab& tab : appHeaderTabs(m_params.app.type)) {
                         // Returns straight after the callback, so nothing of the header is
                         // touched once the callback may have changed or removed it.
                         if (desktopTabName(tab.tab) == id) return onTab(tab.tab);
                       }
                     }});
}

// Starts a load when the address changes or an earlier attempt is pending. Repeated calls with the
// same address do nothing, so apply can call this each time. It also means that a load which
// yields no image is not repeated until the address changes.
void AppContextHeader::requestArtwork() {
  const std::optional<QString> address = appHeaderArtworkAddress(m_params.app);
  if (address == m_artworkAddress && !m_artworkPending) return;
  if (address != m_artworkAddress) m_artwork.reset();
  m_artworkAddress = address;
  // Cleared before the attempt and set again only if no loader is found while the header is not
  // visible. A visible header without a loader therefore stops trying.
  m_artworkPending = false;
  if (!address) return;
  ArtworkLoader* loader = lookup<ArtworkLoader>(this);
  if (!loader) {
    // Not in the window yet, or nothing provides a loader: try again once shown.
    m_artworkPending = !isVisible();
    return;
  }
  // A cached or bundled image comes back before `load` returns; a fetched one later, and only
  // while it is still the app's artwork.
  detach([](QPointer<AppContextHeader> self, QPointer<ArtworkLoader> loader, QString address) -> Task<void> {
    // Everything needed after the wait is a parameter, because parameters are kept in the
    // coroutine's frame, while captures would vanish with the temporary lambda.
    const std::optional<QPixmap> pixmap = co_await loader->load(address);
    // The header may be gone or show another app by now. If A was requested and the address became
    // B during the wait, A's image is dropped here and does not overwrite B's.
    if (!self || self->m_artworkAddress != address) co_return;
    self->m_artwork = pixmap;
    // The type is read from the current params, since it may have changed during the wait while
    // the address stayed the same.
    self->m_artworkView->setArtwork(self->m_params.app.type == PortfolioItemType::temporary, self->m_artwork);
  }(QPointer<AppContextHeader>(this), QPointer<ArtworkLoader>(loader), *address));
}

void AppContextHeader::moreActionsPressed() {
  const auto onMoreActions = m_params.onMoreActions;
  if (!onMoreActions) return;
  // The point handed over is in screen coordinates, at the button's left edge and kMoreActionsGap
  // below its bottom, ready for placing a menu there.
  onMoreActions(m_more->mapToGlobal(QPoint(0, m_more->height() + kMoreActionsGap)));
}

}  // namespace qv
