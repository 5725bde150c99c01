// The views of the overview tab by state, and the visibility cards.
#include "views/research/app_overview_page.h"

#include "state/research/app_overview_cubit.h"
#include "views/components/app_visibility_chart.h"
#include "views/components/async_state_panel.h"
#include "views/components/calculation_wait_panel.h"
#include "views/components/discovered_keywords_chart.h"
#include "views/components/qv_activity_indicator.h"
#include "views/components/qv_scroll_list.h"
#include "views/components/qv_text_label.h"
#include "views/components/qv_tokens.h"
#include "views/keywords/discovered_keywords_sheet.h"
#include "views/navigation/view_scope.h"
#include "views/research/keyword_opportunities_panel.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QStackedLayout>

namespace qv {
namespace {

// Shows one cubit state as one of five pages in a stacked layout: viewFor chooses the page, and
// render fills it and brings it to the front. The constructor builds all the pages up front, ties
// render to the cubit's changed signal and calls it once, so the first state shows without waiting
// for a change. Data runs from the cubit's state into panels, charts and cards, and retry is the
// way back, asking the cubit to refresh. Width takes its own path: resizeEvent leads to
// arrangeRow, which switches the custom row layout between side by side and stacked. The pages are
// refilled, not rebuilt, so a page still holds what an earlier state left in it.
constexpr int kAppOverviewPagePagePadding = 24;
constexpr int kAppOverviewPageCardGap = 16;
constexpr int kAppOverviewPageCardPadding = 20;
constexpr int kAppOverviewPageScrollBar = 8;
constexpr int kAppOverviewPageIndicatorSize = 36;
constexpr int kLoadingTextWidth = 420;
// Without an estimate from the server the wait is told as three minutes.
constexpr int kDefaultEstimateSeconds = 180;

// Word wrap makes the label's height depend on its width, so the layouts around it have to answer
// height-for-width, as CardRowLayout does.
QLabel* appOverviewPageWrappingLabel(const tokens::TextStyle& style, QWidget* parent, Qt::Alignment alignment = Qt::AlignLeft) {
  QLabel* label = createQvTextLabel(style, parent);
  label->setWordWrap(true);
  label->setAlignment(alignment);
  return label;
}

// Seconds are rounded up to whole minutes by adding 59 before the integer division: 60 gives 119 /
// 60 = 1, 61 gives 120 / 60 = 2, and the default 180 gives 239 / 60 = 3. The default replaces a
// missing estimate, not a present 0.
QString loadingEstimateText(const AppOverviewState& state) {
  const int seconds = state.estimatedSeconds.value_or(kDefaultEstimateSeconds);
  QString text = QStringLiteral("Espera aproximada: ") + QString::number((seconds + 59) / 60) + QStringLiteral(" min.\n");
  text += state.estimateFromHistory ? QStringLiteral("Basada en cálculos anteriores de esta app y mercado.")
                                    : QStringLiteral("Estimación inicial; puede variar según la carga.");
  if (state.queued) text += QStringLiteral("\nEl tiempo en cola puede añadir espera.");
  return text;
}

}  // namespace

// The discovered-keywords card and the opportunities panel: side by side, two thirds to one
// third, or the card above the panel. In a row the card takes the row's height, so both end on
// one line.
class CardRowLayout final : public QLayout {
 public:
  // Handing the widget to QLayout installs this as its layout, so no setLayout call is needed. The
  // margins are zero because arrange works on the whole rectangle and does not subtract any.
  explicit CardRowLayout(QWidget* parent) : QLayout(parent) {
    setContentsMargins(0, 0, 0, 0);
    setSpacing(kAppOverviewPageCardGap);
  }
  // A custom layout must delete its own items, as the base class does not know the list. The
  // widgets inside the items belong to their parent widget and are not deleted here.
  ~CardRowLayout() override { qDeleteAll(m_items); }

  // The same cards need a different height at the same width once the arrangement changes.
  // invalidate drops what is cached here, and updateGeometry tells the enclosing layout to ask for
  // the height again.
  void setSideBySide(bool sideBySide) {
    if (sideBySide == m_sideBySide) return;
    m_sideBySide = sideBySide;
    invalidate();
    if (parentWidget()) parentWidget()->updateGeometry();
  }

  // The order of adding carries meaning: arrange reads the first item as the card and the second
  // as the panel.
  void addItem(QLayoutItem* item) override { m_items << item; }
  int count() const override { return static_cast<int>(m_items.size()); }
  // value() gives null for an index out of range, which is how Qt's layout loops find the end;
  // at() would assert there.
  QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
  // The caller becomes the owner of the item it takes. The bounds check is needed because
  // QList::takeAt asserts on a bad index, while Qt expects null.
  QLayoutItem* takeAt(int index) override {
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
  }
  // The row asks for spare width but not for spare height, which would stretch it beyond what
  // arrange measured.
  Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
  bool hasHeightForWidth() const override { return true; }
  // A dry run of the same routine that places the items, so measured and placed heights cannot
  // drift apart. The zero height of the rectangle does not matter, as arrange reads just its
  // width.
  int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
  // The hinted height is the one that fits the hinted width in the current arrangement, so the
  // pair is consistent.
  QSize sizeHint() const override { return {kTwoColumnHint, heightForWidth(kTwoColumnHint)}; }
  // No minimum is reported, so the cards' own minimum widths do not stop the row from shrinking
  // with the page.
  QSize minimumSize() const override { return {0, 0}; }
  void setGeometry(const QRect& room) override {
    // The base class stores the rectangle that geometry() returns; the items are placed by
    // arrange.
    QLayout::setGeometry(room);
    arrange(room, true);
  }

 private:
  static constexpr int kTwoColumnHint = 960;

  // An item with wrapping text has to be asked for its height at the given width; the others
  // answer with their size hint. A widget item keeps to a fixed height set on its widget either
  // way, so the opportunities panel counts with its 520.
  static int heightAt(const QLayoutItem* item, int width) {
    return item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
  }

  // The height the two items need in `room`'s width; places them when `place` is set.
  int arrange(const QRect& room, bool place) const {
    // The arithmetic below is written for exactly two items. With another number the row takes no
    // height and moves nothing.
    if (m_items.size() != 2) return 0;
    QLayoutItem* card = m_items[0];
    QLayoutItem* panel = m_items[1];
    const int gap = spacing();
    if (m_sideBySide) {
      // The panel gets what is left after the card, so the rounding remainder is not lost. In a
      // room 1001 wide with a gap of 16 the card gets 985 * 2 / 3 = 656 and the panel 1001 - 16 -
      // 656 = 329, which add up to 1001 again.
      const int cardWidth = (room.width() - gap) * 2 / 3;
      const int panelWidth = room.width() - gap - cardWidth;
      // The taller item sets the height of the row. The card is stretched to it, while the panel
      // is placed at its own height.
      const int height = std::max(heightAt(card, cardWidth), heightAt(panel, panelWidth));
      if (place) {
        card->setGeometry(QRect(room.x(), room.y(), cardWidth, height));
        panel->setGeometry(QRect(room.x() + cardWidth + gap, room.y(), panelWidth, heightAt(panel, panelWidth)));
      }
      return height;
    }
    // Stacked, both items get the full width and the gap counts once: a card of 500 above a panel
    // of 520 makes 500 + 16 + 520 = 1036.
    const int cardHeight = heightAt(card, room.width());
    const int panelHeight = heightAt(panel, room.width());
    if (place) {
      card->setGeometry(QRect(room.x(), room.y(), room.width(), cardHeight));
      panel->setGeometry(QRect(room.x(), room.y() + cardHeight + gap, room.width(), panelHeight));
    }
    return cardHeight + gap + panelHeight;
  }

  QList<QLayoutItem*> m_items;
  // Starts equal to the page's own flag of the same name, so the two agree until arrangeRow
  // changes both.
  bool m_sideBySide = false;
};

// A white card with a title and a text, the figure of the last visibility point on its right
// (when there is one), and its body below.
class AppOverviewPage::OverviewCard final : public QFrame {
 public:
  OverviewCard(const QString& title, const QString& text, QWidget* body, QWidget* parent) : QFrame(parent) {
    setProperty("qvCard", true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kAppOverviewPageCardPadding, kAppOverviewPageCardPadding, kAppOverviewPageCardPadding, kAppOverviewPageCardPadding);
    column->setSpacing(16);

    auto* header = new QHBoxLayout();
    header->setSpacing(24);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(4);
    QLabel* titleLabel = createQvTextLabel(tokens::headlineMedium, this);
    titleLabel->setText(title);
    texts->addWidget(titleLabel);
    QLabel* textLabel = appOverviewPageWrappingLabel(tokens::bodySmall, this);
    textLabel->setText(text);
    texts->addWidget(textLabel);
    // The texts take all the spare width, which pushes the figure, and an action added later, to
    // the right edge.
    header->addLayout(texts, 1);

    auto* figure = new QVBoxLayout();
    figure->setSpacing(2);
    m_headline = createQvTextLabel(tokens::titleLarge, this);
    m_headline->setObjectName(QStringLiteral("overviewCardHeadline"));
    m_headline->setAlignment(Qt::AlignRight);
    figure->addWidget(m_headline);
    m_caption = createQvTextLabel(tokens::bodySmall, this);
    m_caption->setObjectName(QStringLiteral("overviewCardCaption"));
    m_caption->setAlignment(Qt::AlignRight);
    figure->addWidget(m_caption);
    // Holds both figure lines at the top when the text beside them wraps to several lines.
    figure->addStretch(1);
    header->addLayout(figure);
    m_header = header;

    column->addLayout(header);
    // The card becomes the body's parent and so deletes it. The page's plain chart pointers
    // therefore hold as long as the card does.
    body->setParent(this);
    column->addWidget(body);
    // In the side-by-side row the card can be given more height than its content needs; the
    // stretch takes that room below the body.
    column->addStretch(1);
  }

  // A control at the header's end, after the figure; the card takes it over.
  void addHeaderAction(QWidget* action) {
    action->setParent(this);
    m_header->addWidget(action, 0, Qt::AlignTop);
  }

  // No figure: both lines go.
  void setFigure(const std::optional<QString>& headline, const QString& caption) {
    // The caption follows the headline and not its own text: a caption passed without a headline
    // is neither shown nor kept.
    m_headline->setVisible(headline.has_value());
    m_caption->setVisible(headline.has_value());
    m_headline->setText(headline.value_or(QString()));
    m_caption->setText(headline ? caption : QString());
  }

 private:
  QLabel* m_headline;
  QLabel* m_caption;
  QHBoxLayout* m_header = nullptr;
};

// A present overview wins over the status, so figures already calculated stay on screen while a
// refresh runs or after it fails. Loaded without an overview counts as empty. The switch has no
// default, so a compiler can point at a status added later, and the last return covers a value
// outside the enumerators.
AppOverviewPage::View AppOverviewPage::viewFor(const AppOverviewState& state) {
  if (state.overview) return View::overview;
  switch (state.status) {
    case AppOverviewLoadStatus::waiting: return View::waiting;
    case AppOverviewLoadStatus::loading: return View::loading;
    case AppOverviewLoadStatus::error: return View::error;
    case AppOverviewLoadStatus::initial:
    case AppOverviewLoadStatus::loaded: return View::empty;
  }
  return View::empty;
}

// The cubit is held by a guarded pointer, as the page does not own it; render and retry check it
// before use.
AppOverviewPage::AppOverviewPage(QWidget* parent) : QWidget(parent), m_cubit(&read<AppOverviewCubit>(parent)) {
  setObjectName(QStringLiteral("appOverviewPage"));
  m_stack = new QStackedLayout(this);

  // The panels keep a margin from the page's edges; the overview scrolls edge to edge.
  const auto padded = [this](QWidget* content) {
    auto* room = new QWidget(this);
    auto* layout = new QVBoxLayout(room);
    layout->setContentsMargins(kAppOverviewPagePagePadding, kAppOverviewPagePagePadding, kAppOverviewPagePagePadding, kAppOverviewPagePagePadding);
    content->setParent(room);
    layout->addWidget(content);
    m_stack->addWidget(room);
    return content;
  };

  // The retry callback is empty for now; render sets it together with the other values when the
  // wait is shown.
  m_wait = new CalculationWaitPanel({.busy = true, .onRetry = {}});
  m_wait->setObjectName(QStringLiteral("overviewWaitPanel"));
  padded(m_wait);

  m_loading = padded(new QWidget());
  m_loading->setObjectName(QStringLiteral("overviewLoading"));
  // A centred column of at most kLoadingTextWidth; its labels wrap inside it.
  auto* loadingRow = new QHBoxLayout(m_loading);
  loadingRow->setContentsMargins(0, 0, 0, 0);
  loadingRow->addStretch(1);
  auto* loadingTexts = new QWidget(m_loading);
  loadingTexts->setMaximumWidth(kLoadingTextWidth);
  loadingTexts->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // Outweighs the spacers, so the column takes its full width before they get any.
  loadingRow->addWidget(loadingTexts, 100);
  loadingRow->addStretch(1);
  auto* loadingColumn = new QVBoxLayout(loadingTexts);
  loadingColumn->setContentsMargins(0, 0, 0, 0);
  loadingColumn->setSpacing(0);
  loadingColumn->addStretch(1);
  loadingColumn->addWidget(new QvActivityIndicator(kAppOverviewPageIndicatorSize, 0, loadingTexts), 0, Qt::AlignHCenter);
  loadingColumn->addSpacing(16);
  m_loadingTitle = appOverviewPageWrappingLabel(tokens::headlineMedium, loadingTexts, Qt::AlignHCenter);
  m_loadingTitle->setObjectName(QStringLiteral("overviewLoadingTitle"));
  loadingColumn->addWidget(m_loadingTitle);
  loadingColumn->addSpacing(8);
  m_loadingEstimate = appOverviewPageWrappingLabel(tokens::bodyMedium, loadingTexts, Qt::AlignHCenter);
  m_loadingEstimate->setObjectName(QStringLiteral("overviewLoadingEstimate"));
  loadingColumn->addWidget(m_loadingEstimate);
  loadingColumn->addSpacing(12);
  QLabel* keepWorking = appOverviewPageWrappingLabel(tokens::bodySmall, loadingTexts, Qt::AlignHCenter);
  keepWorking->setObjectName(QStringLiteral("overviewLoadingHint"));
  keepWorking->setText(QStringLiteral("Puedes seguir usando la herramienta mientras preparamos los datos."));
  loadingColumn->addWidget(keepWorking);
  loadingColumn->addStretch(1);

  // The title and the retry action are set once here. Later changes copy these params and replace
  // the message alone.
  m_error = new AsyncStatePanel({.state = QvAsyncState::error,
                                 .title = QStringLiteral("No se pudo calcular la visibilidad"),
                                 .message = QString(),
                                 .action = QvAction::retry(),
                                 .variant = AsyncStatePanelVariant::card,
                                 .onAction = [this] { retry(); }});
  m_error->setObjectName(QStringLiteral("overviewErrorPanel"));
  padded(m_error);

  // The texts do not depend on the state, so render just brings this panel forward.
  m_empty = new AsyncStatePanel({.state = QvAsyncState::empty,
                                 .title = QStringLiteral("Aún no hay visibilidad disponible"),
                                 .message = QStringLiteral("La app todavía no aparece en keywords conocidas para este "
                                                           "mercado."),
                                 .variant = AsyncStatePanelVariant::card});
  m_empty->setObjectName(QStringLiteral("overviewEmptyPanel"));
  padded(m_empty);

  const QvScrollList scroll = createQvScrollList(Qt::Vertical, kAppOverviewPageScrollBar, this);
  scroll.area->setObjectName(QStringLiteral("overviewContent"));
  m_overview = scroll.area;
  scroll.layout->setContentsMargins(kAppOverviewPagePagePadding, kAppOverviewPagePagePadding, kAppOverviewPagePagePadding, kAppOverviewPagePagePadding);
  scroll.layout->setSpacing(kAppOverviewPageCardGap);
  m_visibilityChart = new AppVisibilityChart({});
  m_visibilityChart->setObjectName(QStringLiteral("appVisibilityChart"));
  m_visibilityChart->setFixedHeight(kVisibilityChartHeight);
  m_visibilityCard = new OverviewCard(
      QStringLiteral("Gráfica de visibilidad general"),
      QStringLiteral("Mide tu presencia global según la popularidad de las búsquedas y la posición que ocupas, sin "
                     "depender de keywords trackeadas."),
      m_visibilityChart, scroll.content);
  m_visibilityCard->setObjectName(QStringLiteral("visibilityCard"));
  scroll.layout->insertWidget(0, m_visibilityCard);

  auto* row = new QWidget(scroll.content);
  m_row = new CardRowLayout(row);
  m_discoveredChart = new DiscoveredKeywordsChart({});
  m_discoveredChart->setObjectName(QStringLiteral("discoveredKeywordsChart"));
  m_discoveredChart->setFixedHeight(kDiscoveredChartHeight);
  m_discoveredCard = new OverviewCard(
      QStringLiteral("Palabras clave descubiertas"),
      QStringLiteral("Muestra cuántas búsquedas distintas han situado tu app y cómo se reparten sus posiciones."),
      m_discoveredChart, row);
  m_discoveredCard->setObjectName(QStringLiteral("discoveredKeywordsCard"));
  // The opener of the context's discovered keywords, in the card's header while the state has a
  // context uuid.
  m_discoveredButton = new DiscoveredKeywordsButton(QString());
  m_discoveredCard->addHeaderAction(m_discoveredButton);
  // Stays hidden while its uuid is the empty text; renderOverview gives it a real one before
  // showing it.
  m_discoveredButton->hide();
  m_row->addWidget(m_discoveredCard);
  m_opportunities = new KeywordOpportunitiesPanel({}, row);
  m_opportunities->setFixedHeight(kOpportunitiesHeight);
  m_row->addWidget(m_opportunities);
  scroll.layout->insertWidget(1, row);
  m_stack->addWidget(m_overview);

  // The page is the context object, so Qt drops the connection with it and a later change does not
  // reach a deleted page.
  connect(m_cubit, &CubitBase::changed, this, &AppOverviewPage::render);
  render();
}

void AppOverviewPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  arrangeRow();
}

// A resize that stays on one side of the limit returns early and causes no new layout pass. At
// exactly 1080 the row is side by side: less the padding of 24 at each side it is at most 1032
// wide, which gives the card 1016 * 2 / 3 = 677 and the panel 339.
void AppOverviewPage::arrangeRow() {
  const bool sideBySide = width() >= kTwoColumnWidth;
  if (sideBySide == m_sideBySide) return;
  m_sideBySide = sideBySide;
  m_row->setSideBySide(sideBySide);
}

// The refresh is started and not awaited; the page learns of its outcome through the changed
// signal.
void AppOverviewPage::retry() {
  if (m_cubit) detach(m_cubit->refresh());
}

// Each case fills its page before bringing it forward, so the contents of an earlier state do not
// flash up.
void AppOverviewPage::render() {
  if (!m_cubit) return;
  const AppOverviewState& state = m_cubit->state();
  m_view = viewFor(state);
  switch (m_view) {
    case View::waiting:
      // The whole set of params is replaced, so the retry callback has to be given again each
      // time. Capturing the page is sound because the panel is its descendant and goes with it.
      m_wait->setParams({.busy = state.calculating,
                         .otherAppName = state.runningAppName,
                         .etaSeconds = state.estimatedSeconds,
                         .onRetry = [this] { retry(); }});
      m_stack->setCurrentWidget(m_wait->parentWidget());
      break;
    case View::loading:
      renderLoading(state);
      m_stack->setCurrentWidget(m_loading->parentWidget());
      break;
    case View::error: {
      // Starts from the current params to keep the title and the retry action. A missing error and
      // an error with an empty message both lead to the general text.
      AsyncStatePanel::Params params = m_error->params();
      const QString message = state.error ? state.error->message() : QString();
      params.message = message.isEmpty() ? QStringLiteral("Inténtalo de nuevo.") : message;
      m_error->setParams(std::move(params));
      m_stack->setCurrentWidget(m_error->parentWidget());
      break;
    }
    case View::empty:
      m_stack->setCurrentWidget(m_empty->parentWidget());
      break;
    case View::overview:
      renderOverview(state);
      m_stack->setCurrentWidget(m_overview);
      break;
  }
}

void AppOverviewPage::renderLoading(const AppOverviewState& state) {
  m_loadingTitle->setText(state.queued ? QStringLiteral("Tu cálculo está en cola")
                                       : QStringLiteral("Calculando visibilidad global"));
  m_loadingEstimate->setText(loadingEstimateText(state));
}

// Needs a state with an overview, which viewFor guarantees on the way here; the optional is read
// without a check.
void AppOverviewPage::renderOverview(const AppOverviewState& state) {
  const AppVisibilityOverviewBo& overview = *state.overview;
  // The uuid is set before the button shows, so a visible button opens the context of this state.
  // Without a context the button keeps its former uuid but is hidden.
  if (state.contextUuid) m_discoveredButton->setContextUuid(*state.contextUuid);
  m_discoveredButton->setVisible(state.contextUuid.has_value());
  m_visibilityChart->setParams({.points = overview.points, .metadataChanges = overview.metadataChanges});
  m_discoveredChart->setParams({.points = overview.points, .metadataChanges = overview.metadataChanges});
  m_opportunities->setParams(KeywordOpportunitiesPanel::paramsFor(overview, state.contextUuid));
  std::optional<AppVisibilityPointBo> last;
  // The last element of the list is taken as the current figure; nothing is sorted here.
  if (!state.overview->points.isEmpty()) last = state.overview->points.last();
  // Without points both figures go, so the numbers of an earlier overview do not stay beside empty
  // charts.
  if (!last) {
    m_visibilityCard->setFigure(std::nullopt, QString());
    m_discoveredCard->setFigure(std::nullopt, QString());
    return;
  }
  // One point feeds both cards: its value with two decimals (12.346 reads 12.35) and its keyword
  // count, which is the caption here and the headline of the other card.
  m_visibilityCard->setFigure(QString::number(last->value, 'f', 2),
                              QString::number(last->keywordCount) + QStringLiteral(" keywords con presencia"));
  m_discoveredCard->setFigure(QString::number(last->keywordCount), QStringLiteral("keywords descubiertas"));
}

}  // namespace qv
