// The read-only table of the design system: a bordered white box with a tinted heading row, one
// line per row, no grid and no selection, scrolling vertically. Cells are plain text.
#pragma once

#include <QString>
#include <QStringList>

class QTableWidget;
class QWidget;

namespace qv {

QTableWidget* createQvDataTable(const QStringList& headers, const QString& name, QWidget* parent);
// Server text never turns into markup here; the tooltip shows the whole text.
void setQvDataTableCell(QTableWidget* table, int row, int column, const QString& text);

}  // namespace qv
