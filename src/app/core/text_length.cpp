/*
 * A high surrogate followed by a low one advances twice but counts once.
 */
#include "core/text_length.h"

namespace qv {

qsizetype codePointCount(const QString& text) {
  qsizetype count = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
    ++count;
  }
  return count;
}

}  // namespace qv
