// An input rule of the sign-in fields: it sees the text an edit left and where the caret ended,
// and answers the text and caret to keep.
#pragma once

#include <QString>

#include <functional>

namespace qv {

struct AuthInputEdit {
  QString text;
  qsizetype caret = 0;

  bool operator==(const AuthInputEdit&) const = default;
};

using AuthInputRule = std::function<AuthInputEdit(const AuthInputEdit&)>;

}  // namespace qv
