// The Keywords tab's panels, notices, KPI header, table card, pagination and search shortcut.
#include "views/keyword_dashboard/keyword_dashboard.h"

#include "views/keyword_dashboard/keyword_bulk_bar.h"
#include "views/keyword_dashboard/keyword_toolbar.h"

#include "state/keywords/keywords_cubit.h"
#include "views/components/async_state_panel.h"
#include "views/components/keyword_volume_chart.h"
#include "views/components/kpi_card.h"
#include "views/components/qv_button.h"
#include "views/components/qv_divider.h"
#include "views/components/qv_modal_presenter.h"
#include "views/components/qv_pagination.h"
#include "views/components/qv_style_sheet.h"
#include "views/components/qv_text_label.h"
#include "views/components/qv_tokens.h"
#include "views/components/qv_wrap_layout.h"
#include "views/keyword_dashboard/keyword_table.h"
#include "views/navigation/stack_navigator.h"
#include "views/navigation/view_scope.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDateTime>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimeZone>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace qv {

namespace {

// Shows the Keywords tab from one KeywordsState. The cubit's changed signal runs render(), which
// picks a view and shows either the status panel or the scrolling page; the page is built on first
// need and afterwards only updated. renderPage() hands the same state to the notices, indicators,
// toolbar, bulk bar, table and pagination. User actions go back to the cubit as detached tasks, so
// their results come back through the next changed signal and not through a return value. An
// application-wide event filter adds the search shortcut for the window.
constexpr int kKeywordDashboardGap = 16;
constexpr int kKeywordDashboardCardPadding = 16;
// Width limits of the card row: up to 759 pixels one card per line, from 760 to 1179 two, from
// 1180 all three.
constexpr int kKpisNarrow = 760;
constexpr int kKpisWide = 1180;

QString kpiCount(std::int64_t value) { return QString::number(value); }

// Pads with zeros on the left; `digits` is a minimum, so 7 with two digits gives "07" and a longer
// number is not cut.
QString keywordDashboardPadded(qint64 value, int digits) {
  return QStringLiteral("%1").arg(value, digits, 10, QLatin1Char('0'));
}

using DashboardToolbar = KeywordToolbar;
using DashboardBulkBar = KeywordBulkBar;

// Every view but loading gets the error panel, so callers pass only loading or error. The retry
// action has no handler here; render() adds it, because it needs the cubit.
AsyncStatePanel::Params keywordDashboardPanel(const KeywordsState& state, KeywordDashboard::View view) {
  if (view == KeywordDashboard::View::loading)
    return {.state = QvAsyncState::loading,
            .title = QStringLiteral("Cargando keywords"),
            .message = QStringLiteral("Recuperando métricas del contexto seleccionado."),
            .variant = AsyncStatePanelVariant::card};
  return {.state = QvAsyncState::error,
          .title = QStringLiteral("No se pudieron cargar las keywords"),
          .message = state.error ? state.error->message() : QStringLiteral("Inténtalo de nuevo."),
          .action = QvAction{.id = QStringLiteral("retry"), .label = QStringLiteral("Reintentar"), .icon = std::nullopt},
          .variant = AsyncStatePanelVariant::card};
}

}  // namespace

// --- Kpis ---

// The three cards in wrapping lines, each line as many cards as the width allows.
class Kpis::CardRow final : public QWidget {
 public:
  // The cards are placed by hand and not by a layout, so the row itself has to announce that its
  // height depends on its width. Otherwise the column above it would not reserve room for the
  // wrapped lines.
  explicit CardRow(QWidget* parent) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override {
    // Each card brings one gap, except the last of the line, hence the gap added to the width. At
    // 1000 pixels cardWidth() gives (1000 - gap) / 2, and the quotient is exactly 2; the small
    // addend keeps a floating-point 1.9999999 from being cut to 1. At least one card per line also
    // keeps the next division away from zero.
    const int perLine = std::max(1, int(std::floor((width + kCardGap) / (cardWidth(width) + kCardGap) + 1e-6)));
    // Division rounded up: three cards at two per line give (3 + 1) / 2 = 2 lines. With no cards
    // it gives 0 lines, and the max below keeps the gap count from becoming -1.
    const int lines = (int(m_cards.size()) + perLine - 1) / perLine;
    return lines * kCardHeight + std::max(0, lines - 1) * kCardGap;
  }
  // The preferred size is the narrowest width that fits all three cards on one line.
  QSize sizeHint() const override { return {kKpisWide, heightForWidth(kKpisWide)}; }
  // Only records the card; its place is set by the next resizeEvent(). The list does not own it,
  // so the card needs a parent.
  void add(KpiCard* card) { m_cards << card; }

 protected:
  void resizeEvent(QResizeEvent*) override {
    const double cardWidthNow = cardWidth(width());
    // Must stay the same formula as in heightForWidth(), or the lines drawn would not match the
    // height reserved for them.
    const int perLine = std::max(1, int(std::floor((width() + kCardGap) / (cardWidthNow + kCardGap) + 1e-6)));
    for (int i = 0; i < m_cards.size(); ++i) {
      const int line = i / perLine;
      const int column = i % perLine;
      const double x = column * (cardWidthNow + kCardGap);
      // The column offset keeps its fraction until here, so that rounding does not add up along
      // the line; the width is rounded down to whole pixels.
      m_cards[i]->setGeometry(QRect(int(std::round(x)), line * (kCardHeight + kCardGap), int(std::floor(cardWidthNow)),
                                    kCardHeight));
    }
  }

 private:
  QList<KpiCard*> m_cards;
};

// Returns three models in a fixed order, because setState() pairs them with the cards by index.
// Without a dashboard the first two say there is no data, while a real count of zero shows "0".
// Downloads can be missing even with a dashboard, and both cases share one text.
QList<QvKpiModel> Kpis::models(const KeywordsState& state) {
  const std::optional<KeywordDashboardBo>& d = state.dashboard;
  const QString noData = QStringLiteral("Sin datos");
  return {
      {.label = QStringLiteral("Top 10"),
       .value = d ? kpiCount(d->top10Count) : noData,
       .delta = d ? d->deltas.top10 : std::nullopt,
       .sparkline = d ? d->sparklines.top10 : QList<double>{},
       .help = QStringLiteral("Keywords de este contexto para las que la app aparece entre las diez primeras.")},
      {.label = QStringLiteral("Top 3"),
       .value = d ? kpiCount(d->top3Count) : noData,
       .delta = d ? d->deltas.top3 : std::nullopt,
       .sparkline = d ? d->sparklines.top3 : QList<double>{},
       .help = QStringLiteral("Keywords de este contexto para las que la app aparece en el Top 3.")},
      {.label = QStringLiteral("Descargas estimadas"),
       .value = d && d->estimatedDownloads ? kpiCount(*d->estimatedDownloads) : QStringLiteral("No disponible"),
       .delta = d ? d->deltas.estimatedDownloads : std::nullopt,
       .sparkline = d ? d->sparklines.estimatedDownloads : QList<double>{},
       .help = QStringLiteral("Solo se muestra cuando el proveedor entrega una estimación de descargas.")},
  };
}

// True only before the first dashboard is there. A reload over existing figures leaves them on the
// cards.
bool Kpis::loading(const KeywordsState& state) {
  return !state.dashboard &&
         (state.status == KeywordsLoadStatus::loading || state.status == KeywordsLoadStatus::loadingWithData);
}

// As with loading(), figures already held win over a failed refresh; the failure then shows only
// through the retry button.
bool Kpis::error(const KeywordsState& state) { return !state.dashboard && state.dashboardError.has_value(); }

// The width left after the gaps, divided among one, two or three cards. The result keeps its
// fraction, since a third of the row is rarely a whole number; CardRow uses it both for its height
// and for placing the cards.
double Kpis::cardWidth(int width) {
  if (width < kKpisNarrow) return width;
  if (width < kKpisWide) return (width - kCardGap) / 2.0;
  return (width - 2 * kCardGap) / 3.0;
}

QString Kpis::distributionText(const RankingDistributionBo& d) {
  return QStringLiteral("Distribución: 1–3 ") + QString::number(d.positions1To3) + QStringLiteral(" · 4–10 ") +
         QString::number(d.positions4To10) + QStringLiteral(" · 11–50 ") + QString::number(d.positions11To50) +
         QStringLiteral(" · 51–100 ") + QString::number(d.positions51To100) + QStringLiteral(" · >100 ") +
         QString::number(d.beyond100) + QStringLiteral(" · sin ranking ") + QString::number(d.unranked);
}

QString Kpis::generatedText(Instant generatedAt) {
  // The count is read as microseconds since 1970.
  const auto us = generatedAt.time_since_epoch().count();
  // Whole milliseconds towards the past, so that a time before 1970 keeps its digits positive.
  const qint64 ms = qint64(std::floor(double(us) / 1000.0));
  // Because the milliseconds were rounded down, this remainder lies between 0 and 999 for earlier
  // times too: 1234567 splits into 1234 and 567, and -1 splits into -1 and 999.
  const qint64 micros = qint64(us - ms * 1000);
  const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::systemTimeZone());
  const QDate date = local.date();
  const QTime time = local.time();
  QString text = QStringLiteral("Generado ") + keywordDashboardPadded(date.year(), 4) + QStringLiteral("-") +
                 keywordDashboardPadded(date.month(), 2) + QStringLiteral("-") + keywordDashboardPadded(date.day(), 2) +
                 QStringLiteral(" ") + keywordDashboardPadded(time.hour(), 2) + QStringLiteral(":") +
                 keywordDashboardPadded(time.minute(), 2) + QStringLiteral(":") + keywordDashboardPadded(time.second(), 2) +
                 QStringLiteral(".") + keywordDashboardPadded(time.msec(), 3);
  // The fraction has three digits, or six when something is left below the millisecond: 1234 ms
  // and 567 µs end in ".234567", 1234 ms alone in ".234".
  if (micros != 0) text += keywordDashboardPadded(micros, 3);
  return text;
}

// Creates every part once; later states only change texts and visibility through setState(), so
// widget pointers stay valid for the life of the object.
Kpis::Kpis(const KeywordsState& state, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("keyword-kpis"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // Over the figures it is about: they were made for another period than the one selected.
  m_periodNotice = new Notice(periodNoticeText(state), this);
  m_periodNotice->setObjectName(QStringLiteral("keyword-kpi-period-notice"));
  m_periodNotice->setToolTip(QStringLiteral("Los indicadores son de otro periodo."));
  column->addWidget(m_periodNotice);
  column->addSpacing(8);
  m_row = new CardRow(this);
  // The count has to match the number of models that models() returns, since setState() reads one
  // model for each card.
  for (int i = 0; i < 3; ++i) {
    auto* card = new KpiCard({.model = {}}, m_row);
    card->setObjectName(QStringLiteral("keyword-kpi-%1").arg(i));
    m_row->add(card);
    m_cards << card;
  }
  column->addWidget(m_row);
  column->addSpacing(kKeywordDashboardGap);
  m_volume = new KeywordVolumeChart({}, this);
  column->addWidget(m_volume);

  // Both fact labels sit in one widget, so that a single call hides them along with the padding
  // above them.
  m_facts = new QWidget(this);
  auto* facts = new QvWrapLayout(12, m_facts);
  facts->setContentsMargins(0, 8, 0, 0);
  m_distribution = createQvTextLabel(tokens::bodySmall, m_facts);
  m_distribution->setObjectName(QStringLiteral("keyword-kpi-distribution"));
  facts->addWidget(m_distribution);
  m_generated = createQvTextLabel(tokens::bodySmall, m_facts);
  m_generated->setObjectName(QStringLiteral("keyword-kpi-generated"));
  facts->addWidget(m_generated);
  column->addWidget(m_facts);

  QPointer<Kpis> self(this);
  // The cubit is looked up at the press and not stored, and nothing happens when none is found.
  // The guarded pointer covers a press handled after this widget is gone.
  m_retry = new QvButton({.label = QStringLiteral("Reintentar indicadores"),
                          .tone = QvButtonTone::ghost,
                          .size = QvButtonSize::small,
                          .variant = QvButtonVariant::text,
                          .icon = QvIcon::refresh,
                          .onPressed =
                              [self] {
                                if (!self) return;
                                if (KeywordsCubit* cubit = lookup<KeywordsCubit>(self)) detach(cubit->refreshDashboard());
                              }},
                         this);
  m_retry->setObjectName(QStringLiteral("keyword-kpi-retry"));
  column->addWidget(m_retry, 0, Qt::AlignLeft);
  // Has to come last: it writes to the cards, chart, labels and button created above.
  setState(state);
}

// Brings all parts in line with one state. It can be called any number of times, and nothing is
// kept from the previous state except the texts of labels that are hidden.
void Kpis::setState(const KeywordsState& state) {
  const bool isLoading = loading(state);
  const bool isError = error(state);
  const QList<QvKpiModel> all = models(state);
  for (int i = 0; i < m_cards.size(); ++i) m_cards[i]->setParams({.model = all[i], .loading = isLoading, .error = isError});
  m_volume->setParams({.points = state.dashboard ? state.dashboard->volumeHistory : QList<VolumePointBo>{},
                       .keywordCount = state.dashboard ? state.dashboard->keywordCount : 0,
                       .loading = isLoading,
                       .error = isError});
  // Without a dashboard the labels keep their old texts, which is harmless only because their
  // container is hidden in the same step.
  m_facts->setVisible(state.dashboard.has_value());
  if (state.dashboard) {
    m_distribution->setText(distributionText(state.dashboard->distribution));
    m_generated->setText(generatedText(state.dashboard->generatedAt));
  }
  // Depends on the error alone, unlike error(): after a failed refresh the old figures stay on the
  // cards and the button still offers another try.
  m_retry->setVisible(state.dashboardError.has_value());
  m_periodNotice->setVisible(state.dashboardOfAnotherPeriod());
  m_periodNotice->setText(periodNoticeText(state));
}

// The constructor and setState() call this even when the notice stays hidden, so a missing
// dashboard or period has to give a usable text: "otro periodo". A period of 1 gives "1 día", 30
// gives "30 días".
QString Kpis::periodNoticeText(const KeywordsState& state) {
  const std::optional<int> days = state.dashboard ? state.dashboard->periodDays : std::nullopt;
  const QString period = !days ? QStringLiteral("otro periodo")
                         : *days == 1 ? QStringLiteral("1 día")
                                      : QString::number(*days) + QStringLiteral(" días");
  return QStringLiteral("Mostrando la última copia guardada: indicadores de ") + period + QStringLiteral(".");
}

// --- KeywordDashboard ---

KeywordDashboard::View KeywordDashboard::viewFor(const KeywordsState& state) {
  // The page is tested first, so rows already loaded stay on screen during a reload or after a
  // failure. Only without a page does the status decide, and a status other than loading or error
  // then shows nothing at all.
  if (state.page) return View::page;
  if (state.status == KeywordsLoadStatus::loading) return View::loading;
  if (state.status == KeywordsLoadStatus::error) return View::error;
  return View::nothing;
}

// Gives the table what the tab's height leaves after the reserve, within fixed limits. A tab lower
// than the reserve still gets the minimum, and the page scrolls instead.
int KeywordDashboard::tableHeight(int available) {
  return std::clamp(available - kTableReserve, kMinTableHeight, kMaxTableHeight);
}

// Lists all the notices that apply, in display order. renderPage() takes the stale-rows line out
// again and shows it directly above the table.
QStringList KeywordDashboard::notices(const KeywordsState& state, bool paused) {
  QStringList lines;
  if (paused) lines << QStringLiteral("La app está pausada. Los datos no se actualizarán.");
  if (state.stale || state.status == KeywordsLoadStatus::offline) lines << staleRowsNotice();
  if (state.dashboardStale) lines << QStringLiteral("Los indicadores son anteriores a algunos datos de la tabla.");
  return lines;
}

// One shared text, because renderPage() finds this notice in the list by comparing strings.
const QString& KeywordDashboard::staleRowsNotice() {
  static const QString text = QStringLiteral("Mostrando la última copia guardada.");
  return text;
}

// A temporary item loses the rank, change and trend columns. The change is made on a copy meant
// for the table, so the cubit's own choice of columns stays as it was.
KeywordsState KeywordDashboard::tableState(const KeywordsState& state, const PortfolioItemBo& item) {
  if (item.type != PortfolioItemType::temporary) return state;
  QList<KeywordColumnBo> columns;
  for (const KeywordColumnBo column : state.visibleColumns)
    if (column != KeywordColumnBo::rank && column != KeywordColumnBo::change && column != KeywordColumnBo::trend)
      columns << column;
  return state.copyWith({.visibleColumns = columns});
}

// The cubit is read from `parent` and comes back as a reference, so one has to be available there
// before the dashboard is made.
KeywordDashboard::KeywordDashboard(Params params, QWidget* parent)
    : QWidget(parent), m_params(std::move(params)), m_cubit(&read<KeywordsCubit>(parent)) {
  setObjectName(QStringLiteral("keywordDashboard"));
  setFocusPolicy(Qt::StrongFocus);
  m_layout = new QVBoxLayout(this);
  m_layout->setContentsMargins(0, 0, 0, 0);
  m_layout->setSpacing(0);
  QPointer<KeywordDashboard> self(this);
  m_panel = new AsyncStatePanel(keywordDashboardPanel(m_cubit->state(), View::loading), this);
  m_panel->setObjectName(QStringLiteral("keyword-dashboard-panel"));
  m_layout->addWidget(m_panel, 0, Qt::AlignTop);
  connect(m_cubit, &CubitBase::changed, this, [this] { render(); });
  // Watching the whole application lets the shortcut work wherever the focus is; eventFilter()
  // then narrows it to this window.
  qApp->installEventFilter(this);
  // The cubit may already hold a page, and no signal would come for a state that was set earlier.
  render();
}

// Ends the filtering before the base class destroys the child widgets.
KeywordDashboard::~KeywordDashboard() { qApp->removeEventFilter(this); }

void KeywordDashboard::setParams(Params params) {
  // The callbacks are left out of the comparison. They need no rebuild: the handlers read m_params
  // when they run, so storing the new ones is enough.
  const bool same = params.item == m_params.item && params.paused == m_params.paused;
  m_params = std::move(params);
  if (same) return;
  // The toolbar takes the app and its pause when it is made.
  if (m_toolbar) {
    // The new toolbar takes the old one's place in the card's column. The cast relies on
    // buildPage() giving the card a QVBoxLayout.
    QWidget* card = m_toolbar->parentWidget();
    auto* column = static_cast<QVBoxLayout*>(card->layout());
    QWidget* next = buildToolbar(card);
    column->replaceWidget(m_toolbar, next);
    // Hidden at once, because deleteLater() waits for the event loop and both toolbars would show
    // until then. The delay also lets a handler of the old toolbar that is still running finish.
    m_toolbar->hide();
    m_toolbar->deleteLater();
    m_toolbar = next;
  }
  // A new toolbar knows only the item and its pause until this passes it the current state.
  render();
}

Kpis* KeywordDashboard::kpis() const { return m_kpis; }

// Null until the page has been built. The cast holds because m_toolbar is only ever assigned from
// buildToolbar().
QWidget* KeywordDashboard::searchField() const {
  return m_toolbar ? static_cast<DashboardToolbar*>(m_toolbar)->searchField() : nullptr;
}

QList<QWidget*> KeywordDashboard::noticeWidgets() const {
  QList<QWidget*> shown;
  if (!m_noticeColumn) return shown;
  for (int i = 0; i < m_noticeColumn->count(); ++i)
    if (QWidget* widget = m_noticeColumn->itemAt(i)->widget()) shown << widget;
  // isHidden() looks at the notice's own flag, so the answer does not depend on whether the tab
  // itself is on screen.
  if (m_tableNotice && !m_tableNotice->isHidden()) shown << m_tableNotice;
  return shown;
}

// Runs on each change of the cubit and after new params. It must cope with any state, including a
// return from the page to loading or error.
void KeywordDashboard::render() {
  if (!m_cubit) return;
  const KeywordsState& state = m_cubit->state();
  m_view = viewFor(state);
  // In the view `nothing` this is false and the page is hidden below, so the tab stays empty.
  const bool panel = m_view == View::loading || m_view == View::error;
  m_panel->setVisible(panel);
  if (panel) {
    AsyncStatePanel::Params params = keywordDashboardPanel(state, m_view);
    // The retry handler holds a guarded pointer to the cubit, since it may be pressed after the
    // cubit has gone.
    QPointer<KeywordsCubit> cubit = m_cubit;
    if (m_view == View::error)
      params.onAction = [cubit] {
        if (cubit) detach(cubit->refresh());
      };
    m_panel->setParams(std::move(params));
  }
  if (m_view != View::page) {
    // The page is hidden, not destroyed, so its widgets and scroll position are there when a page
    // of rows returns.
    if (m_scroll) m_scroll->hide();
    return;
  }
  // Built on first need, so a tab that only loads or fails never creates the table.
  if (!m_scroll) buildPage();
  m_scroll->show();
  renderPage(state);
}

// Called once, by render(), after it has checked the cubit. It only creates and arranges the
// widgets; renderPage() fills them right afterwards.
void KeywordDashboard::buildPage() {
  m_scroll = new QScrollArea(this);
  m_scroll->setObjectName(QStringLiteral("keywords-scroll"));
  m_scroll->setFrameShape(QFrame::NoFrame);
  // The content follows the viewport's width, which lets the cards wrap and makes a horizontal
  // scroll bar unnecessary.
  m_scroll->setWidgetResizable(true);
  m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_scroll->verticalScrollBar()->setStyleSheet(qvThinScrollBarStyle(Qt::Vertical, 8));
  // Made without a parent; setWidget() at the end hands it to the scroll area, which then owns it.
  auto* content = new QWidget();
  content->setObjectName(QStringLiteral("keywords-scroll-content"));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(kKeywordDashboardGap);

  m_noticeColumn = new QVBoxLayout();
  m_noticeColumn->setSpacing(8);
  column->addLayout(m_noticeColumn);

  m_researchNotice = new Notice(
      QStringLiteral("Investigación de mercado: popularidad, dificultad y competidores reales. Una app sin publicar no "
                     "tiene rankings, visibilidad ni valoraciones propios."),
      content);
  m_researchNotice->setObjectName(QStringLiteral("keyword-research-notice"));
  column->addWidget(m_researchNotice);
  m_kpis = new Kpis(m_cubit->state(), content);
  column->addWidget(m_kpis);

  auto* card = new QFrame(content);
  card->setObjectName(QStringLiteral("keyword-table-card"));
  card->setProperty("qvCard", true);
  auto* cardColumn = new QVBoxLayout(card);
  cardColumn->setContentsMargins(kKeywordDashboardCardPadding, kKeywordDashboardCardPadding,
                                 kKeywordDashboardCardPadding, kKeywordDashboardCardPadding);
  cardColumn->setSpacing(8);
  m_toolbar = buildToolbar(card);
  cardColumn->addWidget(m_toolbar);
  m_bulkBar = new DashboardBulkBar(card);
  // The strip's place is kept while nothing is selected: appearing, it moves no row under the
  // pointer.
  QSizePolicy bulkPolicy = m_bulkBar->sizePolicy();
  bulkPolicy.setRetainSizeWhenHidden(true);
  m_bulkBar->setSizePolicy(bulkPolicy);
  m_bulkBar->hide();
  cardColumn->addWidget(m_bulkBar);
  cardColumn->addWidget(new QvDivider({}, card));
  m_tableNotice = new Notice(staleRowsNotice(), card);
  m_tableNotice->setObjectName(QStringLiteral("keyword-table-stale-notice"));
  m_tableNotice->hide();
  cardColumn->addWidget(m_tableNotice);
  m_table = new KeywordTable({.state = {}}, card);
  cardColumn->addWidget(m_table);
  // Rows that just arrived (keywords added, another page) are brought into the tab's view too,
  // once the card has its new size.
  connect(m_table, &KeywordTable::rowsArrived, this, [this](int index) {
    QPointer<KeywordDashboard> self(this);
    // The call is queued, so by the time it runs the table may have other rows or be gone. That is
    // why the row is looked up again by index and a missing one is ignored.
    QMetaObject::invokeMethod(
        this,
        [self, index] {
          if (!self || !self->m_scroll || !self->m_table) return;
          if (QWidget* row = self->m_table->row(index)) self->m_scroll->ensureWidgetVisible(row, 0, 0);
        },
        Qt::QueuedConnection);
  });
  // Starting values only; renderPage() replaces them with those of the loaded page.
  m_pagination = new QvPagination({.page = 1, .pageCount = 1, .pageSize = 50, .total = 0, .pageSizeOptions = {25, 50, 100}},
                                  card);
  m_pagination->setObjectName(QStringLiteral("keyword-pagination"));
  cardColumn->addWidget(m_pagination, 0, Qt::AlignRight);
  column->addWidget(card);
  // Takes up the spare height, so that short content stays at the top and the card is not
  // stretched.
  column->addStretch(1);

  m_scroll->setWidget(content);
  m_layout->addWidget(m_scroll, 1);
}

// Used for the first toolbar and for its replacement in setParams(). The item and pause are fixed
// at creation, while the add action is read from m_params at each press.
QWidget* KeywordDashboard::buildToolbar(QWidget* card) {
  QPointer<KeywordDashboard> self(this);
  return new DashboardToolbar({.onAddKeywords =
                                   [self] {
                                     if (!self) return;
                                     // Calls a copy, because the callback may lead to setParams()
                                     // or to the end of the dashboard, and either would destroy
                                     // the function while it is running.
                                     const auto open = self->m_params.onAddKeywords;
                                     if (open) open();
                                   },
                               .item = m_params.item,
                               .paused = m_params.paused},
                              card);
}

// Needs a built page and a state that holds a page; render() ensures both.
void KeywordDashboard::renderPage(const KeywordsState& state) {
  // Notices are a few lines of text: built again when they change.
  QStringList lines = notices(state, m_params.paused);
  // Does two things at once: the count decides whether the notice above the table shows, and the
  // line leaves the list so that it does not appear twice. With a paused app and stale rows, two
  // lines go in, the count is 1 and only the pause line remains.
  m_tableNotice->setVisible(lines.removeAll(staleRowsNotice()) > 0);
  if (lines != m_noticeLines) {
    m_noticeLines = lines;
    // takeAt() passes the layout item to the caller but leaves its widget alone, so each is
    // disposed of separately. The widget is hidden first because its deletion is delayed.
    while (QLayoutItem* item = m_noticeColumn->takeAt(0)) {
      if (QWidget* widget = item->widget()) {
        widget->hide();
        widget->deleteLater();
      }
      delete item;
    }
    for (const QString& line : lines) m_noticeColumn->addWidget(new Notice(line, m_scroll->widget()));
  }

  // A temporary item gets the research notice in place of the indicators; one of the two shows at
  // any time.
  const bool temporary = m_params.item.type == PortfolioItemType::temporary;
  m_researchNotice->setVisible(temporary);
  m_kpis->setVisible(!temporary);
  // Hidden indicators are not updated. If the item stops being temporary, setParams() renders
  // again and they get the current state then.
  if (!temporary) m_kpis->setState(state);

  static_cast<DashboardToolbar*>(m_toolbar)->setState(state);
  m_bulkBar->setVisible(!state.selectedIds.isEmpty());
  static_cast<DashboardBulkBar*>(m_bulkBar)->setState(state);

  // True while rows are on screen and others are being loaded; the table and the pagination are
  // told together.
  const bool busy = state.status == KeywordsLoadStatus::loadingWithData;
  QPointer<KeywordDashboard> self(this);
  // Both row callbacks are copied from m_params at the moment of use, for the same reason as in
  // buildToolbar().
  m_table->setParams({.state = tableState(state, m_params.item),
                      .busy = busy,
                      .onOpenDetails =
                          [self](const TrackedKeywordBo& keyword) {
                            if (!self) return;
                            const auto open = self->m_params.onOpenKeyword;
                            if (open) open(keyword);
                          },
                      .onContextMenu =
                          [self](const TrackedKeywordBo& keyword) {
                            if (!self) return;
                            const auto menu = self->m_params.onKeywordMenu;
                            if (menu) menu(keyword);
                          }});
  // The table may have been made after the last resize event, so its height has to be set here as
  // well. The comparison avoids setting the same height again.
  if (m_table->height() != tableHeight(height())) m_table->setFixedHeight(tableHeight(height()));

  // Safe to dereference because viewFor() gives View::page only when the state holds a page.
  const PageBo<TrackedKeywordBo>& page = *state.page;
  QPointer<KeywordsCubit> cubit = m_cubit;
  m_pagination->setParams({.page = page.page,
                           .pageCount = QvPagination::pageCountFor(page.count, page.pageSize),
                           .pageSize = page.pageSize,
                           .total = page.count,
                           .pageSizeOptions = {25, 50, 100},
                           .onPageChanged =
                               [cubit](int number) {
                                 if (cubit) detach(cubit->goToPage(number));
                               },
                           .onPageSizeChanged =
                               [cubit](int size) {
                                 if (cubit) detach(cubit->changePageSize(size));
                               },
                           .loading = busy});
}

void KeywordDashboard::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Before the page exists there is no table; renderPage() then sets the first height.
  if (m_table) m_table->setFixedHeight(tableHeight(height()));
}

// Tells whether something lies over the tab, in which case the search shortcut must neither move
// the focus nor claim the key.
bool KeywordDashboard::covered() const {
  // The tab's route is not the one on top (the navigator hides the pages under it).
  if (!isVisible()) return true;
  // When the nearest navigator is of another kind, or there is none, the cast gives null and only
  // the other two checks count.
  if (auto* stack = qobject_cast<StackNavigator*>(lookup<RouteNavigator>(this))) {
    QWidget* current = stack->currentPage();
    if (!current || !current->isAncestorOf(this)) return true;
  }
  // A dialog or sheet of this window stands over the tab.
  for (QvModalPresenter* modal : window()->findChildren<QvModalPresenter*>())
    if (modal->isVisible() && !modal->isClosed()) return true;
  return false;
}

// Accepts Ctrl+F and Meta+F but not Ctrl+Shift+F or Ctrl+Alt+F. It ignores the event type, since
// the filter uses it both for the shortcut override and for the press.
bool KeywordDashboard::isSearchKey(const QKeyEvent& event) {
  if (event.key() != Qt::Key_F) return false;
  const Qt::KeyboardModifiers keys = event.modifiers();
  // Command arrives as Ctrl; the Control key of such keyboards arrives as Meta.
  return (keys.testFlag(Qt::ControlModifier) || keys.testFlag(Qt::MetaModifier)) && !keys.testFlag(Qt::ShiftModifier) &&
         !keys.testFlag(Qt::AltModifier);
}

// The one test of whether the shortcut can act now. The override and the press both go through it,
// so a key is not claimed when there is no field to receive it.
QWidget* KeywordDashboard::focusableSearchField() const {
  if (covered()) return nullptr;
  QWidget* field = searchField();
  if (!field || !field->isVisible() || !field->isEnabled() || field->focusPolicy() == Qt::NoFocus) return nullptr;
  return field;
}

// False means that nothing was done and the key should travel on to its usual receiver.
bool KeywordDashboard::handleSearchShortcut(const QKeyEvent& event) {
  if (event.type() != QEvent::KeyPress || !isSearchKey(event)) return false;
  QWidget* field = focusableSearchField();
  if (!field) return false;
  // With this focus reason a QLineEdit selects its text, so typing replaces the previous search.
  field->setFocus(Qt::ShortcutFocusReason);
  return true;
}

void KeywordDashboard::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A window coming back from being minimised keeps its focus where the user left it.
  if (event->spontaneous()) return;
  const QWidget* focused = QApplication::focusWidget();
  // Takes the focus when the tab opens, unless a widget inside already has it, so that a field
  // focused on purpose is not robbed of it.
  if (!focused || !isAncestorOf(focused)) setFocus(Qt::OtherFocusReason);
}

bool KeywordDashboard::eventFilter(QObject* watched, QEvent* event) {
  // The filter also sees objects that are not widgets; for those the cast gives null and the event
  // passes through.
  const auto* target = qobject_cast<QWidget*>(watched);
  // Only keys meant for this window; a key travels up its widgets, so it is taken at the first.
  if (target && target->window() == window()) {
    if (event->type() == QEvent::ShortcutOverride) {
      // Claims the key before the window's shortcuts do, so that the press comes here.
      if (isSearchKey(*static_cast<QKeyEvent*>(event)) && focusableSearchField()) {
        // Accepting the override makes Qt deliver the key as an ordinary press instead of
        // triggering a shortcut. Returning true keeps the watched widget from handling the
        // override itself; the focus moves only when the press arrives.
        event->accept();
        return true;
      }
    } else if (event->type() == QEvent::KeyPress && handleSearchShortcut(*static_cast<QKeyEvent*>(event))) {
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace qv
