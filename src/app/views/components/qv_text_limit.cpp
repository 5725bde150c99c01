// Cutting what was inserted beyond a field's limit.
#include "views/components/qv_text_limit.h"

#include <QPlainTextEdit>
#include <QTextCursor>

namespace qv {

void qvLimitPlainText(QPlainTextEdit* field, int maxLength) {
  const QString text = field->toPlainText();
  const int excess = int(text.size()) - maxLength;
  if (excess <= 0) return;
  // What was just inserted ends at the cursor: its tail goes, so the start of it stays.
  QTextCursor cursor = field->textCursor();
  int end = cursor.position();
  int start = end - excess;
  if (start < 0) {
    start = maxLength;
    end = int(text.size());
  }
  // A character outside the basic plane is two units: never keep half of one.
  if (start > 0 && text.at(start - 1).isHighSurrogate()) --start;
  cursor.setPosition(start);
  cursor.setPosition(end, QTextCursor::KeepAnchor);
  cursor.removeSelectedText();
  field->setTextCursor(cursor);
}

}  // namespace qv
