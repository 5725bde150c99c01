// The competitors and ratings tabs of the market insights pane, the competitors calculation
// panels and the table switch.
#include "state/insights/market_insights_cubit.h"
#include "state/experience/experience_cubit.h"
#include "views/components/competitor_artwork.h"
#include "views/components/kpi_card.h"
#include "views/components/async_state_panel.h"
#include "views/components/calculation_wait_panel.h"
#include "views/components/qv_badge.h"
#include "views/components/qv_button.h"
#include "views/components/qv_data_table.h"
#include "views/components/qv_dropdown_selector.h"
#include "views/components/qv_icon_button.h"
#include "views/components/qv_kpi_model.h"
#include "views/components/qv_progress_bar.h"
#include "views/components/qv_style_sheet.h"
#include "views/components/qv_text_label.h"
#include "views/components/qv_tokens.h"
#include "views/components/rating_history_chart.h"
#include "views/experience/guarded_action.h"
#include "views/insights/market_insights_page.h"
#include "views/insights/market_insights_page_parts.h"
#include "views/insights/rating_range_dialog.h"
#include "views/navigation/view_scope.h"
#include "views/portfolio/elided_text_label.h"
#include "views/components/qv_theme.h"
#include "views/research/track_competitor_dialog.h"
#include "services/images/artwork_loader.h"

#include <QBoxLayout>
#include <QDateTime>
#include <QTimeZone>
#include <QFrame>
#include <QHash>
#include <QIcon>
#include <QPixmap>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QTableWidget>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>

namespace qv {
namespace market_insights_view {

namespace {

// Builds the competitors and ratings tabs, with the helpers that sort, format and paint their
// figures and the panels shared with the rankings tab. The page's render calls buildCompetitors or
// buildRatings with the current state, and the widgets send the user's choices back to the cubit
// or change the page's own sort and busy flags, after which the page renders again. Since widgets
// are rebuilt from state, handlers copy what they need and guard their pointers. The ratings
// filter field is the exception: it is moved from one build to the next and remembers the search
// and market context it was last synchronised with.
std::optional<double> competitorSortValue(const CompetitorInsightBo& competitor, CompetitorSort sort) {
  switch (sort) {
    case CompetitorSort::overlap: return double(competitor.overlapCount);
    case CompetitorSort::frequency: return competitor.rankingFrequency;
    case CompetitorSort::rating: return competitor.averageRating;
    case CompetitorSort::quality: return competitor.quality;
  }
  return std::nullopt;
}

}  // namespace

// Works on its own copy, so the dashboard's list keeps its order. With ratings 4.5, none and 3.0,
// ascending gives 3.0, 4.5, none and descending gives 4.5, 3.0, none.
QList<CompetitorInsightBo> sortedCompetitors(QList<CompetitorInsightBo> competitors, CompetitorSort sort, bool ascending) {
  std::stable_sort(competitors.begin(), competitors.end(),
                   [sort, ascending](const CompetitorInsightBo& a, const CompetitorInsightBo& b) {
                     const std::optional<double> x = competitorSortValue(a, sort);
                     const std::optional<double> y = competitorSortValue(b, sort);
                     // Both missing is tested before one missing, so past the next line both
                     // values exist and can be dereferenced.
                     if (!x && !y) return a.name < b.name;
                     if (!x || !y) return bool(x);  // the one with a value first
                     // Descending swaps the operands instead of negating the result. Negation
                     // would make equal values come before each other, which breaks the strict
                     // ordering that stable_sort requires.
                     return ascending ? *x < *y : *y < *x;
                   });
  return competitors;
}

// A flag is two regional indicator characters, found by shifting each capital letter by a fixed
// distance. For "es", E is 69 and becomes 127466 (U+1F1EA), S is 83 and becomes 127480 (U+1F1F8),
// and together they display as the Spanish flag.
QString storefrontFlag(const QString& code) {
  if (code.size() != 2) return QStringLiteral("🌐");
  QString flag;
  // Upper case first, since the shift fits capital letters alone; a lower-case code would land on
  // unrelated characters.
  for (const QChar c : code.toUpper()) {
    const char32_t indicator = char32_t(c.unicode()) + 127397;
    // The indicators lie beyond 16 bits, so each one takes two QChars and has to be added through
    // fromUcs4.
    flag += QString::fromUcs4(&indicator, 1);
  }
  return flag;
}

QString ratingRangeLabel(std::optional<Instant> from, std::optional<Instant> to) {
  // One end alone counts as no range, the same rule pickRatingRange uses for the range it hands to
  // the dialog.
  if (!from || !to) return QStringLiteral("Últimos 30 días");
  const QDate start = RatingRangeDialog::calendarDay(*from);
  const QDate end = RatingRangeDialog::calendarDay(*to);
  return QStringLiteral("%1/%2 – %3/%4").arg(start.day()).arg(start.month()).arg(end.day()).arg(end.month());
}

// The order has to match table columns 1 to 4, because buildCompetitorsTable places the figures by
// index. The frequency is a fraction: 0.457 becomes "45.7%".
QStringList competitorFigures(const CompetitorInsightBo& competitor, int keywordCount) {
  const QString none = QStringLiteral("N/D");
  return {QString::number(competitor.overlapCount) + QStringLiteral("/") + QString::number(keywordCount),
          competitor.rankingFrequency ? QString::number(*competitor.rankingFrequency * 100, 'f', 1) + QStringLiteral("%")
                                      : none,
          competitor.averageRating ? QString::number(*competitor.averageRating, 'f', 2) : none,
          competitor.quality ? QString::number(*competitor.quality, 'f', 1) : none};
}

// A count arrives as a double like the averages. For "total" 1520.0 is shown as "1520"; with
// another metric 4.526 is shown as "4.53".
QString ratingValueText(std::optional<double> value, const QString& metric) {
  if (!value) return QStringLiteral("N/D");
  if (metric == QLatin1String("total")) return QString::number(std::llround(*value));
  return QString::number(*value, 'f', 2);
}

}  // namespace market_insights_view

using namespace market_insights_view;

namespace {

constexpr int kInsightsTabsGap = 12;
constexpr int kInsightsArtworkSide = 36;
constexpr qreal kInsightsArtworkRadius = 8;
constexpr int kInsightsMetricSelectWidth = 190;
constexpr int kInsightsStorefrontSelectWidth = 220;
constexpr int kInsightsOrderingSelectWidth = 180;
// The storefront selector gets a search box above this many rows: 8 rows have none, 9 do.
constexpr int kInsightsSearchableAbove = 8;
// Least width of a metric column; a heading that needs more gets more.
constexpr int kInsightsMetricColumnWidth = 128;
const QColor kInsightsErrorColor(0xC9, 0x36, 0x36);

QLabel* insightsErrorLine(const QString& text, QWidget* parent) {
  QLabel* label = createQvTextLabel(tokens::bodySmall, kInsightsErrorColor, parent);
  label->setText(text);
  label->setWordWrap(true);
  return label;
}

// A KPI card of the ratings tab.
QWidget* ratingsKpiCard(const QvKpiModel& model, QWidget* parent) {
  auto* card = new KpiCard({.model = model}, parent);
  card->setObjectName(QStringLiteral("ratingsKpiCard"));
  card->valueText()->setObjectName(QStringLiteral("ratingsKpiValue"));
  return card;
}

// The competitors table's headings: the label, an information icon after it on the metric
// columns, and on the sorted column an arrow in the accent colour, up for ascending and down for
// descending as in the keyword table. Room for the arrow is kept on every sortable column, so a
// new sort moves no column.
class CompetitorsHeader final : public QHeaderView {
 public:
  static constexpr int kPadding = 8;
  static constexpr int kInfo = 14;
  static constexpr int kArrow = 17;
  static constexpr int kGap = 4;

  explicit CompetitorsHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    // Set here because both the size hint and the elision measure with this font; painting with
    // another one would misplace the icons.
    setFont(QvTheme::font(tokens::labelMedium));
    // A header view created by hand does not react to clicks by default, and without them
    // sectionClicked would not arrive and the table could not be sorted.
    setSectionsClickable(true);
    setSortIndicatorShown(false);  // painted here, in the keyword table's convention
    setHighlightSections(false);
  }

  // Columns 1 to 4 hold the metrics; 0 is the competitor and 5 the buttons. The painting, the
  // widths and the click handler share this test, so a new column must be reflected here.
  static bool sortable(int logical) { return logical >= 1 && logical <= 4; }

 protected:
  // Adds up what paintSection draws, so the two must change together. A sortable heading whose
  // text is 50 wide needs 16 + 50 + 8 + 14 + 17 = 105.
  QSize sectionSizeFromContents(int logical) const override {
    const QString text = model() ? model()->headerData(logical, orientation()).toString() : QString();
    int width = 2 * kPadding + fontMetrics().horizontalAdvance(text);
    if (sortable(logical)) width += 2 * kGap + kInfo + kArrow;
    return {width, std::max(fontMetrics().height() + 2 * 6, 32)};
  }

  void paintSection(QPainter* painter, const QRect& rect, int logical) const override {
    if (!rect.isValid() || !model()) return;
    // The painter is used for the other sections too, so the pen, font and render hint set here
    // are undone at the end.
    painter->save();
    painter->fillRect(rect, tokens::pageBackground);
    painter->setPen(tokens::border);
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    const bool metric = sortable(logical);
    // The section and order come from setSortIndicator, which stores them although the built-in
    // arrow is switched off.
    const bool sorted = metric && sortIndicatorSection() == logical;
    const int reserved = metric ? 2 * kGap + kInfo + kArrow : 0;
    const QString text = model()->headerData(logical, orientation()).toString();
    // The icons' room is taken off first, so a narrow column shortens the text and not the icons.
    // The lower bound of 0 covers a column narrower than its padding.
    const QString shown =
        fontMetrics().elidedText(text, Qt::ElideRight, std::max(0, rect.width() - 2 * kPadding - reserved));
    painter->setFont(font());
    painter->setPen(sorted ? tokens::primary : tokens::secondaryText);
    const QRect textBox = rect.adjusted(kPadding, 0, -kPadding, 0);
    painter->drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    if (metric) {
      painter->setRenderHint(QPainter::Antialiasing);
      // Placed after the text as shown, shortened or not. In a section 105 wide with a text of 50,
      // the information icon runs from 62 to 76 and the arrow from 80 to 97, which leaves exactly
      // the right padding of 8.
      qreal x = textBox.left() + fontMetrics().horizontalAdvance(shown) + kGap;
      paintQvIcon(*painter, QvIcon::info, QRectF(x, rect.center().y() - kInfo / 2.0 + 0.5, kInfo, kInfo),
                  tokens::secondaryText);
      x += kInfo + kGap;
      if (sorted) {
        paintQvIcon(*painter, sortIndicatorOrder() == Qt::AscendingOrder ? QvIcon::arrowUp : QvIcon::arrowDown,
                    QRectF(x, rect.center().y() - kArrow / 2.0 + 0.5, kArrow, kArrow), tokens::primary);
      }
    }
    painter->restore();
  }
};

// Takes the list by value because the params are moved into the buttons. Their left-to-right order
// is the order in the list.
QWidget* insightsIconButtons(QList<QvIconButton::Params> buttons, QWidget* parent) {
  auto* cell = new QWidget(parent);
  auto* row = new QHBoxLayout(cell);
  row->setContentsMargins(4, 0, 4, 0);
  row->setSpacing(4);
  for (QvIconButton::Params& params : buttons) {
    // Copied before the params are moved away; the tooltip also serves as the button's object name
    // below.
    const QString tip = params.tooltip;
    auto* button = new QvIconButton(std::move(params), cell);
    button->setObjectName(tip);
    row->addWidget(button);
  }
  // Takes up the spare width, so the buttons stay at the left of the cell.
  row->addStretch(1);
  return cell;
}

}  // namespace

// The mode lives in the cubit's state, and rankings and ratings read the same flag, so a switch on
// one tab holds for the other. The label names the view a press leads to, and it changes because
// the new state rebuilds the button.
QWidget* tableSwitch(bool tableMode, QPointer<MarketInsightsCubit> cubit, QWidget* parent) {
  auto* button = new QvButton({.label = tableMode ? QStringLiteral("Ver gráfico") : QStringLiteral("Vista tabular"),
                               .tone = QvButtonTone::ghost,
                               .size = QvButtonSize::medium,
                               .variant = QvButtonVariant::text,
                               .icon = tableMode ? QvIcon::barChart : QvIcon::table,
                               .onPressed =
                                   [cubit] {
                                     if (cubit) cubit->toggleTable();
                                   }},
                              parent);
  button->setObjectName(QStringLiteral("insightsTableSwitch"));
  return button;
}

// Shared by the rankings and ratings tabs, which pass their own title, retry and object name. The
// retry is moved into the panel, so it must hold guarded pointers and no reference to the state.
QWidget* insightsLoadFailure(const QString& title, const AppError& error, std::function<void()> retry,
                             const QString& name, QWidget* parent) {
  auto* failed = new AsyncStatePanel({.state = QvAsyncState::error,
                                      .title = title,
                                      .message = error.message(),
                                      .action = QvAction::retry(),
                                      .variant = AsyncStatePanelVariant::card,
                                      .onAction = std::move(retry)},
                                     parent);
  failed->setObjectName(name);
  return failed;
}

// viewFor sends waiting, loading and error here. Waiting has a panel of its own, which can name
// the app that blocks the calculation; waiting and error share the same retry.
QWidget* buildCompetitorsPanel(const MarketInsightsState& state, QPointer<MarketInsightsCubit> cubit, QWidget* parent) {
  const auto retry = [cubit] {
    if (cubit) detach(cubit->retryCompetitors());
  };
  QWidget* panel = nullptr;
  switch (state.competitorsStatus) {
    case CompetitorsLoadStatus::waiting:
      panel = new CalculationWaitPanel(
          {.busy = state.competitorsBusy, .otherAppName = state.competitorsBlockingAppName, .onRetry = retry}, parent);
      break;
    case CompetitorsLoadStatus::error:
      panel = new AsyncStatePanel(
          {.state = QvAsyncState::error,
           .title = QStringLiteral("No se pudieron calcular los competidores"),
           .message = state.competitorsError ? state.competitorsError->message() : QStringLiteral("Inténtalo de nuevo."),
           .action = QvAction::retry(),
           .variant = AsyncStatePanelVariant::card,
           .onAction = retry},
          parent);
      break;
    // Covers loading, and with it a status without a case above, so the panel pointer is set on
    // each path before it is named below.
    default:
      panel = new AsyncStatePanel(
          {.state = QvAsyncState::loading,
           .title = QStringLiteral("Calculando competidores"),
           .message = QStringLiteral("Estamos comparando las keywords de esta app con las de sus competidores."),
           .variant = AsyncStatePanelVariant::card},
          parent);
      break;
  }
  panel->setObjectName(QStringLiteral("competitorsPanel"));
  return panel;
}

// --- competitors ---

QWidget* MarketInsightsPage::buildCompetitors(const MarketInsightsState& state) {
  auto* tab = new QWidget(this);
  tab->setObjectName(QStringLiteral("competitorsTab"));
  auto* column = new QVBoxLayout(tab);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(kInsightsTabsGap);
  QLabel* line = createQvTextLabel(
      tokens::bodySmall,
      QStringLiteral("Competidores automáticos · Últimos 30 días cerrados · Actualización diaria (00:00 UTC)"), tab);
  line->setWordWrap(true);
  column->addWidget(line);
  if (state.operationLoading) column->addWidget(new QvProgressBar({}, tab));
  // Stands above the table without replacing it: after a failed operation the competitors already
  // loaded remain readable.
  if (state.error) {
    QLabel* error = insightsErrorLine(state.error->message(), tab);
    error->setObjectName(QStringLiteral("competitorsError"));
    column->addWidget(error);
  }
  column->addWidget(buildCompetitorsTable(state, tab), 1);
  return tab;
}

QWidget* MarketInsightsPage::buildCompetitorsTable(const MarketInsightsState& state, QWidget* parent) {
  // No dashboard and a dashboard without rows look the same to the user. The message differs for a
  // temporary app, whose competitors have to wait until the app is published.
  if (!state.competitors || state.competitors->competitors.isEmpty()) {
    auto* empty = new AsyncStatePanel(
        {.state = QvAsyncState::empty,
         .title = QStringLiteral("Sin competidores"),
         .message = state.temporaryApp
                        ? QStringLiteral("Una app temporal aún no aparece en App Store. Los competidores automáticos "
                                         "estarán disponibles cuando la app esté publicada.")
                        : QStringLiteral("Aún no hay apps que compartan keywords con esta app en el mercado seleccionado "
                                         "durante los últimos 30 días cerrados."),
         .variant = AsyncStatePanelVariant::card},
        parent);
    empty->setObjectName(QStringLiteral("competitorsEmpty"));
    return empty;
  }
  const CompetitorDashboardBo& dashboard = *state.competitors;
  // The sort is kept in the page and not in the cubit's state, so it is applied again at each
  // build and survives the arrival of new data.
  const QList<CompetitorInsightBo> rows = sortedCompetitors(dashboard.competitors, m_sort, m_ascending);
  QTableWidget* table = createQvDataTable({QStringLiteral("Competidor"), QStringLiteral("Overlap"),
                                           QStringLiteral("Frecuencia"), QStringLiteral("Rating"),
                                           QStringLiteral("Quality"), QStringLiteral("Acciones")},
                                          QStringLiteral("competitorsTable"), parent);
  // One text per metric column in column order: tips[0] belongs to column 1.
  const QString tips[] = {
      QStringLiteral("Keywords distintas del catálogo en las que ambas apps han coincidido en la misma SERP durante "
                     "los últimos 30 días cerrados. No depende de tus keywords rastreadas."),
      QStringLiteral("Porcentaje de días-keyword con presencia de tu app en los que también aparece el competidor. "
                     "Los días sin escaneo conservan el último estado conocido."),
      QStringLiteral("Valoración media más reciente disponible para el storefront seleccionado."),
      QStringLiteral("Fortaleza competitiva calculada para la app; actualmente usa el cálculo global US.")};
  auto* headers = new CompetitorsHeader(table);
  // Has to precede the sort indicator and the widths, which are set on this header and would be
  // lost with the one it replaces.
  table->setHorizontalHeader(headers);
  for (int column = 1; column <= 4; ++column) table->horizontalHeaderItem(column)->setToolTip(tips[column - 1]);
  // The enum follows the columns with an offset of 1: rating is 2 and sits in column 3. The click
  // handler below reverses this, so reordering the enum or the columns alone would sort by the
  // wrong figure.
  headers->setSortIndicator(int(m_sort) + 1, m_ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
  headers->setStretchLastSection(false);
  // The call without a column applies to all columns, so it has to come before the one that lets
  // column 0 take up the spare width.
  headers->setSectionResizeMode(QHeaderView::Fixed);
  headers->setSectionResizeMode(0, QHeaderView::Stretch);
  // The size hint includes room for the arrow, whether the column is sorted or not, so choosing
  // another sort leaves the widths alone.
  for (int column = 1; column <= 4; ++column)
    table->setColumnWidth(column, std::max(kInsightsMetricColumnWidth, headers->sectionSizeHint(column)));
  table->setColumnWidth(5, 96);
  const QPointer<MarketInsightsPage> self(this);
  connect(headers, &QHeaderView::sectionClicked, this, [self](int column) {
    // Clicks on the competitor and button columns are ignored; without the test, column 0 would be
    // cast to a sort key that does not exist.
    if (self && CompetitorsHeader::sortable(column)) self->sortCompetitorsBy(CompetitorSort(column - 1));
  });

  table->setRowCount(int(rows.size()));
  table->verticalHeader()->setDefaultSectionSize(52);
  const QPointer<MarketInsightsCubit> cubit = m_cubit;
  // Taken from the dashboard, so the add dialog gets the market these figures were loaded for.
  const QString storefront = dashboard.storefront;
  for (int row = 0; row < rows.size(); ++row) {
    const CompetitorInsightBo& competitor = rows[row];
    auto* who = new QWidget(table);
    auto* line = new QHBoxLayout(who);
    line->setContentsMargins(8, 0, 8, 0);
    line->setSpacing(10);
    line->addWidget(new CompetitorArtwork({.preview = {.artworkUrl = competitor.artworkUrl},
                                           .size = kInsightsArtworkSide,
                                           .radius = kInsightsArtworkRadius,
                                           .tooltip = {}},
                                          who));
    auto* name = new ElidedTextLabel(tokens::labelLarge, who);
    name->setObjectName(QStringLiteral("competitorName"));
    name->setFullText(competitor.name);
    line->addWidget(name, 1);
    table->setCellWidget(row, 0, who);
    const QStringList figures = competitorFigures(competitor, dashboard.keywordCount);
    // Starts at column 1, since column 0 holds the widget with artwork and name.
    for (int i = 0; i < figures.size(); ++i) setQvDataTableCell(table, row, i + 1, figures[i]);
    // Copied for the handler: the competitor is a reference into a local list that is gone once
    // this method returns. Without a store id both buttons of the row are disabled.
    const std::optional<QString> storeAppId = competitor.storeAppId;
    table->setCellWidget(
        row, 5,
        insightsIconButtons({{.icon = QvIcon::openInNew,
                              .tooltip = QStringLiteral("Abrir en App Store"),
                              .onPressed =
                                  [cubit, storeAppId] {
                                    if (cubit) detach(cubit->openAppStore(storeAppId));
                                  },
                              .enabled = storeAppId.has_value()},
                             {.icon = QvIcon::add,
                              .tooltip = QStringLiteral("Añadir a Mis apps"),
                              .onPressed =
                                  [self, competitor, storefront] {
                                    if (self) self->addToPortfolio(competitor, storefront);
                                  },
                              .enabled = storeAppId.has_value() && !m_busy}},
                            table));
  }
  return table;
}

void MarketInsightsPage::sortCompetitorsBy(CompetitorSort sort) {
  // A new column starts ascending; the sorted one turns around.
  m_ascending = sort == m_sort ? !m_ascending : true;
  m_sort = sort;
  scheduleRender();
}

// Runs the premium check and then the dialog as a detached coroutine. m_busy is set before it
// starts, so a second press during the flow is ignored, and rendering again is what disables the
// buttons.
void MarketInsightsPage::addToPortfolio(CompetitorInsightBo competitor, QString storefront) {
  if (m_busy) return;
  m_busy = true;
  scheduleRender();
  // The values are parameters and not captures on purpose. Parameters are copied into the
  // coroutine's frame, whereas captures live in the lambda object, which is gone when this
  // statement ends while the coroutine may still be suspended.
  detach([](QPointer<MarketInsightsPage> self, CompetitorInsightBo competitor, QString storefront) -> Task<void> {
    const auto clearBusy = [self] {
      // The page may have been destroyed while the flow was waiting, and then there is no flag
      // left to clear.
      if (!self) return;
      self->m_busy = false;
      self->scheduleRender();
    };
    // The guard reports permission by running the callback, not by a return value. The flag is
    // shared, so it stays valid for however long the guard keeps that callback.
    auto allowed = std::make_shared<bool>(false);
    Task<void> guarding = runGuardedAction(self.data(), lookup<ExperienceCubit>(self), PremiumFeature::addCompetitor,
                                           QStringLiteral("automatic_competitor_track"), [allowed] { *allowed = true; });
    co_await std::move(guarding);
    // Both conditions are checked after the wait, since the page can disappear while the guard is
    // open. When permission was not given, the flow ends here without the dialog.
    if (!self || !*allowed) {
      clearBusy();
      co_return;
    }
    try {
      Task<std::optional<bool>> dialog = showTrackCompetitorDialog(self, std::move(competitor), std::move(storefront));
      co_await std::move(dialog);
    } catch (...) {
      // The flag is cleared before the exception goes on; otherwise a failed dialog would leave
      // the add buttons disabled for the rest of the page's life.
      clearBusy();
      throw;
    }
    clearBusy();
  }(QPointer<MarketInsightsPage>(this), std::move(competitor), std::move(storefront)));
}

// --- ratings ---

QWidget* MarketInsightsPage::buildRatings(const MarketInsightsState& state) {
  // The failure panel needs missing ratings, an error and no active search. With ratings present,
  // a failed reload is reported by the line above the figures instead.
  if (!state.ratings && state.ratingsError && state.ratingSearch.isEmpty()) {
    const QPointer<MarketInsightsCubit> cubit = m_cubit;
    return insightsLoadFailure(
        QStringLiteral("No se pudieron cargar los ratings"), *state.ratingsError,
        [cubit] {
          if (cubit) detach(cubit->loadRatings({}));
        },
        QStringLiteral("ratingsLoadError"), this);
  }
  // A missing summary and a page without stores end in the same panel; only the message depends on
  // whether a search is active.
  if (!state.ratings || state.ratings->stores.items.isEmpty()) {
    // A search that matches nothing keeps its field, so the user can change or clear it.
    const bool searching = !state.ratingSearch.isEmpty();
    auto* empty = new AsyncStatePanel(
        {.state = QvAsyncState::empty,
         .title = QStringLiteral("Aún no hay ratings"),
         .message = searching ? QStringLiteral("Ningún store coincide con «%1».").arg(state.ratingSearch)
                              : QStringLiteral("No se interpreta la ausencia como cero."),
         .variant = AsyncStatePanelVariant::card},
        this);
    empty->setObjectName(QStringLiteral("ratingsEmpty"));
    if (!searching) return empty;
    auto* tab = new QWidget(this);
    tab->setObjectName(QStringLiteral("ratingsTab"));
    auto* column = new QVBoxLayout(tab);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kInsightsTabsGap);
    auto* filter = new QHBoxLayout();
    filter->setSpacing(kInsightsTabsGap);
    // The field has to be fetched before the clear button is made, because the button copies the
    // field pointer as it is at that moment.
    filter->addWidget(ratingSearchField(state, tab), 1);
    filter->addWidget(clearRatingSearchButton(tab));
    column->addLayout(filter);
    if (state.operationLoading) column->addWidget(new QvProgressBar({}, tab));
    // The panel was created under the page, before it was known whether it would stand alone. As a
    // child of the tab it goes away together with it.
    empty->setParent(tab);
    column->addWidget(empty, 1);
    return tab;
  }
  const RatingsSummaryBo& summary = *state.ratings;
  auto* tab = new QWidget(this);
  tab->setObjectName(QStringLiteral("ratingsTab"));
  auto* column = new QVBoxLayout(tab);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(kInsightsTabsGap);

  // The row of chips is added only when there is a chip for it, so no empty gap appears. Stale
  // data and paused tracking are independent, and both can show.
  if (summary.stale || m_params.paused) {
    auto* chips = new QHBoxLayout();
    chips->setSpacing(8);
    if (summary.stale) {
      auto* chip = new QvBadge({.label = QStringLiteral("Datos desactualizados"), .tone = QvBadgeTone::warning}, tab);
      chip->setObjectName(QStringLiteral("ratingsStaleChip"));
      chips->addWidget(chip);
    }
    if (m_params.paused) {
      auto* chip = new QvBadge(
          {.label = QStringLiteral("Seguimiento pausado · mostrando datos guardados"), .tone = QvBadgeTone::neutral}, tab);
      chip->setObjectName(QStringLiteral("ratingsPausedChip"));
      chips->addWidget(chip);
    }
    chips->addStretch(1);
    column->addLayout(chips);
  }
  column->addWidget(buildRatingsControls(state, tab));
  if (state.operationLoading) column->addWidget(new QvProgressBar({}, tab));
  // A failed reload keeps the ratings shown, and so does an answer served from the cache after a
  // failure: either way they were not brought up to date.
  if ((state.error || summary.servedFromCache) && !summary.history.isEmpty()) {
    QLabel* error =
        insightsErrorLine(QStringLiteral("No se pudo actualizar. Se mantienen los últimos datos disponibles."), tab);
    error->setObjectName(QStringLiteral("ratingsError"));
    column->addWidget(error);
  }

  auto* kpis = new QHBoxLayout();
  kpis->setSpacing(kInsightsTabsGap);
  // Stands for an absent value. A real 0 is shown as "0", so a change of zero is not mistaken for
  // missing data.
  const QString none = QStringLiteral("N/D");
  const QvKpiModel models[] = {
      {.label = QStringLiteral("Ratings"),
       .value = summary.ratingTotal ? QString::number(*summary.ratingTotal) : none,
       .delta = std::nullopt, .sparkline = {}, .help = std::nullopt},
      {.label = QStringLiteral("Promedio"),
       .value = summary.averageRating ? QString::number(*summary.averageRating, 'f', 2) : none,
       .delta = std::nullopt, .sparkline = {}, .help = std::nullopt},
      {.label = QStringLiteral("Variación"),
       .value = summary.ratingChange ? QString::number(*summary.ratingChange) : none,
       .delta = std::nullopt, .sparkline = {}, .help = std::nullopt},
      {.label = QStringLiteral("Países"), .value = QString::number(summary.storefrontCount),
       .delta = std::nullopt, .sparkline = {}, .help = std::nullopt}};
  for (const QvKpiModel& model : models) kpis->addWidget(ratingsKpiCard(model, tab), 1);
  column->addLayout(kpis);

  if (state.tableMode) {
    QTableWidget* table = createQvDataTable(
        {QStringLiteral("Fecha"), QStringLiteral("Métrica"), QStringLiteral("Valor"), QStringLiteral("Store")},
        QStringLiteral("ratingHistoryTable"), tab);
    table->setRowCount(int(summary.history.size()));
    // The metric comes from the loaded summary, as does the format of the values below, so heading
    // and figures describe the same history.
    const QString metric =
        summary.metric == QLatin1String("total") ? QStringLiteral("Valoraciones versión") : QStringLiteral("Promedio");
    for (int row = 0; row < summary.history.size(); ++row) {
      const RatingHistoryPointBo& point = summary.history[row];
      setQvDataTableCell(table, row, 0, insightsDate(point.registeredAt));
      setQvDataTableCell(table, row, 1, metric);
      setQvDataTableCell(table, row, 2, ratingValueText(point.value, summary.metric));
      // A point without a storefront covers all stores together.
      setQvDataTableCell(table, row, 3, point.storefront.value_or(QStringLiteral("Todos")));
    }
    fitQvDataTableColumns(table);
    // The history takes three parts of the spare height and the stores table two, in table mode as
    // with the chart.
    column->addWidget(table, 3);
  } else {
    column->addWidget(new RatingHistoryChart({.summary = state.ratings,
                                              .metric = state.ratingMetric,
                                              .fromUtc = state.ratingFromUtc,
                                              .toUtc = state.ratingToUtc},
                                             tab),
                      3);
  }

  QTableWidget* stores = createQvDataTable({QStringLiteral("Store"), QStringLiteral("Ratings"), QStringLiteral("Promedio"),
                                            QStringLiteral("Cambio"), QStringLiteral("Actualizado")},
                                           QStringLiteral("ratingStoresTable"), tab);
  stores->setRowCount(int(summary.stores.items.size()));
  for (int row = 0; row < summary.stores.items.size(); ++row) {
    const RatingStoreBo& store = summary.stores.items[row];
    setQvDataTableCell(stores, row, 0, storefrontFlag(store.storefront) + QStringLiteral(" ") + store.displayName);
    setQvDataTableCell(stores, row, 1, store.ratingCount ? QString::number(*store.ratingCount) : none);
    setQvDataTableCell(stores, row, 2, store.averageRating ? QString::number(*store.averageRating, 'f', 2) : none);
    setQvDataTableCell(stores, row, 3, store.ratingChange ? QString::number(*store.ratingChange) : none);
    setQvDataTableCell(stores, row, 4, store.lastUpdatedAt ? insightsDate(*store.lastUpdatedAt) : none);
    // Marks the row of the market the page is working in. It has to follow the five cell calls
    // above, because item() returns null for a cell that has not been filled.
    if (store.storefront == m_params.activeStorefront) {
      for (int c = 0; c < stores->columnCount(); ++c) {
        QTableWidgetItem* item = stores->item(row, c);
        QFont bold = item->font();
        bold.setBold(true);
        item->setFont(bold);
        item->setForeground(tokens::primary);
        item->setData(Qt::UserRole, true);  // the active storefront's row
      }
    }
  }
  fitQvDataTableColumns(stores);
  column->addWidget(stores, 2);
  column->addWidget(buildRatingsFooter(state, tab));
  return tab;
}

// Expects ratings to be loaded, which buildRatings has checked. A selector sends just the field it
// changes, so the request for a new metric carries no storefront or range.
QWidget* MarketInsightsPage::buildRatingsControls(const MarketInsightsState& state, QWidget* parent) {
  const QPointer<MarketInsightsCubit> cubit = m_cubit;
  auto* row = new QWidget(parent);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(kInsightsTabsGap);

  auto* metric = new QvDropdownSelector<QString>(
      {.values = {QStringLiteral("total"), QStringLiteral("average")},
       .value = state.ratingMetric,
       .onChanged =
           [cubit](const QString& chosen) {
             if (cubit) detach(cubit->loadRatings({.metric = chosen}));
           },
       .labelOf = [](const QString& value) {
         return value == QLatin1String("total") ? QStringLiteral("Total versión actual") : QStringLiteral("Rating promedio");
       },
       .expand = true},
      row);
  metric->setObjectName(QStringLiteral("ratingsMetricSelect"));
  metric->setFixedWidth(kInsightsMetricSelectWidth);
  line->addWidget(metric);

  // Each code once, named by the first row that has it.
  const QList<RatingStoreBo>& rows = state.ratings->stores.items;
  // The list opens with an empty code, which stands for all stores: it is the value used when the
  // state has no storefront, and its label is fixed below.
  std::vector<QString> codes{QString()};
  QHash<QString, QString> names;
  for (const RatingStoreBo& store : rows) {
    // The selector needs distinct values, while the rows may repeat a storefront. Of two rows for
    // one code, the second is skipped together with its name.
    if (names.contains(store.storefront)) continue;
    names.insert(store.storefront, storefrontFlag(store.storefront) + QStringLiteral(" ") + store.displayName);
    codes.push_back(store.storefront);
  }
  auto* storefront = new QvDropdownSelector<QString>(
      {.values = codes,
       .value = state.ratingStorefront.value_or(QString()),
       .onChanged =
           [cubit](const QString& chosen) {
             if (!cubit) return;
             // All stores is asked for with its own flag and not with an empty storefront.
             if (chosen.isEmpty()) detach(cubit->loadRatings({.allStorefronts = true}));
             else detach(cubit->loadRatings({.storefront = chosen}));
           },
       .labelOf = [names](const QString& code) {
         // The names come from the rows of the loaded page, so a chosen store that is not among
         // them is labelled with its flag and code.
         return code.isEmpty() ? QStringLiteral("Todos los stores") : names.value(code, storefrontFlag(code) + QStringLiteral(" ") + code);
       },
       .searchable = rows.size() > kInsightsSearchableAbove,
       .expand = true},
      row);
  storefront->setObjectName(QStringLiteral("ratingsStorefrontSelect"));
  storefront->setFixedWidth(kInsightsStorefrontSelectWidth);
  line->addWidget(storefront);

  const QPointer<MarketInsightsPage> self(this);
  // The label comes from the range in the state, so it changes once the cubit has taken the new
  // dates, not when the dialog closes.
  auto* range = new QvButton({.label = ratingRangeLabel(state.ratingFromUtc, state.ratingToUtc),
                              .tone = QvButtonTone::secondary,
                              .size = QvButtonSize::medium,
                              .variant = QvButtonVariant::text,
                              .icon = QvIcon::calendar,
                              .onPressed =
                                  [self] {
                                    if (self) self->pickRatingRange();
                                  }},
                             row);
  range->setObjectName(QStringLiteral("ratingsRangeButton"));
  line->addWidget(range);
  line->addStretch(1);
  line->addWidget(tableSwitch(state.tableMode, cubit, row));
  return row;
}

// Holds the filter, the ordering and the paging of the stores table. It reads the loaded ratings
// without testing them, so it may be called only after buildRatings has found rows.
QWidget* MarketInsightsPage::buildRatingsFooter(const MarketInsightsState& state, QWidget* parent) {
  const QPointer<MarketInsightsCubit> cubit = m_cubit;
  const PageBo<RatingStoreBo>& page = state.ratings->stores;
  auto* row = new QWidget(parent);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(kInsightsTabsGap);

  // Comes before the clear button, which captures the field this call creates or moves.
  line->addWidget(ratingSearchField(state, row), 1);
  if (!state.ratingSearch.isEmpty()) line->addWidget(clearRatingSearchButton(row));

  auto* ordering = new QvDropdownSelector<QString>(
      {.values = {QStringLiteral("storefront"), QStringLiteral("-rating_count"), QStringLiteral("-average_rating"),
                  QStringLiteral("-rating_change")},
       .value = state.ratingOrdering,
       .onChanged =
           [cubit](const QString& chosen) {
             if (cubit) detach(cubit->loadRatings({.ordering = chosen}));
           },
       .labelOf = [](const QString& value) {
         if (value == QLatin1String("-rating_count")) return QStringLiteral("Más ratings");
         if (value == QLatin1String("-average_rating")) return QStringLiteral("Mejor promedio");
         if (value == QLatin1String("-rating_change")) return QStringLiteral("Mayor cambio");
         // Covers "storefront", and also labels an ordering from the state that matches none of
         // the three above.
         return QStringLiteral("Store A–Z");
       },
       .expand = true},
      row);
  ordering->setObjectName(QStringLiteral("ratingsOrderingSelect"));
  ordering->setFixedWidth(kInsightsOrderingSelectWidth);
  line->addWidget(ordering);

  // Copied into both handlers, so a press asks for the neighbour of the page the buttons were
  // built for: on page 3 that is 2 or 4.
  const int number = page.page;
  auto* previous = new QvIconButton({.icon = QvIcon::chevronLeft,
                                     .tooltip = QStringLiteral("Página anterior"),
                                     .onPressed =
                                         [cubit, number] {
                                           if (cubit) detach(cubit->loadRatings({.page = number - 1}));
                                         },
                                     .enabled = number >= 2},
                                    row);
  previous->setObjectName(QStringLiteral("ratingsPreviousPage"));
  line->addWidget(previous);
  QLabel* label = createQvTextLabel(tokens::labelLarge, QString::number(number), row);
  label->setObjectName(QStringLiteral("ratingsPageNumber"));
  line->addWidget(label);
  auto* next = new QvIconButton({.icon = QvIcon::chevronRight,
                                 .tooltip = QStringLiteral("Página siguiente"),
                                 .onPressed =
                                     [cubit, number] {
                                       if (cubit) detach(cubit->loadRatings({.page = number + 1}));
                                     },
                                 .enabled = page.hasNextPage()},
                                row);
  next->setObjectName(QStringLiteral("ratingsNextPage"));
  line->addWidget(next);
  return row;
}

// Creates the field on first use and afterwards moves the same one into the new parent, so the
// typed text and the connection survive the rebuilds. The submitted search and the context are
// stored at the end, for the next call to compare with.
QLineEdit* MarketInsightsPage::ratingSearchField(const MarketInsightsState& state, QWidget* parent) {
  if (!m_ratingSearch) {
    const QPointer<MarketInsightsCubit> cubit = m_cubit;
    const QPointer<MarketInsightsPage> self(this);
    auto* search = new QLineEdit(parent);
    search->setObjectName(QStringLiteral("ratingsSearchField"));
    search->setPlaceholderText(QStringLiteral("Filtrar store"));
    search->setAccessibleName(QStringLiteral("Filtrar store"));
    search->setFixedHeight(36);
    search->setText(state.ratingSearch);
    QObject::connect(search, &QLineEdit::returnPressed, search, [self, cubit, search] {
      // Text typed for one app and market is never sent for another, also when the switch has
      // not reached the field yet.
      if (!self || !cubit || cubit->state().contextUuid != self->m_ratingSearchContext) return;
      detach(cubit->loadRatings({.search = search->text()}));
    });
    // The page keeps a guarded pointer, which turns null if the field is deleted with a parent;
    // the next call then creates a new one.
    m_ratingSearch = search;
  } else {
    m_ratingSearch->setParent(parent);
    // Needed because a change of parent hides the field, and render may have hidden it too while
    // another tab was shown.
    m_ratingSearch->show();
    // What the user typed and has not submitted stays while the app and market stay; only a new
    // submitted search replaces it. Another app or market starts from its own search.
    const bool otherContext = state.contextUuid != m_ratingSearchContext;
    // Say "es" was submitted and the user has typed "esp". A reload that still carries "es" leaves
    // "esp" alone, while a state with "fr" replaces it. Equal text is not set again, so the cursor
    // stays where it is.
    if ((otherContext || state.ratingSearch != m_ratingSearchSubmitted) && m_ratingSearch->text() != state.ratingSearch)
      m_ratingSearch->setText(state.ratingSearch);
  }
  // Must follow the comparison above; stored earlier, the new values would match themselves and no
  // change would be noticed.
  m_ratingSearchSubmitted = state.ratingSearch;
  m_ratingSearchContext = state.contextUuid;
  return m_ratingSearch;
}

QWidget* MarketInsightsPage::clearRatingSearchButton(QWidget* parent) {
  const QPointer<MarketInsightsCubit> cubit = m_cubit;
  // The field as it is now, so it must already exist. The guard covers a field deleted before the
  // press.
  const QPointer<QLineEdit> field = m_ratingSearch;
  auto* button = new QvButton({.label = QStringLiteral("Limpiar"),
                               .tone = QvButtonTone::secondary,
                               .size = QvButtonSize::medium,
                               .variant = QvButtonVariant::text,
                               .onPressed =
                                   [cubit, field] {
                                     // Empties the field at once instead of waiting for the
                                     // answer, and drops typed text that was not submitted. The
                                     // empty search is then sent explicitly, to replace the one in
                                     // the state.
                                     if (field) field->clear();
                                     if (cubit) detach(cubit->loadRatings({.search = QString()}));
                                   }},
                              parent);
  button->setObjectName(QStringLiteral("ratingsClearSearch"));
  return button;
}

void MarketInsightsPage::pickRatingRange() {
  if (!m_cubit) return;
  const MarketInsightsState& state = m_cubit->state();
  std::optional<std::pair<Instant, Instant>> current;
  // The dialog gets a current range only when both ends are set; otherwise it opens without one.
  if (state.ratingFromUtc && state.ratingToUtc) current = std::pair(*state.ratingFromUtc, *state.ratingToUtc);
  const QPointer<MarketInsightsCubit> cubit = m_cubit;
  // The handler holds the cubit and not the page, so the chosen range is still loaded if the page
  // has been replaced in the meantime.
  showRatingRangeDialog(this, current, [cubit](Instant from, Instant to) {
    if (cubit) detach(cubit->loadRatings({.fromUtc = from, .toUtc = to}));
  });
}

}  // namespace qv
