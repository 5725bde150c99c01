// The error raised when outside data (a wire object, a stored record, a timestamp) cannot be read.
// Services never let it out: their guard maps it like any other exception.
#pragma once

#include "core/stack_trace.h"

#include <QString>

#include <optional>
#include <source_location>
#include <stdexcept>

namespace qv {

class FormatError : public std::runtime_error, public HasStackTrace {
 public:
  explicit FormatError(QString message, std::optional<QString> source = std::nullopt,
                       std::source_location where = std::source_location::current());

  // The reason, without the field path.
  const QString& message() const { return m_message; }
  // The offending input, when it helps (a number out of range).
  const std::optional<QString>& source() const { return m_source; }
  // Where in a JSON document the problem sits ("error.details[0].code"); empty at the top.
  const QString& field() const { return m_field; }
  StackTrace stackTrace() const override { return m_trace; }

  // The same error one level further out: `outer` ("error", "[0]") is put before the path.
  FormatError within(const QString& outer) const;

 private:
  FormatError(QString message, std::optional<QString> source, QString field, StackTrace trace);

  QString m_message;
  std::optional<QString> m_source;
  QString m_field;
  StackTrace m_trace;
};

}  // namespace qv
