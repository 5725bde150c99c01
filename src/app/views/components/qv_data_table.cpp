// Building the design system's read-only table.
#include "views/components/qv_data_table.h"

#include "views/components/qv_style_sheet.h"
#include "views/components/qv_text_label.h"
#include "views/components/qv_tokens.h"

#include <QEvent>
#include <QHeaderView>
#include <QTableWidget>

#include <algorithm>
#include <numeric>

namespace qv {

QTableWidget* createQvDataTable(const QStringList& headers, const QString& name, QWidget* parent) {
  auto* table = new QTableWidget(0, static_cast<int>(headers.size()), parent);
  table->setObjectName(name);
  table->setHorizontalHeaderLabels(headers);
  table->verticalHeader()->hide();
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setSelectionMode(QAbstractItemView::NoSelection);
  table->setFocusPolicy(Qt::NoFocus);
  table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  table->setWordWrap(false);
  table->setShowGrid(false);
  table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  table->horizontalHeader()->setStretchLastSection(true);
  table->verticalHeader()->setDefaultSectionSize(32);
  table->setStyleSheet(QStringLiteral(
      "QTableWidget { border: 1px solid %1; border-radius: 8px; background: %2; }"
      "QTableWidget::item { padding-left: 8px; border-bottom: 1px solid %1; }"
      "QHeaderView::section { background: %3; color: %4; font-weight: 600; padding: 6px 8px; border: none;"
      " border-bottom: 1px solid %1; }")
                           .arg(qvCss(tokens::border), qvCss(tokens::white), qvCss(tokens::pageBackground),
                                qvCss(tokens::secondaryText)));
  return table;
}

namespace {

// Shares the viewport's width among the columns whenever the viewport changes size.
class QvDataTableColumnFitter final : public QObject {
 public:
  QvDataTableColumnFitter(QTableWidget* table, QList<int> wanted)
      : QObject(table->viewport()), m_table(table), m_viewport(table->viewport()), m_wanted(std::move(wanted)) {
    m_viewport->installEventFilter(this);
  }

  void fit() {
    m_fittedWidth = m_viewport->width();
    const QList<int> widths = qvSharedColumnWidths(m_wanted, m_fittedWidth);
    for (int column = 0; column < widths.size(); ++column) m_table->setColumnWidth(column, widths[column]);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The type first: while the table goes, its viewport still sends events, and the table is
    // no longer whole.
    // A width change can also reach the viewport while it is hidden (a scroll bar that appears
    // as the table is shown again); the paint that follows catches it before anything is drawn.
    const bool sized = event->type() == QEvent::Resize || event->type() == QEvent::Paint;
    if (sized && watched == m_viewport && m_viewport->width() != m_fittedWidth) fit();
    return false;
  }

 private:
  QTableWidget* m_table;
  QWidget* m_viewport;
  QList<int> m_wanted;
  int m_fittedWidth = -1;
};

}  // namespace

QList<int> qvSharedColumnWidths(const QList<int>& wanted, int available) {
  QList<int> widths = wanted;
  if (widths.isEmpty()) return widths;
  available = std::max(0, available);
  const int total = std::accumulate(wanted.begin(), wanted.end(), 0);
  if (total <= available) {
    // The free width goes to every column alike; the last takes the pixels left by the division.
    const int extra = available - total;
    const int share = extra / int(widths.size());
    for (int& width : widths) width += share;
    widths.last() += extra - share * int(widths.size());
    return widths;
  }
  // The widest give way first: find the cap under which the columns fill the width exactly.
  QList<int> sorted = wanted;
  std::sort(sorted.begin(), sorted.end());
  int below = 0;  // the width of the columns narrower than the cap
  int cap = 0;
  for (int i = 0; i < sorted.size(); ++i) {
    const int rest = int(sorted.size()) - i;
    cap = (available - below) / rest;
    if (cap <= sorted[i]) break;
    below += sorted[i];
  }
  int used = 0;
  for (int& width : widths) {
    width = std::min(width, cap);
    used += width;
  }
  // The pixels lost to the division go to the capped columns, one each.
  for (int i = 0; i < widths.size() && used < available; ++i) {
    if (wanted[i] > widths[i]) {
      ++widths[i];
      ++used;
    }
  }
  return widths;
}

void fitQvDataTableColumns(QTableWidget* table) {
  QHeaderView* header = table->horizontalHeader();
  header->setStretchLastSection(false);
  header->setSectionResizeMode(QHeaderView::Fixed);
  // The view's own measure of the cells (texts and cell widgets), public on the base class.
  const QAbstractItemView* view = table;
  QList<int> wanted;
  for (int column = 0; column < table->columnCount(); ++column)
    wanted << std::max(header->sectionSizeHint(column), view->sizeHintForColumn(column));
  auto* fitter = new QvDataTableColumnFitter(table, std::move(wanted));
  fitter->fit();
}

// Table cells are plain text: server text never turns into markup here.
void setQvDataTableCell(QTableWidget* table, int row, int column, const QString& text) {
  auto* item = new QTableWidgetItem(text);
  item->setToolTip(qvPlainToolTip(text));
  table->setItem(row, column, item);
}

}  // namespace qv
