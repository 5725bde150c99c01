// The read-only table of the design system: a bordered white box with a tinted heading row, one
// line per row, no grid and no selection, scrolling vertically. Cells are plain text.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QTableWidget;
class QWidget;

namespace qv {

QTableWidget* createQvDataTable(const QStringList& headers, const QString& name, QWidget* parent);
// Server text never turns into markup here; the tooltip shows the whole text.
void setQvDataTableCell(QTableWidget* table, int row, int column, const QString& text);

// Lets the columns of a filled table share its width, now and whenever it is resized: each
// column wants the width of its heading and of its widest cell; while they all fit, the width
// left over is shared evenly, and when they do not, the widest columns give way first, down to
// the same width, so that a text is cut (with "…", its tooltip keeps the whole text) only when
// the table has no width left for it. Call after the cells are set.
void fitQvDataTableColumns(QTableWidget* table);
// The widths `wanted` become within `available`, as above (pure, for the tests).
QList<int> qvSharedColumnWidths(const QList<int>& wanted, int available);

}  // namespace qv
