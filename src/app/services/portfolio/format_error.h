// Input that cannot be searched; the message is a short code ("invalid_query", "invalid_id",
// "invalid_url") that the caller turns into its own validation text.
#pragma once

#include <QString>

#include <stdexcept>

namespace qv {

class FormatError : public std::runtime_error {
 public:
  explicit FormatError(const char* code) : std::runtime_error(code) {}
  QString code() const { return QString::fromUtf8(what()); }
};

}  // namespace qv
