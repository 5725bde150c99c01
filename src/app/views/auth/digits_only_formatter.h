// The input rule of numeric codes: only the ASCII digits 0 to 9 survive an edit.
#pragma once

#include "views/auth/auth_input_rule.h"

namespace qv {

class DigitsOnlyFormatter {
 public:
  // The caret goes to the end of what is left, so a paste never leaves it inside the digits.
  AuthInputEdit operator()(const AuthInputEdit& edit) const;
};

}  // namespace qv
