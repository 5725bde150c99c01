// Keeps a multi-line field within a number of characters, as QPlainTextEdit has no limit of its
// own: what was just typed or pasted beyond the limit loses its tail, so its start stays.
#pragma once

class QPlainTextEdit;

namespace qv {

// Call from the field's textChanged; nothing happens while the text is within `maxLength`.
void qvLimitPlainText(QPlainTextEdit* field, int maxLength);

}  // namespace qv
