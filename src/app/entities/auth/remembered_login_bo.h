// The e-mail and password of the last password sign-in, kept to sign in again silently. Its text
// form never shows either value, so logs and error reports cannot leak them.
#pragma once

#include <QString>

#include <iosfwd>

class QDebug;

namespace qv {

struct RememberedLoginBo {
  QString email{};     // trimmed and lower-cased by whoever builds it
  QString password{};  // as typed

  // Always "RememberedLoginBo([REDACTED])".
  QString toString() const;

  bool operator==(const RememberedLoginBo&) const = default;
};

std::ostream& operator<<(std::ostream& out, const RememberedLoginBo& login);
QDebug operator<<(QDebug debug, const RememberedLoginBo& login);

}  // namespace qv
