// Makes log data safe to write: secrets, notes, keywords and paths are replaced by key, and
// bearer tokens, JWT-shaped tokens and e-mail addresses are masked inside any text.
#pragma once

#include "core/json.h"

#include <QString>

namespace qv {

class LogRedaction {
 public:
  // Masks "Bearer <token>" (any case) as "Bearer [REDACTED]", then JWT-shaped tokens as
  // "[REDACTED_TOKEN]", then e-mail addresses as "[REDACTED_EMAIL]".
  static QString sanitize(const QString& text);

  // A copy with the same keys in the same order. The value of a sensitive key (authorization,
  // access, refresh, token, password, secret, license, note, notes, keyword, keywords, path,
  // route; any case) becomes "[REDACTED]"; texts are sanitised; nested maps and lists are
  // treated the same way all the way down, so a nested "password" is redacted too. Numbers,
  // booleans and null pass unchanged.
  static Json sanitizeMap(const Json& map);
};

}  // namespace qv
