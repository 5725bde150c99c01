// Raised when the configuration a build carries is unusable; start-up turns it into its
// configuration failure. The message names the field, never its value.
#pragma once

#include <QString>

#include <stdexcept>

namespace qv {

class AppConfigError : public std::logic_error {
 public:
  explicit AppConfigError(const QString& message) : std::logic_error(message.toStdString()), m_message(message) {}

  const QString& message() const { return m_message; }

 private:
  QString m_message;
};

}  // namespace qv
