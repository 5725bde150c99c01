// Drops everything but ASCII digits from an edit.
#include "views/auth/digits_only_formatter.h"

namespace qv {

AuthInputEdit DigitsOnlyFormatter::operator()(const AuthInputEdit& edit) const {
  QString digits;
  digits.reserve(edit.text.size());
  // Only '0'..'9': other scripts' digits would pass QChar::isDigit and fail the code check.
  for (const QChar c : edit.text) {
    if (c >= u'0' && c <= u'9') digits.append(c);
  }
  const auto caret = digits.size();
  return {std::move(digits), caret};
}

}  // namespace qv
