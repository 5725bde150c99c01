// Text lengths as people count them: in characters (Unicode code points), so an emoji or any
// character outside the Basic Multilingual Plane counts one, not the two UTF-16 units it takes.
#pragma once

#include <QString>

namespace qv {

// The length of `text` in Unicode code points; a lone surrogate counts one.
qsizetype codePointCount(const QString& text);

}  // namespace qv
