/*
 * Builds the reading error and its field path, which grows from the inside out as enclosing
 * readers call within().
 */
#include "core/format_error.h"

namespace qv {
namespace {

std::string formatErrorDescribe(const QString& field, const QString& message) {
  return (field.isEmpty() ? message : field + QStringLiteral(": ") + message).toStdString();
}

}  // namespace

FormatError::FormatError(QString message, std::optional<QString> source, std::source_location where)
    : FormatError(std::move(message), std::move(source), QString(), StackTrace::capture(where)) {}

// The base is initialised first, so its text is made before message and field are moved from.
FormatError::FormatError(QString message, std::optional<QString> source, QString field, StackTrace trace)
    : std::runtime_error(formatErrorDescribe(field, message)),
      m_message(std::move(message)),
      m_source(std::move(source)),
      m_field(std::move(field)),
      m_trace(std::move(trace)) {}

FormatError FormatError::within(const QString& outer) const {
  QString field = outer;
  if (!m_field.isEmpty()) {
    // An index joins without a dot: within("bars") turns "[2].name" into "bars[2].name", but
    // "name" into "bars.name".
    if (!m_field.startsWith(QLatin1Char('['))) field += QLatin1Char('.');
    field += m_field;
  }
  return FormatError(m_message, m_source, field, m_trace);
}

}  // namespace qv
