// Layout and drawing of the portfolio home page and its entry cards.
#include "views/portfolio/portfolio_home.h"

#include "l10n/app_localizations.h"
#include "state/portfolio/portfolio_state.h"
#include "views/components/qv_button.h"
#include "views/components/qv_icon.h"
#include "views/components/qv_progress_bar.h"
#include "views/components/qv_scroll_list.h"
#include "views/components/qv_text_label.h"
#include "views/components/qv_theme.h"
#include "views/components/qv_tokens.h"
#include "views/components/qv_wrap_layout.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>

namespace qv {
namespace {

// Builds a scrolling page once and afterwards only updates it, except for the entry cards, which
// are made anew for each state. The constructor creates the widgets in reading order, then
// applyTexts and setParams fill in the words and callbacks. showState switches the introduction
// between its normal text and the local copy notice, shows or hides the progress row and replaces
// the cards. Start buttons and cards reach the page through a guarded pointer and look up its
// callbacks when pressed, so setParams can change the callbacks without rebuilding anything. Each
// card paints itself and reports a press through the function it was built with.
constexpr int kPortfolioHomePagePadding = 24;
constexpr int kButtonGap = 12;
constexpr int kPortfolioHomeCardGap = 12;
constexpr int kPortfolioHomeScrollBar = 8;

// Card geometry.
constexpr int kCardInset = 16;
constexpr int kLeadingBox = 36;
constexpr int kLeadingGlyph = 20;
constexpr int kPortfolioHomeTextGap = 12;
constexpr int kChevron = 18;

QLabel* portfolioHomeWrappingLabel(const tokens::TextStyle& style, const QColor& color, QWidget* parent) {
  QLabel* label = createQvTextLabel(style, color, parent);
  label->setWordWrap(true);
  return label;
}

// Only the look is settled here; PortfolioHome::setParams supplies the label and the callback.
QvButton* startButton(QvButtonTone tone, std::optional<QvIcon> icon) {
  return new QvButton({.label = {},
                       .tone = tone,
                       .size = QvButtonSize::medium,
                       .variant = QvButtonVariant::text,
                       .icon = icon,
                       .loading = false,
                       .enabled = true});
}

}  // namespace

// --- PortfolioEntryCard ---

PortfolioEntryCard::PortfolioEntryCard(PortfolioItemBo item, QString subtitle, std::function<void()> onPressed,
                                       QWidget* parent)
    : QvPressableWidget(QAccessible::Button, parent),
      m_item(std::move(item)),
      m_subtitle(std::move(subtitle)),
      m_onPressed(std::move(onPressed)) {
  setPressable(true);
  setAttribute(Qt::WA_Hover);
  setFixedHeight(kHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // The card's texts are painted, not held in labels, so assistive technology gets them only
  // through these two properties.
  setAccessibleName(m_item.name);
  setAccessibleDescription(m_subtitle);
}

QSize PortfolioEntryCard::sizeHint() const { return QSize(480, kHeight); }

QSize PortfolioEntryCard::minimumSizeHint() const {
  // The fixed parts take 2 * 16 + 36 + 2 * 12 + 18 = 110, and 40 more keeps a little of the text
  // visible: 150 in all.
  return QSize(2 * kCardInset + kLeadingBox + 2 * kPortfolioHomeTextGap + kChevron + 40, kHeight);
}

void PortfolioEntryCard::press() {
  if (m_onPressed) m_onPressed();
}

void PortfolioEntryCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Half a pixel inwards puts the centre of the 1-wide outline on pixel centres, so it fills one
  // pixel line and is not cut off at the widget's edge.
  const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath shape;
  shape.addRoundedRect(card, tokens::radiusLarge, tokens::radiusLarge);
  // Being pressed wins over being hovered, as both are usually true during a mouse press.
  painter.fillPath(shape, isPressedDown() ? tokens::selectedFill
                          : isHovered()   ? tokens::hoverFill
                                          : tokens::white);
  painter.setPen(QPen(hasFocus() ? tokens::focus : tokens::border, 1));
  painter.drawPath(shape);

  const bool temporary = m_item.type == PortfolioItemType::temporary;
  // The 36-wide badge is centred in the 64-high card, so it starts at y = 14; its centre is (34,
  // 32) and the 20-wide glyph starts at (24, 22).
  const QRectF leading(kCardInset, (kHeight - kLeadingBox) / 2.0, kLeadingBox, kLeadingBox);
  QPainterPath badge;
  badge.addRoundedRect(leading, tokens::radiusMedium, tokens::radiusMedium);
  painter.fillPath(badge, temporary ? tokens::pageBackground : tokens::selectedFill);
  const QRectF glyphBox(leading.center() - QPointF(kLeadingGlyph / 2.0, kLeadingGlyph / 2.0),
                        QSizeF(kLeadingGlyph, kLeadingGlyph));
  paintQvIcon(painter, temporary ? QvIcon::flask : QvIcon::appGrid, glyphBox,
              temporary ? tokens::purple : tokens::primary);

  const int chevronLeft = width() - kCardInset - kChevron;
  paintQvIcon(painter, QvIcon::chevronRight, QRectF(chevronLeft, (kHeight - kChevron) / 2.0, kChevron, kChevron),
              tokens::faintText);

  const int textLeft = kCardInset + kLeadingBox + kPortfolioHomeTextGap;
  // The text runs from 16 + 36 + 12 = 64 to 12 before the chevron. At a width of 480 the chevron
  // starts at 446, which leaves 446 - 12 - 64 = 370. A card too narrow for text gets 0.
  const int textWidth = std::max(0, chevronLeft - kPortfolioHomeTextGap - textLeft);
  const QFont titleFont = QvTheme::font(tokens::headlineSmall);
  const QFont subtitleFont = QvTheme::font(tokens::bodySmall);
  const int titleHeight = tokens::headlineSmall.lineHeight;
  const int subtitleHeight = tokens::bodySmall.lineHeight;
  // Both lines are centred as one block, so a change of either line height moves the title as well
  // as the subtitle.
  const int top = (kHeight - titleHeight - subtitleHeight) / 2;
  painter.setFont(titleFont);
  painter.setPen(tokens::headlineSmall.color);
  painter.drawText(QRect(textLeft, top, textWidth, titleHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   QFontMetrics(titleFont).elidedText(m_item.name, Qt::ElideRight, textWidth));
  painter.setFont(subtitleFont);
  painter.setPen(tokens::bodySmall.color);
  painter.drawText(QRect(textLeft, top + titleHeight, textWidth, subtitleHeight),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   QFontMetrics(subtitleFont).elidedText(m_subtitle, Qt::ElideRight, textWidth));
}

// --- PortfolioHome ---

PortfolioHome::PortfolioHome(Params params, QWidget* parent) : QWidget(parent), m_params(std::move(params)) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  const QvScrollList scroll = createQvScrollList(Qt::Vertical, kPortfolioHomeScrollBar, this);
  outer->addWidget(scroll.area);
  QBoxLayout* page = scroll.layout;
  page->setContentsMargins(kPortfolioHomePagePadding, kPortfolioHomePagePadding, kPortfolioHomePagePadding, kPortfolioHomePagePadding);
  // A rising index keeps widgets and gaps in the order of these calls and ahead of anything the
  // scroll list's layout already holds.
  int at = 0;
  const auto add = [&](QWidget* widget) { page->insertWidget(at++, widget); };
  const auto gap = [&](int size) { page->insertSpacing(at++, size); };

  auto* title = createQvTextLabel(tokens::headlineLarge, scroll.content);
  // applyTexts finds this label by its object name and uses the result without a null check, so
  // the name must stay the same in both places. The same goes for the other labels named below
  // that have no member.
  title->setObjectName(QStringLiteral("homeTitle"));
  add(title);
  gap(12);
  m_intro = portfolioHomeWrappingLabel(tokens::bodyMedium, tokens::secondaryText, scroll.content);
  add(m_intro);
  // The bar keeps clear of the text above it and goes with its space when hidden.
  m_progressRow = new QWidget(scroll.content);
  auto* progressLayout = new QVBoxLayout(m_progressRow);
  // The space above the bar belongs to this row and not to the page, so hiding the row closes it
  // up.
  progressLayout->setContentsMargins(0, 10, 0, 0);
  m_progress = new QvProgressBar({}, m_progressRow);
  progressLayout->addWidget(m_progress);
  m_progressRow->setVisible(false);
  add(m_progressRow);

  gap(20);
  // A layout, not hand placement: a button's label arrives after it is built, and the row must
  // follow every change of a button's natural size, not only resizes of the page.
  auto* buttons = new QWidget(scroll.content);
  buttons->setObjectName(QStringLiteral("homeStartButtons"));
  auto* buttonLayout = new QvWrapLayout(kButtonGap, buttons);
  buttonLayout->setContentsMargins(0, 0, 0, 0);
  // The order matters: setParams pairs these buttons by index with its lists of labels and
  // actions.
  m_buttons << startButton(QvButtonTone::primary, QvIcon::add) << startButton(QvButtonTone::secondary, QvIcon::flask)
            << startButton(QvButtonTone::ghost, std::nullopt);
  for (QvButton* button : m_buttons) buttonLayout->addWidget(button);
  add(buttons);

  gap(24);
  auto* nextStep = portfolioHomeWrappingLabel(tokens::bodyMedium, tokens::text, scroll.content);
  nextStep->setObjectName(QStringLiteral("homeNextStep"));
  add(nextStep);
  gap(24);
  auto* entriesTitle = createQvTextLabel(tokens::headlineMedium, scroll.content);
  entriesTitle->setObjectName(QStringLiteral("homeEntriesTitle"));
  add(entriesTitle);
  gap(4);
  auto* note = portfolioHomeWrappingLabel(tokens::bodySmall, tokens::secondaryText, scroll.content);
  note->setObjectName(QStringLiteral("homeTrackingNote"));
  add(note);
  gap(12);
  m_cardList = new QWidget(scroll.content);
  m_cardLayout = new QVBoxLayout(m_cardList);
  m_cardLayout->setContentsMargins(0, 0, 0, 0);
  m_cardLayout->setSpacing(kPortfolioHomeCardGap);
  add(m_cardList);

  // Both calls need the widgets above: applyTexts looks up the labels and setParams indexes the
  // three buttons.
  applyTexts();
  setParams(m_params);
}

void PortfolioHome::applyTexts() {
  const AppLocalizations& texts = AppLocalizations::of(this);
  findChild<QLabel*>(QStringLiteral("homeTitle"))->setText(texts.homeTitle());
  // Reads m_stale, as showState does, so setting the texts again would not drop the local copy
  // notice.
  m_intro->setText(m_stale ? texts.homeLocalCopyNotice() : texts.homeIntro());
  findChild<QLabel*>(QStringLiteral("homeNextStep"))->setText(texts.homeNextStep());
  findChild<QLabel*>(QStringLiteral("homeEntriesTitle"))->setText(texts.homeEntriesTitle());
  findChild<QLabel*>(QStringLiteral("homeTrackingNote"))->setText(texts.homeTrackingNote());
}

void PortfolioHome::setParams(Params params) {
  m_params = std::move(params);
  const AppLocalizations& texts = AppLocalizations::of(this);
  const QPointer<PortfolioHome> self(this);
  // Pointers to members name which callback a button runs without copying the callback itself.
  // Index 0 is adding an app, 1 researching an idea and 2 getting started, in step with `labels`
  // and m_buttons.
  std::function<void()> Params::*const actions[] = {&Params::onAddApp, &Params::onResearchIdea,
                                                    &Params::onGettingStarted};
  const QString labels[] = {texts.homeAddApp(), texts.homeResearchIdea(), texts.homeGettingStarted()};
  for (int i = 0; i < 3; ++i) {
    // Copying the button's present params keeps its tone, size and icon.
    QvButton::Params button = m_buttons[i]->params();
    button.label = labels[i];
    // Through the page, so a button always runs the page's current callback.
    button.onPressed = [self, action = actions[i]] {
      // Covers a page that is already gone as well as a callback that was not given; in both cases
      // the press does nothing.
      if (self && (self->m_params.*action)) (self->m_params.*action)();
    };
    m_buttons[i]->setParams(button);
  }
}

// Can be called again with each new state: everything it shows is set afresh, and nothing from the
// earlier entries is kept.
void PortfolioHome::showState(const PortfolioState& state) {
  m_stale = state.stale;
  const AppLocalizations& texts = AppLocalizations::of(this);
  m_intro->setText(m_stale ? texts.homeLocalCopyNotice() : texts.homeIntro());
  // Independent of `stale`: a local copy being refreshed shows both the notice and the bar.
  m_progressRow->setVisible(state.refreshing);

  // Cards are rebuilt: the list is short and every new state may reorder or rename entries.
  while (QLayoutItem* item = m_cardLayout->takeAt(0)) {
    // takeAt hands over the layout item only, so the card has to be deleted separately, or it
    // would stay behind as a child of m_cardList.
    delete item->widget();
    delete item;
  }
  const QPointer<PortfolioHome> self(this);
  // The card takes its own copy of the item and the callback its own copy of the uuid, so neither
  // depends on `state` after this call. With no items the list stays empty.
  for (const PortfolioItemBo& item : state.overview.items) {
    m_cardLayout->addWidget(new PortfolioEntryCard(item, subtitleFor(item, texts),
                                                   [self, uuid = item.uuid] {
                                                     if (self && self->m_params.onSelectItem)
                                                       self->m_params.onSelectItem(uuid);
                                                   },
                                                   m_cardList));
  }
}

// The first match wins, so the order ranks the conditions: a temporary entry is called that
// whatever its other flags, and an entry both banned and paused reads as banned.
QString PortfolioHome::subtitleFor(const PortfolioItemBo& item, const AppLocalizations& texts) {
  if (item.type == PortfolioItemType::temporary) return texts.homeTemporaryEntry();
  if (item.isBanned) return texts.homeBannedEntry();
  if (item.paused) return texts.homePausedEntry();
  return texts.homePublishedEntry();
}

// Read back from the layout instead of a list of its own, so it cannot disagree with what is
// shown; the order is that of the state's items.
QList<PortfolioEntryCard*> PortfolioHome::cards() const {
  QList<PortfolioEntryCard*> list;
  for (int i = 0; i < m_cardLayout->count(); ++i)
    if (auto* card = qobject_cast<PortfolioEntryCard*>(m_cardLayout->itemAt(i)->widget())) list << card;
  return list;
}

}  // namespace qv
