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

constexpr int kKeywordTableArrow = 17;
constexpr int kKeywordTableArrowGap = 4;
constexpr int kKeywordTableEmptyHeight = 96;
constexpr int kKeywordTableTrendHeight = 30;
constexpr int kKeywordTableNoRankTrend = 256;
constexpr tokens::TextStyle kKeywordTableHeaderStyle{11, 700, 16, tokens::secondaryText};
const QColor kKeywordTableNoticeAmber(0xF5, 0xA6, 0x23);

// A column's box in a row or the header: the cell, then a gap at its right.
QWidget* keywordTableCellBox(QWidget* cell, int width, int height, QWidget* parent) {
  auto* box = new QWidget(parent);
  box->setFixedSize(width, height);
  auto* layout = new QHBoxLayout(box);
  layout->setContentsMargins(0, 0, KeywordTable::kCellGap, 0);
  layout->setSpacing(0);
  cell->setParent(box);
  layout->addWidget(cell, 1, Qt::AlignVCenter);
  return box;
}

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
  row->addWidget(new QvGlyph({.icon = QvIcon::info, .size = 16, .color = kKeywordTableNoticeAmber, .tooltip = m_text}, this),
                 0, Qt::AlignTop);
  QLabel* label = createQvTextLabel(tokens::bodySmall, tokens::text, this);
  label->setText(m_text);
  label->setWordWrap(true);
  row->addWidget(label, 1);
  setAccessibleName(m_text);
}

void Notice::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QColor fill = kKeywordTableNoticeAmber;
  fill.setAlphaF(0.10);
  painter.fillRect(rect(), fill);
}

// --- SortableKeywordHeader ---

std::optional<std::pair<KeywordSortBo, KeywordSortBo>> SortableKeywordHeader::sortPair(KeywordColumnBo column) {
  using S = KeywordSortBo;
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

QString SortableKeywordHeader::accessibleLabel(KeywordColumnBo column, KeywordSortBo ordering) {
  QString label = QStringLiteral("Ordenar por ") + title(column);
  const auto pair = sortPair(column);
  if (pair && ordering == pair->first) label += QStringLiteral(", ascendente");
  if (pair && ordering == pair->second) label += QStringLiteral(", descendente");
  return label;
}

std::optional<KeywordSortBo> SortableKeywordHeader::nextOrdering(KeywordColumnBo column, KeywordSortBo ordering) {
  const auto pair = sortPair(column);
  if (!pair) return std::nullopt;
  return ordering == pair->first ? pair->second : pair->first;
}

SortableKeywordHeader::SortableKeywordHeader(Params params, QWidget* parent)
    : QvPressableWidget(QAccessible::Button, parent), m_params(std::move(params)) {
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

void SortableKeywordHeader::apply() {
  setPressable(canPress());
  setAccessibleName(accessibleLabel(m_params.column, m_params.ordering));
  update();
}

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
  const int arrowRoom = on ? kKeywordTableArrowGap + kKeywordTableArrow : 0;
  const QString shown = fontMetrics().elidedText(text, Qt::ElideRight, std::max(0, width() - arrowRoom));
  painter.setPen(color);
  painter.drawText(QRect(0, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
  if (!on) return;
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

double KeywordTable::width(const KeywordsState& state, KeywordColumnBo column) {
  const auto stored = state.columnWidths.constFind(column);
  return stored != state.columnWidths.constEnd() ? *stored : defaultWidth(column);
}

int KeywordTable::columnsWidth(const KeywordsState& state) {
  double total = kCheckWidth + kFavoriteWidth;
  for (const KeywordColumnBo column : state.visibleColumns) total += width(state, column);
  return int(std::ceil(total));
}

std::optional<bool> KeywordTable::selectionValue(const KeywordsState& state) {
  QSet<QString> visible;
  if (state.page)
    for (const TrackedKeywordBo& item : state.page->items) visible.insert(item.uuid);
  int selected = 0;
  for (const QString& uuid : visible)
    if (state.selectedIds.contains(uuid)) ++selected;
  if (selected == 0) return false;
  if (selected == visible.size()) return true;
  return std::nullopt;
}

QString KeywordTable::rowLabel(const TrackedKeywordBo& keyword) {
  return keyword.keyword + QStringLiteral(", ranking ") +
         (keyword.rank ? QString::number(*keyword.rank) : QStringLiteral("sin ranking"));
}

QList<double> KeywordTable::trendValues(const QList<int>& trend) {
  QList<double> values;
  values.reserve(trend.size());
  for (const int point : trend) values << (point <= 0 ? kKeywordTableNoRankTrend : point);
  return values;
}

KeywordTable::KeywordTable(Params params, QWidget* parent) : QWidget(parent), m_params(std::move(params)) {
  setObjectName(QStringLiteral("keyword-table"));
  m_headerClip = new QWidget(this);
  m_headerClip->setObjectName(QStringLiteral("keyword-table-header"));
  m_header = new QWidget(m_headerClip);

  m_body = new QScrollArea(this);
  m_body->setObjectName(QStringLiteral("keyword-table-body"));
  m_body->setFrameShape(QFrame::NoFrame);
  m_body->setWidgetResizable(false);
  m_body->verticalScrollBar()->setStyleSheet(qvThinScrollBarStyle(Qt::Vertical, 8));
  m_body->horizontalScrollBar()->setStyleSheet(qvThinScrollBarStyle(Qt::Horizontal, 8));
  m_body->viewport()->setAutoFillBackground(false);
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

  connect(m_body->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) { m_header->move(-value, 0); });
  connect(m_body->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { buildVisibleRows(); });
  apply();
}

void KeywordTable::setParams(Params params) {
  m_params = std::move(params);
  apply();
}

const QList<TrackedKeywordBo>& KeywordTable::items() const {
  static const QList<TrackedKeywordBo> none;
  return m_params.state.page ? m_params.state.page->items : none;
}

SortableKeywordHeader* KeywordTable::header(KeywordColumnBo column) const {
  for (SortableKeywordHeader* header : m_headers)
    if (header->property("column").toInt() == int(column)) return header;
  return nullptr;
}

void KeywordTable::apply() {
  // The header is rebuilt: a handful of widgets, and its columns follow the state's. The old ones
  // go later: one of them may be the control whose press led here.
  for (QObject* child : m_header->children()) {
    if (auto* widget = qobject_cast<QWidget*>(child)) widget->hide();
    child->deleteLater();
  }
  m_headers.clear();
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
  int x = kCheckWidth + kFavoriteWidth;
  for (const KeywordColumnBo column : m_params.state.visibleColumns) {
    const int columnWidth = int(std::round(width(m_params.state, column)));
    auto* header = new SortableKeywordHeader({.column = column,
                                              .ordering = m_params.state.ordering,
                                              .onChanged =
                                                  [self](KeywordSortBo ordering) {
                                                    if (!self) return;
                                                    if (KeywordsCubit* cubit = lookup<KeywordsCubit>(self))
                                                      detach(cubit->changeOrdering(ordering));
                                                  }},
                                             m_header);
    header->setProperty("column", int(column));
    header->setObjectName(QStringLiteral("keyword-header-") + valueName(column));
    header->setGeometry(x, 0, std::max(0, columnWidth - kCellGap), kHeaderHeight);
    m_headers << header;
    x += columnWidth;
  }
  // Assistive technologies go through the headers in the columns' order.
  QList<SortableKeywordHeader*> ordered = m_headers;
  std::sort(ordered.begin(), ordered.end(), [](SortableKeywordHeader* a, SortableKeywordHeader* b) {
    return a->property("column").toInt() < b->property("column").toInt();
  });
  for (int i = 1; i < ordered.size(); ++i) QWidget::setTabOrder(ordered[i - 1], ordered[i]);
  m_headerCheck->show();
  for (SortableKeywordHeader* header : std::as_const(m_headers)) header->show();

  m_busyBar->setVisible(m_params.busy);
  // Every row in view is built again from the new state.
  for (auto it = m_rows.begin(); it != m_rows.end();) {
    it.value()->hide();
    it.value()->deleteLater();
    it = m_rows.erase(it);
  }
  layoutContent();
}

void KeywordTable::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutContent();
}

void KeywordTable::layoutContent() {
  const int room = QWidget::width();
  m_headerClip->setGeometry(0, 0, room, kHeaderHeight);
  m_body->setGeometry(0, kHeaderHeight, room, std::max(0, height() - kHeaderHeight));
  m_busyBar->setGeometry(0, 0, room, 2);
  m_busyBar->raise();

  const int available = m_body->viewport()->width();
  const int tableWidth = std::max(available, columnsWidth(m_params.state));
  m_header->setGeometry(-m_body->horizontalScrollBar()->value(), 0, tableWidth, kHeaderHeight);
  const bool empty = items().isEmpty();
  m_empty->setVisible(empty);
  if (empty) {
    m_content->resize(tableWidth, kKeywordTableEmptyHeight);
    // Centred in the room shown, not across the whole width of the columns.
    m_empty->setGeometry(0, 0, available, kKeywordTableEmptyHeight);
  } else {
    m_content->resize(tableWidth, int(items().size()) * kRowHeight);
  }
  for (Row* row : std::as_const(m_rows)) row->resize(tableWidth, kRowHeight);
  buildVisibleRows();
}

void KeywordTable::buildVisibleRows() {
  const QList<TrackedKeywordBo>& rows = items();
  const int top = m_body->verticalScrollBar()->value() - kBuildAhead;
  const int bottom = m_body->verticalScrollBar()->value() + m_body->viewport()->height() + kBuildAhead;
  const int first = std::max(0, top / kRowHeight);
  const int last = std::min(int(rows.size()) - 1, bottom / kRowHeight);
  for (auto it = m_rows.begin(); it != m_rows.end();) {
    if (it.key() < first || it.key() > last) {
      // Later: the row may be the one whose click led here.
      it.value()->hide();
      it.value()->deleteLater();
      it = m_rows.erase(it);
    } else {
      ++it;
    }
  }
  const int tableWidth = m_content->width();
  for (int index = first; index <= last; ++index) {
    if (m_rows.contains(index)) continue;
    auto* row = new Row(rows[index], m_params, m_content);
    row->setObjectName(QStringLiteral("keyword-row-%1").arg(index));
    row->setGeometry(0, index * kRowHeight, tableWidth, kRowHeight);
    row->show();
    m_rows.insert(index, row);
  }
}

// --- Row ---

namespace {

// Screen readers hear a row as a selectable table row and whether it is selected.
class KeywordRowAccessible final : public QAccessibleWidget {
 public:
  explicit KeywordRowAccessible(KeywordTable::Row* row) : QAccessibleWidget(row, QAccessible::Row) {}

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.selectable = true;
    state.selected = static_cast<const KeywordTable::Row*>(widget())->selected();
    return state;
  }
};

}  // namespace

KeywordTable::Row::Row(const TrackedKeywordBo& keyword, const KeywordTable::Params& params, QWidget* parent)
    : QWidget(parent),
      m_keyword(keyword),
      m_selected(params.state.selectedIds.contains(keyword.uuid)),
      m_busy(params.busy),
      m_onOpenDetails(params.onOpenDetails),
      m_onContextMenu(params.onContextMenu) {
  installQvAccessibleFactory<KeywordTable::Row, KeywordRowAccessible>();
  setAccessibleName(rowLabel(keyword));
  setProperty("selected", m_selected);
  QPointer<Row> self(this);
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

  m_favorite = new QvIconButton(
      {.icon = keyword.isFavorite ? QvIcon::star : QvIcon::starOutline,
       .tooltip = keyword.isFavorite ? QStringLiteral("Quitar favorito") : QStringLiteral("Marcar favorita"),
       .onPressed =
           [self, uuid] {
             if (!self) return;
             QPointer<KeywordsCubit> cubit(lookup<KeywordsCubit>(self));
             detach(runGuardedAction(QPointer<QObject>(self.data()), lookup<ExperienceCubit>(self), PremiumFeature::editKeyword,
                                     QStringLiteral("keyword_favorite"), [self, cubit, uuid] {
                                       if (self && cubit) detach(cubit->toggleFavorite(uuid));
                                     }));
           },
       .tone = QvButtonTone::ghost,
       .size = QvButtonSize::small,
       .enabled = !m_busy},
      this);
  m_favorite->setObjectName(QStringLiteral("keyword-row-favorite"));
  const QSize star = m_favorite->sizeHint();
  m_favorite->setGeometry(kCheckWidth + (kFavoriteWidth - star.width()) / 2, (kRowHeight - star.height()) / 2,
                          star.width(), star.height());

  int x = kCheckWidth + kFavoriteWidth;
  for (const KeywordColumnBo column : params.state.visibleColumns) {
    const int columnWidth = int(std::round(KeywordTable::width(params.state, column)));
    QWidget* cell = buildCell(column, params);
    m_cells.insert(int(column), cell);
    QWidget* box = keywordTableCellBox(cell, columnWidth, kRowHeight, this);
    box->move(x, 0);
    x += columnWidth;
  }
}

QWidget* KeywordTable::Row::buildCell(KeywordColumnBo column, const KeywordTable::Params& params) {
  const Clock& clock = params.clock ? *params.clock : systemClock();
  const TrackedKeywordBo& k = m_keyword;
  switch (column) {
    case KeywordColumnBo::keyword: return new KeywordCellText(k.keyword, tokens::text, this);
    case KeywordColumnBo::rank:
      return new Metric(keywordTableNumber(k.rank), k.metricState(KeywordMetricKindBo::rank, clock),
                        k.rankRegisteredAt, this);
    case KeywordColumnBo::change: return new RankChangeLabel(k.rankChange, this);
    case KeywordColumnBo::popularity:
      return new Metric(keywordTableNumber(k.popularity), k.metricState(KeywordMetricKindBo::popularity, clock),
                        k.popularityRegisteredAt, this);
    case KeywordColumnBo::difficulty:
      return new DifficultyMetric(k.difficulty, k.metricState(KeywordMetricKindBo::difficulty, clock),
                                  k.difficultyRegisteredAt, this);
    case KeywordColumnBo::trend: {
      auto* line = new Sparkline(
          {.values = trendValues(k.trend), .variant = SparklineVariant::area, .lowerIsBetter = true, .showDots = true},
          this);
      line->setFixedHeight(kKeywordTableTrendHeight);
      line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
      return line;
    }
    case KeywordColumnBo::competitors: return new KeywordCompetitorsCell(k, this);
    case KeywordColumnBo::tags: return new KeywordTagsCell(k, params.busy, this);
    case KeywordColumnBo::note: {
      auto* cell = new QWidget(this);
      auto* row = new QHBoxLayout(cell);
      row->setContentsMargins(0, 0, 0, 0);
      row->setSpacing(2);
      auto* text = new KeywordCellText(k.note.value_or(QStringLiteral("—")),
                                       k.note ? tokens::text : tokens::secondaryText, cell);
      text->setObjectName(QStringLiteral("keyword-note-text"));
      row->addWidget(text, 1);
      QPointer<Row> self(this);
      auto* edit = new QvIconButton({.icon = QvIcon::editNote,
                                     .tooltip = QStringLiteral("Editar nota"),
                                     .onPressed =
                                         [self] {
                                           if (self) detach(showNoteDialog(self, self->m_keyword));
                                         },
                                     .tone = QvButtonTone::ghost,
                                     .size = QvButtonSize::small},
                                    cell);
      edit->setObjectName(QStringLiteral("keyword-note-edit"));
      row->addWidget(edit);
      return cell;
    }
  }
  return new QWidget(this);
}

void KeywordTable::Row::mousePressEvent(QMouseEvent* event) {
  event->accept();
  if (m_busy) return;
  if (event->button() == Qt::RightButton) {
    const auto onContextMenu = m_onContextMenu;
    if (onContextMenu) onContextMenu(m_keyword);
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  const Qt::KeyboardModifiers keys = event->modifiers();
  const bool range = keys.testFlag(Qt::ShiftModifier);
  // Command and Control on every platform (Qt swaps their flags on macOS).
  const bool additive = keys.testFlag(Qt::ControlModifier) || keys.testFlag(Qt::MetaModifier);
  if (range || additive) {
    if (KeywordsCubit* cubit = lookup<KeywordsCubit>(this)) cubit->toggleSelection(m_keyword.uuid, additive, range);
    return;
  }
  const auto onOpenDetails = m_onOpenDetails;
  if (onOpenDetails) onOpenDetails(m_keyword);
}

void KeywordTable::Row::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (m_selected) painter.fillRect(rect(), kSelectedFill);
  painter.fillRect(QRect(0, height() - 1, width(), 1), tokens::border);
}

}  // namespace qv
