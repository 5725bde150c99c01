// Building the design system's read-only table.
#include "views/components/qv_data_table.h"

#include "views/components/qv_style_sheet.h"
#include "views/components/qv_text_label.h"
#include "views/components/qv_tokens.h"

#include <QHeaderView>
#include <QTableWidget>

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

// Table cells are plain text: server text never turns into markup here.
void setQvDataTableCell(QTableWidget* table, int row, int column, const QString& text) {
  auto* item = new QTableWidgetItem(text);
  item->setToolTip(qvPlainToolTip(text));
  table->setItem(row, column, item);
}

}  // namespace qv
