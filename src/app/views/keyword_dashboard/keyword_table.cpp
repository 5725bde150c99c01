// Header, rows, lazy row building and sideways scrolling of the tracked-keyword table.
#include "views/keyword_dashboard/keyword_table.h"

#include "views/keyword_dashboard/keyword_columns_dialog.h"

#include "state/experience/experience_cubit.h"
#include "state/keywords/keywords_cubit.h"
#include "views/components/qv_checkbox.h"
#include "views/components/qv_glyph.h"
#include "views/components/qv_icon_button.h"
#include "views/components/qv_pressable_accessible.h"
#include "views/components/qv_progress_bar.h"
#include "views/components/qv_style_sheet.h"
#include "views/components/qv_text_label.h"
#include "views/components/qv_theme.h"
#include "views/components/qv_tokens.h"
#include "views/components/rank_change_label.h"
#include "views/components/sparkline.h"
#include "views/experience/guarded_action.h"
#include "views/keyword_dashboard/keyword_cells.h"
#include "views/navigation/view_scope.h"

#include <QAccessibleWidget>
#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// Shows one page of tracked keywords as a fixed header above a scrolling list, building row
// widgets only for the part in view and a margin around it. New parameters enter through setParams
// and run through apply, which renews or updates the header, matches existing rows to the new page
// by key, lays everything out and scrolls to newly arrived keywords. Presses do not change the
// table directly: they go to the KeywordsCubit found through the widget tree or to a callback in
// the parameters, and the result returns as new parameters. Layout must follow the key update,
// because row positions and row building both depend on it.
constexpr int kKeywordTableArrow = 17;
constexpr int kKeywordTableArrowGap = 4;
constexpr int kKeywordTableEmptyHeight = 96;
constexpr int kKeywordTableTrendHeight = 30;
constexpr int kKeywordTableNoRankTrend = 256;
constexpr tokens::TextStyle kKeywordTableHeaderStyle{11, 700, 16, tokens::secondaryText};
const QColor kKeywordTableNoticeAmber(0xF5, 0xA6, 0x23);

// A missing number stays missing instead of turning into "0", so the cell can tell the two apart.
std::optional<QString> keywordTableNumber(const std::optional<int>& value) {
  return value ? std::optional<QString>(QString::number(*value)) : std::nullopt;
}

}  // namespace

// --- Notice ---

Notice::Notice(QString text, QWidget* parent) : QFrame(parent), m_text(std::move(text)) {
  setObjectName(QStringLiteral("keyword-notice"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 8, 16, 8);
  row->setSpacing(8);
  m_glyph = new QvGlyph({.icon = QvIcon::info, .size = 16, .color = kKeywordTableNoticeAmber, .tooltip = m_text}, this);
  row->addWidget(m_glyph, 0, Qt::AlignTop);
  m_label = createQvTextLabel(tokens::bodySmall, tokens::text, this);
  m_label->setText(m_text);
  m_label->setWordWrap(true);
  row->addWidget(m_label, 1);
  setAccessibleName(m_text);
}

// The text lives in four places: the member, the icon's tooltip, the label and the accessible
// name. They are changed together here, and an equal text costs nothing.
void Notice::setText(const QString& text) {
  if (text == m_text) return;
  m_text = text;
  QvGlyph::Params glyph = m_glyph->params();
  glyph.tooltip = m_text;
  m_glyph->setParams(glyph);
  m_label->setText(m_text);
  setAccessibleName(m_text);
}

void Notice::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QColor fill = kKeywordTableNoticeAmber;
  // The amber is laid on at 10 % opacity, so the background behind the notice shows through.
  fill.setAlphaF(0.10);
  painter.fillRect(rect(), fill);
}

// --- SortableKeywordHeader ---

std::optional<std::pair<KeywordSortBo, KeywordSortBo>> SortableKeywordHeader::sortPair(KeywordColumnBo column) {
  using S = KeywordSortBo;
  // The first of the pair is ascending and the second descending; the label, the arrow and the
  // next ordering all rely on that. A column without a pair cannot be sorted. The switch has no
  // default, so a compiler can point out a column that was added but not handled.
  switch (column) {
    case KeywordColumnBo::rank: return std::pair{S::rankAsc, S::rankDesc};
    case KeywordColumnBo::change: return std::pair{S::changeAsc, S::changeDesc};
    case KeywordColumnBo::popularity: return std::pair{S::popularityAsc, S::popularityDesc};
    case KeywordColumnBo::difficulty: return std::pair{S::difficultyAsc, S::difficultyDesc};
    case KeywordColumnBo::trend: return std::pair{S::trendAsc, S::trendDesc};
    case KeywordColumnBo::keyword:
    case KeywordColumnBo::competitors:
    case KeywordColumnBo::tags:
    case KeywordColumnBo::note: return std::nullopt;
  }
  return std::nullopt;
}

QString SortableKeywordHeader::title(KeywordColumnBo column) { return keywordColumnLabel(column); }

// The direction is added only when the table is sorted by this very column. With rankAsc the rank
// header ends in ", ascendente", while the popularity header carries no direction.
QString SortableKeywordHeader::accessibleLabel(KeywordColumnBo column, KeywordSortBo ordering) {
  QString label = QStringLiteral("Ordenar por ") + title(column);
  const auto pair = sortPair(column);
  if (pair && ordering == pair->first) label += QStringLiteral(", ascendente");
  if (pair && ordering == pair->second) label += QStringLiteral(", descendente");
  return label;
}

// Pressing the rank header under rankAsc gives rankDesc, and under anything else rankAsc. Coming
// from another column, the first press therefore sorts ascending.
std::optional<KeywordSortBo> SortableKeywordHeader::nextOrdering(KeywordColumnBo column, KeywordSortBo ordering) {
  const auto pair = sortPair(column);
  if (!pair) return std::nullopt;
  return ordering == pair->first ? pair->second : pair->first;
}

SortableKeywordHeader::SortableKeywordHeader(Params params, QWidget* parent)
    : QvPressableWidget(QAccessible::Button, parent), m_params(std::move(params)) {
  // Set on the widget itself, so that fontMetrics() in paintEvent measures the same font the
  // painter draws with.
  setFont(QvTheme::font(kKeywordTableHeaderStyle));
  apply();
}

void SortableKeywordHeader::setParams(Params params) {
  m_params = std::move(params);
  apply();
}

bool SortableKeywordHeader::active() const {
  const auto pair = sortPair(m_params.column);
  return pair && (m_params.ordering == pair->first || m_params.ordering == pair->second);
}

bool SortableKeywordHeader::ascending() const {
  const auto pair = sortPair(m_params.column);
  return pair && m_params.ordering == pair->first;
}

// Brings everything derived from the parameters up to date; both the constructor and setParams end
// here.
void SortableKeywordHeader::apply() {
  setPressable(canPress());
  setAccessibleName(accessibleLabel(m_params.column, m_params.ordering));
  update();
}

// The callback is copied before it is called, since it can lead to setParams, which would replace
// the stored function while it is still running.
void SortableKeywordHeader::press() {
  const std::optional<KeywordSortBo> next = nextOrdering(m_params.column, m_params.ordering);
  const auto onChanged = m_params.onChanged;
  if (next && onChanged) onChanged(*next);
}

void SortableKeywordHeader::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const bool on = active();
  const QColor color = on ? tokens::primary : tokens::secondaryText;
  const QString text = title(m_params.column).toUpper();
  // The active column reserves 4 + 17 = 21 pixels for its arrow: in a header 100 wide the text is
  // shortened to fit 79. Inactive headers use the full width.
  const int arrowRoom = on ? kKeywordTableArrowGap + kKeywordTableArrow : 0;
  const QString shown = fontMetrics().elidedText(text, Qt::ElideRight, std::max(0, width() - arrowRoom));
  painter.setPen(color);
  painter.drawText(QRect(0, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
  if (!on) return;
  // Measured from the shortened text, so the arrow stands right behind what is visible instead of
  // at the column's right edge.
  const qreal x = fontMetrics().horizontalAdvance(shown) + kKeywordTableArrowGap;
  const QRectF box(x, (height() - kKeywordTableArrow) / 2.0, kKeywordTableArrow, kKeywordTableArrow);
  paintQvIcon(painter, ascending() ? QvIcon::arrowUp : QvIcon::arrowDown, box, color);
}

// --- KeywordTable ---

const QColor KeywordTable::kSelectedFill{0xEA, 0xF0, 0xFF};

double KeywordTable::defaultWidth(KeywordColumnBo column) {
  switch (column) {
    case KeywordColumnBo::keyword: return 270;
    case KeywordColumnBo::rank:
    case KeywordColumnBo::change:
    case KeywordColumnBo::popularity: return 105;
    case KeywordColumnBo::difficulty: return 160;
    case KeywordColumnBo::trend: return 180;
    case KeywordColumnBo::competitors: return 230;
    case KeywordColumnBo::tags:
    case KeywordColumnBo::note: return 180;
  }
  return 120;
}

// A width stored in the state wins over the default. This function hides QWidget::width within the
// class, so the widget's own width has to be asked for with its qualified name.
double KeywordTable::width(const KeywordsState& state, KeywordColumnBo column) {
  const auto stored = state.columnWidths.constFind(column);
  return stored != state.columnWidths.constEnd() ? *stored : defaultWidth(column);
}

// Rounded up, so that columns with fractional widths are not cut off at the right end.
int KeywordTable::columnsWidth(const KeywordsState& state) {
  double total = kCheckWidth + kFavoriteWidth;
  for (const KeywordColumnBo column : state.visibleColumns) total += width(state, column);
  return int(std::ceil(total));
}

// Shares spare room among the columns in proportion to their own widths. With 270, 105 and 105
// (sum 480) and 48 pixels to spare, the right edges fall at 297, 412.5 and 528, rounded to 297,
// 413 and 528, which gives widths of 297, 116 and 115. With too little room the spare part is 0
// and the columns keep their own widths, so the table scrolls sideways.
QList<int> KeywordTable::shownWidths(const KeywordsState& state, int room) {
  QList<int> widths;
  widths.reserve(state.visibleColumns.size());
  double sum = 0;
  for (const KeywordColumnBo column : state.visibleColumns) sum += width(state, column);
  const double free = std::max(0.0, double(room - kCheckWidth - kFavoriteWidth) - sum);
  // Running totals rounded, so the rounding never adds up to a pixel too many or too few.
  double edge = 0;
  int drawn = 0;
  for (const KeywordColumnBo column : state.visibleColumns) {
    const double own = width(state, column);
    // The check on sum avoids a division by zero when every column has width 0.
    edge += own + (sum > 0 ? free * own / sum : 0);
    const int next = int(std::round(edge));
    widths << std::max(0, next - drawn);
    drawn = next;
  }
  return widths;
}

// Gives the header box its state: false for none, true for all, no value for some. Two selected
// out of three visible gives no value. Selected keywords that are not on this page do not count,
// and the set makes a uuid listed twice count once.
std::optional<bool> KeywordTable::selectionValue(const KeywordsState& state) {
  QSet<QString> visible;
  if (state.page)
    for (const TrackedKeywordBo& item : state.page->items) visible.insert(item.uuid);
  int selected = 0;
  for (const QString& uuid : visible)
    if (state.selectedIds.contains(uuid)) ++selected;
  // Tested before the comparison with the size, since on an empty page 0 selected of 0 visible
  // would otherwise read as everything selected.
  if (selected == 0) return false;
  if (selected == visible.size()) return true;
  return std::nullopt;
}

// The keyword "foto" at rank 7 is read out as "foto, ranking 7".
QString KeywordTable::rowLabel(const TrackedKeywordBo& keyword) {
  return keyword.keyword + QStringLiteral(", ranking ") +
         (keyword.rank ? QString::number(*keyword.rank) : QStringLiteral("sin ranking"));
}

// Points of 0 or less stand for no rank and are drawn as 256, so {3, 0, 10} becomes {3, 256, 10}.
// As the sparkline treats lower as better, such a point lands at the bad end instead of looking
// like a top rank.
QList<double> KeywordTable::trendValues(const QList<int>& trend) {
  QList<double> values;
  values.reserve(trend.size());
  for (const int point : trend) values << (point <= 0 ? kKeywordTableNoRankTrend : point);
  return values;
}

KeywordTable::KeywordTable(Params params, QWidget* parent) : QWidget(parent), m_params(std::move(params)) {
  setObjectName(QStringLiteral("keyword-table"));
  // The header lies inside a clipping widget as wide as the table, so it can be wider than the
  // view and be shifted sideways under it.
  m_headerClip = new QWidget(this);
  m_headerClip->setObjectName(QStringLiteral("keyword-table-header"));
  m_header = new QWidget(m_headerClip);

  m_body = new QScrollArea(this);
  m_body->setObjectName(QStringLiteral("keyword-table-body"));
  m_body->setFrameShape(QFrame::NoFrame);
  // layoutOnce sizes the content itself; a resizable scroll area would override that.
  m_body->setWidgetResizable(false);
  m_body->verticalScrollBar()->setStyleSheet(qvThinScrollBarStyle(Qt::Vertical, 8));
  m_body->horizontalScrollBar()->setStyleSheet(qvThinScrollBarStyle(Qt::Horizontal, 8));
  m_body->viewport()->setAutoFillBackground(false);
  // Made without a parent because setWidget below hands it to the scroll area, which then owns it.
  m_content = new QWidget();
  m_content->setObjectName(QStringLiteral("keyword-table-rows"));
  m_body->setWidget(m_content);
  // The rows stand on the card they are shown in.
  m_body->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  m_content->setAutoFillBackground(false);
  m_empty = createQvTextLabel(tokens::bodyMedium, tokens::secondaryText, m_content);
  m_empty->setObjectName(QStringLiteral("keyword-table-empty"));
  m_empty->setText(QStringLiteral("No hay resultados para estos filtros."));
  m_empty->setAlignment(Qt::AlignCenter);

  m_busyBar = new QvProgressBar({}, this);
  m_busyBar->setObjectName(QStringLiteral("keyword-table-busy"));

  // The list's room is known only once it is shown; a table laid out while hidden saw another.
  m_body->viewport()->installEventFilter(this);
  // Keeps the header above its columns: scrolling 120 pixels to the right moves it to x = -120.
  connect(m_body->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) { m_header->move(-value, 0); });
  // Rows exist only near the view, so every vertical scroll step has to fill in the ones coming
  // up.
  connect(m_body->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { buildVisibleRows(); });
  // The first pass must be a rebuild, as it creates the header controls that updateHeader later
  // takes for granted.
  apply(true);
}

void KeywordTable::setParams(Params params) {
  // Compared before the new parameters are moved in, while the old ones are still there. Only a
  // change in the columns or their widths calls for a full rebuild; anything else updates existing
  // widgets.
  const bool columns = params.state.visibleColumns != m_params.state.visibleColumns ||
                       params.state.columnWidths != m_params.state.columnWidths;
  m_params = std::move(params);
  apply(columns);
}

// Returns a reference, so a table without a page needs a lasting empty list to refer to. A
// reference into the page holds only until the next setParams.
const QList<TrackedKeywordBo>& KeywordTable::items() const {
  static const QList<TrackedKeywordBo> none;
  return m_params.state.page ? m_params.state.page->items : none;
}

SortableKeywordHeader* KeywordTable::header(KeywordColumnBo column) const {
  for (SortableKeywordHeader* header : m_headers)
    if (header->property("column").toInt() == int(column)) return header;
  return nullptr;
}

// Null for an index off the page, and also for a row on the page that is too far from the view to
// have been built.
KeywordTable::Row* KeywordTable::row(int index) const {
  if (index < 0 || index >= m_keys.size()) return nullptr;
  return m_built.value(m_keys[index]);
}

void KeywordTable::buildHeader() {
  // The old header goes later: one of its controls may be the one whose press led here.
  for (QObject* child : m_header->children()) {
    if (auto* widget = qobject_cast<QWidget*>(child)) widget->hide();
    child->deleteLater();
  }
  m_headers.clear();
  // The handlers hold a guarded pointer and look the cubit up at the moment of the press, so they
  // do nothing if the table or the cubit is no longer there.
  QPointer<KeywordTable> self(this);
  m_headerCheck = new QvCheckbox({.value = selectionValue(m_params.state),
                                  .enabled = true,
                                  .onChanged =
                                      [self](std::optional<bool>) {
                                        if (!self) return;
                                        if (KeywordsCubit* cubit = lookup<KeywordsCubit>(self)) cubit->selectVisible();
                                      }},
                                 m_header);
  m_headerCheck->setObjectName(QStringLiteral("keyword-table-select-visible"));
  m_headerCheck->setAccessibleName(QStringLiteral("Seleccionar visibles"));
  m_headerCheck->setGeometry((kCheckWidth - QvCheckbox::kSize) / 2, (kHeaderHeight - QvCheckbox::kSize) / 2,
                             QvCheckbox::kSize, QvCheckbox::kSize);
  for (const KeywordColumnBo column : m_params.state.visibleColumns) {
    auto* header = new SortableKeywordHeader({.column = column,
                                              .ordering = m_params.state.ordering,
                                              .onChanged =
                                                  [self](KeywordSortBo ordering) {
                                                    if (!self) return;
                                                    if (KeywordsCubit* cubit = lookup<KeywordsCubit>(self))
                                                      detach(cubit->changeOrdering(ordering));
                                                  }},
                                             m_header);
    // This property is how header() finds a column's header again and what the sort below
    // compares.
    header->setProperty("column", int(column));
    header->setObjectName(QStringLiteral("keyword-header-") + valueName(column));
    m_headers << header;
  }
  // Assistive technologies go through the headers in the columns' order.
  QList<SortableKeywordHeader*> ordered = m_headers;
  // Sorts a copy by the columns' enum values. m_headers itself keeps the order of visibleColumns,
  // which layoutOnce needs to pair each header with its width.
  std::sort(ordered.begin(), ordered.end(), [](SortableKeywordHeader* a, SortableKeywordHeader* b) {
    return a->property("column").toInt() < b->property("column").toInt();
  });
  for (int i = 1; i < ordered.size(); ++i) QWidget::setTabOrder(ordered[i - 1], ordered[i]);
  // Children added to a parent that is already visible stay hidden until shown, which matters on
  // every rebuild after the table has appeared.
  m_headerCheck->show();
  for (SortableKeywordHeader* header : std::as_const(m_headers)) header->show();
}

// Changes the existing controls in place, so a header that has the keyboard focus keeps it while
// the ordering or the selection changes.
void KeywordTable::updateHeader() {
  QvCheckbox::Params check = m_headerCheck->params();
  check.value = selectionValue(m_params.state);
  m_headerCheck->setParams(std::move(check));
  for (SortableKeywordHeader* header : std::as_const(m_headers)) {
    SortableKeywordHeader::Params params = header->params();
    if (params.ordering == m_params.state.ordering) continue;
    params.ordering = m_params.state.ordering;
    header->setParams(std::move(params));
  }
}

void KeywordTable::apply(bool rebuild) {
  if (rebuild) {
    ++m_rebuilds;
    buildHeader();
    // Every row has a box per column: they are made again for the new columns.
    for (const QString& key : QStringList(m_built.keys())) dropRow(key);
    // Makes the next layout see the widths as changed, which is what gives the new headers their
    // positions.
    m_widths.clear();
  } else {
    updateHeader();
  }
  m_busyBar->setVisible(m_params.busy);

  QStringList keys;
  keys.reserve(items().size());
  QHash<QString, int> seen;
  for (const TrackedKeywordBo& item : items()) {
    // Each row needs a key of its own even if a uuid is listed twice: the first "a" keeps the key
    // "a", the second becomes "a", a line break and "1".
    const int repeat = seen[item.uuid]++;
    keys << (repeat == 0 ? item.uuid : item.uuid + QLatin1Char('\n') + QString::number(repeat));
  }
  // Keywords that were not on the page before, in the same market: just added, or another page.
  // Rows that only moved up from the next page behind the last row kept (keywords removed above
  // them) arrived nowhere the user was looking: following them would pull the user's place away.
  std::optional<int> arrived;
  const std::optional<QString> context = m_params.state.contextUuid;
  // Skipped on the first pass, without a context and after a change of context, as there is then
  // no earlier page to compare with. m_indexOf still describes the old page here, so this must run
  // before syncRows.
  if (m_built0 && context && m_shownContext == context) {
    // Only new keys ahead of the last kept row count. From A B C to X A B C the last kept index is
    // 3 and X arrives at 0. From A B C to B C D it is 1, so D at 2 is passed over. If nothing was
    // kept, the first row of the page counts as arrived.
    int lastKept = -1;
    for (int index = 0; index < keys.size(); ++index)
      if (m_indexOf.contains(keys[index])) lastKept = index;
    const int end = lastKept < 0 ? int(keys.size()) : lastKept;
    for (int index = 0; index < end; ++index) {
      if (!m_indexOf.contains(keys[index])) {
        arrived = index;
        break;
      }
    }
  }
  // Another app or market: its page starts at the top left corner, not where the last one was left.
  const bool otherContext = m_built0 && m_shownContext != context;
  m_built0 = true;
  m_shownContext = context;
  // Must come before the scroll bars are moved: a changed value calls buildVisibleRows, which
  // combines the new items with m_keys and m_indexOf.
  syncRows(keys);
  if (otherContext) {
    m_body->horizontalScrollBar()->setValue(0);
    m_body->verticalScrollBar()->setValue(0);
  }
  layoutContent();
  // Comes after the layout, because the list can scroll only within the height the content has
  // been given.
  if (arrived) reveal(*arrived);
}

// Points the existing rows at the new page: rows whose key is gone are dropped, the others are
// refreshed and moved to their new index. It creates no rows; buildVisibleRows adds missing ones
// near the view.
void KeywordTable::syncRows(const QStringList& keys) {
  m_keys = keys;
  m_indexOf.clear();
  m_indexOf.reserve(keys.size());
  for (int index = 0; index < keys.size(); ++index) m_indexOf.insert(keys[index], index);
  const QList<TrackedKeywordBo>& rows = items();
  for (const QString& key : QStringList(m_built.keys())) {
    const auto found = m_indexOf.constFind(key);
    if (found == m_indexOf.constEnd()) {
      dropRow(key);
      continue;
    }
    Row* row = m_built.value(key);
    const TrackedKeywordBo& keyword = rows[*found];
    row->refresh(keyword, m_params.state.selectedIds.contains(keyword.uuid), m_params.busy);
    // A row's position follows from its index alone, and its object name carries that index too,
    // so both change together.
    const QPoint place(0, *found * kRowHeight);
    if (row->pos() != place) {
      row->move(place);
      row->setObjectName(QStringLiteral("keyword-row-%1").arg(*found));
    }
  }
}

// The entry leaves m_built at once, so a new row can be built under the same key while the old
// widget still waits for deletion. An unknown key is ignored.
void KeywordTable::dropRow(const QString& key) {
  Row* row = m_built.take(key);
  if (!row) return;
  // Later: the row may be the one whose click led here.
  row->hide();
  row->deleteLater();
}

void KeywordTable::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutContent();
}

// Catches resizes of the viewport that do not come with a resize of the table, such as a scroll
// bar appearing. The event is passed on, not consumed.
bool KeywordTable::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_body->viewport() && event->type() == QEvent::Resize) layoutContent();
  return QWidget::eventFilter(watched, event);
}

void KeywordTable::layoutContent() {
  // Placing the rows may show or hide a scroll bar, which resizes the list's room again: that
  // resize lays out once more after this pass, not inside it.
  if (m_layingOut) {
    m_layoutAgain = true;
    return;
  }
  m_layingOut = true;
  // Another pass runs only if a resize arrived during the last one. The limit of three ends the
  // case where a scroll bar shows and hides in turn, each time changing the room that decides
  // about it.
  for (int pass = 0; pass < 3; ++pass) {
    m_layoutAgain = false;
    layoutOnce();
    if (!m_layoutAgain) break;
  }
  m_layingOut = false;
}

void KeywordTable::layoutOnce() {
  const int room = QWidget::width();
  m_headerClip->setGeometry(0, 0, room, kHeaderHeight);
  m_body->setGeometry(0, kHeaderHeight, room, std::max(0, height() - kHeaderHeight));
  m_busyBar->setGeometry(0, 0, room, 2);
  m_busyBar->raise();

  // Read after the list has been given its geometry, since a vertical scroll bar makes the
  // viewport narrower than the table.
  const int available = m_body->viewport()->width();
  // The columns fill at least the view; if they need more, the content becomes wider than the
  // viewport and scrolls sideways.
  const int tableWidth = std::max(available, columnsWidth(m_params.state));
  const QList<int> widths = shownWidths(m_params.state, tableWidth);
  const bool widthsChanged = widths != m_widths;
  m_widths = widths;
  if (widthsChanged) {
    int x = kCheckWidth + kFavoriteWidth;
    for (int i = 0; i < m_headers.size() && i < m_widths.size(); ++i) {
      // The gap taken off here matches the right margin of the cell boxes in the rows, so header
      // and cell end at the same x.
      m_headers[i]->setGeometry(x, 0, std::max(0, m_widths[i] - kCellGap), kHeaderHeight);
      x += m_widths[i];
    }
  }
  if (m_header->size() != QSize(tableWidth, kHeaderHeight)) m_header->resize(tableWidth, kHeaderHeight);
  m_header->move(-m_body->horizontalScrollBar()->value(), 0);
  const bool empty = items().isEmpty();
  m_empty->setVisible(empty);
  if (empty) {
    m_content->resize(tableWidth, kKeywordTableEmptyHeight);
    // Centred in the room shown, not across the whole width of the columns.
    m_empty->setGeometry(0, 0, available, kKeywordTableEmptyHeight);
  } else {
    // The content gets the height of all rows although only a few exist, so the scroll bar covers
    // the whole page.
    m_content->resize(tableWidth, int(items().size()) * kRowHeight);
  }
  for (Row* row : std::as_const(m_built)) {
    if (row->width() != tableWidth) row->resize(tableWidth, kRowHeight);
    // Rows built later are placed by buildVisibleRows, so only a change of the widths concerns the
    // existing ones.
    if (widthsChanged) row->place(m_widths);
  }
  buildVisibleRows();
}

// Keeps exactly the rows that touch the view extended by kBuildAhead on both sides. A row that
// scrolls out of that range is deleted and later built anew from the parameters, so whatever has
// to outlast scrolling must live in the state and not in a cell.
void KeywordTable::buildVisibleRows() {
  const QList<TrackedKeywordBo>& rows = items();
  const int top = m_body->verticalScrollBar()->value() - kBuildAhead;
  const int bottom = m_body->verticalScrollBar()->value() + m_body->viewport()->height() + kBuildAhead;
  const int first = std::max(0, top / kRowHeight);
  // On an empty page this is -1, so every leftover row is dropped and the building loop does not
  // run.
  const int last = std::min(int(rows.size()) - 1, bottom / kRowHeight);
  for (const QString& key : QStringList(m_built.keys())) {
    const int index = m_indexOf.value(key, -1);
    if (index < first || index > last) dropRow(key);
  }
  const int tableWidth = m_content->width();
  for (int index = first; index <= last; ++index) {
    const QString& key = m_keys[index];
    if (m_built.contains(key)) continue;
    const TrackedKeywordBo& keyword = rows[index];
    auto* row = new Row(keyword, m_params.state.selectedIds.contains(keyword.uuid), this, m_content);
    row->setObjectName(QStringLiteral("keyword-row-%1").arg(index));
    row->setGeometry(0, index * kRowHeight, tableWidth, kRowHeight);
    // A new row has its cell boxes but no positions for them yet; it takes the widths of the last
    // layout.
    row->place(m_widths);
    row->show();
    m_built.insert(key, row);
  }
}

void KeywordTable::reveal(int index) {
  // The whole row when it fits, without moving a row that is already in view.
  m_body->ensureVisible(m_body->horizontalScrollBar()->value(), index * kRowHeight + kRowHeight / 2, 0, kRowHeight / 2);
  buildVisibleRows();
  // Sent after the rows have been built, so a receiver can already get the widget from row(index).
  Q_EMIT rowsArrived(index);
}

// --- Row ---

namespace {

// Screen readers hear a row as a selectable table row and whether it is selected.
class KeywordRowAccessible final : public QAccessibleWidget {
 public:
  explicit KeywordRowAccessible(KeywordTable::Row* row) : QAccessibleWidget(row, QAccessible::Row) {}

  // Selection is read from the row at the time of the question, so m_selected must be up to date
  // before a change is announced.
  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.selectable = true;
    state.selected = static_cast<const KeywordTable::Row*>(widget())->selected();
    return state;
  }
};

// What a column's cell shows of a keyword is the same in both versions.
bool keywordTableCellSame(KeywordColumnBo column, const TrackedKeywordBo& a, const TrackedKeywordBo& b) {
  // Decides which cells refresh has to touch. The date of a measurement counts as well, as its
  // cell is built from it: an unchanged rank registered at a new time still renews the rank cell.
  // A value outside the enum counts as changed.
  switch (column) {
    case KeywordColumnBo::keyword: return a.keyword == b.keyword;
    case KeywordColumnBo::rank: return a.rank == b.rank && a.rankRegisteredAt == b.rankRegisteredAt;
    case KeywordColumnBo::change: return a.rankChange == b.rankChange;
    case KeywordColumnBo::popularity:
      return a.popularity == b.popularity && a.popularityRegisteredAt == b.popularityRegisteredAt;
    case KeywordColumnBo::difficulty:
      return a.difficulty == b.difficulty && a.difficultyRegisteredAt == b.difficultyRegisteredAt;
    case KeywordColumnBo::trend: return a.trend == b.trend;
    case KeywordColumnBo::competitors:
      return a.competitors == b.competitors && a.competitorTotal == b.competitorTotal;
    case KeywordColumnBo::tags: return a.tags == b.tags;
    case KeywordColumnBo::note: return a.note == b.note;
  }
  return false;
}

// The tooltip names what a press will do, while the icon shows the present state.
QvIconButton::Params keywordTableFavoriteParams(bool favorite, bool busy, std::function<void()> onPressed) {
  return {.icon = favorite ? QvIcon::star : QvIcon::starOutline,
          .tooltip = favorite ? QStringLiteral("Quitar favorito") : QStringLiteral("Marcar favorita"),
          .onPressed = std::move(onPressed),
          .tone = QvButtonTone::ghost,
          .size = QvButtonSize::small,
          .enabled = !busy};
}

}  // namespace

KeywordTable::Row::Row(const TrackedKeywordBo& keyword, bool selected, KeywordTable* table, QWidget* parent)
    : QWidget(parent),
      m_table(table),
      m_keyword(keyword),
      m_selected(selected),
      m_busy(table->params().busy),
      m_columns(table->params().state.visibleColumns) {
  // Has to be registered for rows to be reported to screen readers through KeywordRowAccessible,
  // and so with their selection.
  installQvAccessibleFactory<KeywordTable::Row, KeywordRowAccessible>();
  setAccessibleName(rowLabel(keyword));
  setProperty("selected", m_selected);
  QPointer<Row> self(this);
  // Can be captured for the row's whole life: a row is kept only under its key, which is derived
  // from this uuid, so refresh brings other values but the same keyword.
  const QString uuid = keyword.uuid;

  m_check = new QvCheckbox({.value = m_selected,
                            .enabled = !m_busy,
                            .onChanged =
                                [self, uuid](std::optional<bool>) {
                                  if (!self) return;
                                  if (KeywordsCubit* cubit = lookup<KeywordsCubit>(self)) cubit->toggleSelection(uuid);
                                }},
                           this);
  m_check->setObjectName(QStringLiteral("keyword-row-check"));
  m_check->setAccessibleName(QStringLiteral("Seleccionar ") + keyword.keyword);
  m_check->setGeometry((kCheckWidth - QvCheckbox::kSize) / 2, (kRowHeight - QvCheckbox::kSize) / 2, QvCheckbox::kSize,
                       QvCheckbox::kSize);

  m_favorite = new QvIconButton(keywordTableFavoriteParams(keyword.isFavorite, m_busy,
                                                           [self, uuid] {
                                                             if (!self) return;
                                                             QPointer<KeywordsCubit> cubit(lookup<KeywordsCubit>(self));
                                                             // Starring goes through the guard for the
                                                             // editKeyword feature, and only the action handed to
                                                             // it toggles the favourite. Row and cubit are
                                                             // checked again inside, since that action may run
                                                             // later than the press.
                                                             detach(runGuardedAction(
                                                                 QPointer<QObject>(self.data()), lookup<ExperienceCubit>(self),
                                                                 PremiumFeature::editKeyword, QStringLiteral("keyword_favorite"),
                                                                 [self, cubit, uuid] {
                                                                   if (self && cubit) detach(cubit->toggleFavorite(uuid));
                                                                 }));
                                                           }),
                                this);
  m_favorite->setObjectName(QStringLiteral("keyword-row-favorite"));
  const QSize star = m_favorite->sizeHint();
  m_favorite->setGeometry(kCheckWidth + (kFavoriteWidth - star.width()) / 2, (kRowHeight - star.height()) / 2,
                          star.width(), star.height());

  // Each cell sits in a box of its own. place positions the boxes and updateCell swaps the cell
  // inside one, so replacing a cell leaves the column's geometry alone. m_boxes follows the order
  // of the visible columns, as the widths do.
  for (const KeywordColumnBo column : m_columns) {
    auto* box = new QWidget(this);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, KeywordTable::kCellGap, 0);
    layout->setSpacing(0);
    QWidget* cell = buildCell(column, box);
    layout->addWidget(cell, 1, Qt::AlignVCenter);
    m_cells.insert(int(column), cell);
    m_boxes << box;
  }
}

// Starts behind the check and favourite areas, just as the headers do. The shorter of the two
// lists sets the limit, so a mismatch in length does not read past either.
void KeywordTable::Row::place(const QList<int>& widths) {
  int x = kCheckWidth + kFavoriteWidth;
  for (int i = 0; i < m_boxes.size() && i < widths.size(); ++i) {
    m_boxes[i]->setGeometry(x, 0, widths[i], kRowHeight);
    x += widths[i];
  }
}

// Applies only the differences. Selection and busy state are not part of the keyword, so they are
// handled before the early return for an unchanged keyword.
void KeywordTable::Row::refresh(const TrackedKeywordBo& keyword, bool selected, bool busy) {
  if (selected != m_selected) {
    m_selected = selected;
    applySelection();
  }
  if (busy != m_busy) {
    m_busy = busy;
    QvCheckbox::Params check = m_check->params();
    check.enabled = !m_busy;
    m_check->setParams(std::move(check));
    QvButton::Params star = m_favorite->params();
    star.enabled = !m_busy;
    // The parameters were read as QvButton::Params, and the qualified call hands them to that same
    // base class. Starting from the current ones keeps the press handler.
    m_favorite->QvButton::setParams(std::move(star));
    // The cast gives null when the tags column is not shown, so this step is then skipped.
    if (auto* tags = qobject_cast<KeywordTagsCell*>(cell(KeywordColumnBo::tags))) tags->setBusy(m_busy);
  }
  if (keyword == m_keyword) return;
  // The new keyword must be stored before any cell is updated, because updateCell and buildCell
  // read m_keyword. The old one is kept for the comparisons below.
  const TrackedKeywordBo before = std::exchange(m_keyword, keyword);
  if (before.keyword != keyword.keyword || before.rank != keyword.rank) setAccessibleName(rowLabel(keyword));
  if (before.keyword != keyword.keyword) m_check->setAccessibleName(QStringLiteral("Seleccionar ") + keyword.keyword);
  if (before.isFavorite != keyword.isFavorite) {
    QvButton::Params star = m_favorite->params();
    star.icon = keyword.isFavorite ? QvIcon::star : QvIcon::starOutline;
    star.tooltip = keyword.isFavorite ? QStringLiteral("Quitar favorito") : QStringLiteral("Marcar favorita");
    m_favorite->QvButton::setParams(std::move(star));
  }
  for (const KeywordColumnBo column : std::as_const(m_columns))
    if (!keywordTableCellSame(column, before, keyword)) updateCell(column, before);
}

void KeywordTable::Row::applySelection() {
  setProperty("selected", m_selected);
  QvCheckbox::Params check = m_check->params();
  check.value = m_selected;
  m_check->setParams(std::move(check));
  update();
  QAccessible::State changed;
  // In this event the flag says which part of the state changed, not its new value. Deselecting
  // sends the same event, and the listener then asks KeywordRowAccessible for the value.
  changed.selected = true;
  QAccessibleStateChangeEvent event(this, changed);
  QAccessible::updateAccessibility(&event);
}

void KeywordTable::Row::updateCell(KeywordColumnBo column, const TrackedKeywordBo& before) {
  (void)before;
  QWidget* old = cell(column);
  // No cell means that the column is not among those the row was built with.
  if (!old) return;
  // Cells a user works in change in place, so their focus and open menus stay.
  switch (column) {
    case KeywordColumnBo::keyword:
      // The casts in this switch depend on buildCell creating exactly these types for the same
      // columns; changing a type there means changing it here.
      static_cast<KeywordCellText*>(old)->setText(m_keyword.keyword);
      return;
    case KeywordColumnBo::tags:
      static_cast<KeywordTagsCell*>(old)->setKeyword(m_keyword);
      return;
    case KeywordColumnBo::note:
      static_cast<KeywordNoteCell*>(old)->setKeyword(m_keyword);
      return;
    case KeywordColumnBo::trend: {
      auto* line = static_cast<Sparkline*>(old);
      // Only the values are replaced, so the area style, the dots and the direction set in
      // buildCell stay.
      Sparkline::Params params = line->params();
      params.values = trendValues(m_keyword.trend);
      line->setParams(std::move(params));
      return;
    }
    case KeywordColumnBo::change:
      static_cast<RankChangeLabel*>(old)->setChange(m_keyword.rankChange);
      return;
    default: break;
  }
  // Measurements and pictures: a few labels, built again.
  QWidget* box = old->parentWidget();
  // Built into the same box, so the geometry that place gave the column still applies.
  QWidget* fresh = buildCell(column, box);
  box->layout()->replaceWidget(old, fresh);
  old->hide();
  old->deleteLater();
  // The box is already on screen, so the new child has to be shown explicitly; the map entry then
  // makes cell() return it.
  fresh->show();
  m_cells.insert(int(column), fresh);
  ++m_cellRebuilds;
}

QWidget* KeywordTable::Row::buildCell(KeywordColumnBo column, QWidget* box) {
  // A clock in the table's parameters takes precedence over the system clock, so the states of
  // rank, popularity and difficulty can be worked out for a given time.
  const Clock* given = m_table ? m_table->params().clock : nullptr;
  const Clock& clock = given ? *given : systemClock();
  const TrackedKeywordBo& k = m_keyword;
  switch (column) {
    case KeywordColumnBo::keyword: return new KeywordCellText(k.keyword, tokens::text, box);
    case KeywordColumnBo::rank:
      return new Metric(keywordTableNumber(k.rank), k.metricState(KeywordMetricKindBo::rank, clock),
                        k.rankRegisteredAt, box);
    case KeywordColumnBo::change: return new RankChangeLabel(k.rankChange, box);
    case KeywordColumnBo::popularity:
      return new Metric(keywordTableNumber(k.popularity), k.metricState(KeywordMetricKindBo::popularity, clock),
                        k.popularityRegisteredAt, box);
    case KeywordColumnBo::difficulty:
      return new DifficultyMetric(k.difficulty, k.metricState(KeywordMetricKindBo::difficulty, clock),
                                  k.difficultyRegisteredAt, box);
    case KeywordColumnBo::trend: {
      auto* line = new Sparkline(
          {.values = trendValues(k.trend), .variant = SparklineVariant::area, .lowerIsBetter = true, .showDots = true},
          box);
      line->setFixedHeight(kKeywordTableTrendHeight);
      line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
      return line;
    }
    case KeywordColumnBo::competitors: return new KeywordCompetitorsCell(k, box);
    case KeywordColumnBo::tags: return new KeywordTagsCell(k, m_busy, box);
    case KeywordColumnBo::note: return new KeywordNoteCell(k, box);
  }
  // Callers put the result straight into a layout, so an unexpected column yields an empty widget
  // instead of null.
  return new QWidget(box);
}

void KeywordTable::Row::mousePressEvent(QMouseEvent* event) {
  // Accepted before anything else, so a press on a busy row does not travel on to the widgets
  // behind it.
  event->accept();
  if (m_busy || !m_table) return;
  if (event->button() == Qt::RightButton) {
    // Handler and keyword are copied before the call, because the handler may bring new parameters
    // that replace both while it runs.
    const auto onContextMenu = m_table->params().onContextMenu;
    const TrackedKeywordBo keyword = m_keyword;
    if (onContextMenu) onContextMenu(keyword);
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  const Qt::KeyboardModifiers keys = event->modifiers();
  const bool range = keys.testFlag(Qt::ShiftModifier);
  // Command and Control on every platform (Qt swaps their flags on macOS).
  const bool additive = keys.testFlag(Qt::ControlModifier) || keys.testFlag(Qt::MetaModifier);
  // With Shift, Control or Command a press only changes the selection and does not open the
  // details. Shift alone passes additive as false and range as true.
  if (range || additive) {
    if (KeywordsCubit* cubit = lookup<KeywordsCubit>(this)) cubit->toggleSelection(m_keyword.uuid, additive, range);
    return;
  }
  const auto onOpenDetails = m_table->params().onOpenDetails;
  const TrackedKeywordBo keyword = m_keyword;
  if (onOpenDetails) onOpenDetails(keyword);
}

void KeywordTable::Row::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (m_selected) painter.fillRect(rect(), kSelectedFill);
  // Drawn after the selection fill, so the dividing line in the bottom pixel row stays visible on
  // selected rows too.
  painter.fillRect(QRect(0, height() - 1, width(), 1), tokens::border);
}

}  // namespace qv
