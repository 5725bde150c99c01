// File-system errors with their throw site.
#include "services/files/file_system_error.h"

namespace qv {

// Joins step and reason as in "rename: Permission denied"; the error-code form delegates here with
// the code's message and passes `where` on, keeping the original throw site.
FileSystemError::FileSystemError(const QString& operation, const QString& reason, std::source_location where)
    : std::runtime_error((operation + QStringLiteral(": ") + reason).toStdString()),
      m_trace(StackTrace::capture(where)) {}

FileSystemError::FileSystemError(const QString& operation, const std::error_code& error, std::source_location where)
    : FileSystemError(operation, QString::fromStdString(error.message()), where) {}

}  // namespace qv
