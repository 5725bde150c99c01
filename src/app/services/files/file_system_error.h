// A file-system step failed (create, read, write, rename, remove). The text names the step and the
// system's reason, never the path, because error evidence must not carry user data.
#pragma once

#include "core/stack_trace.h"

#include <QString>

#include <source_location>
#include <stdexcept>
#include <system_error>

namespace qv {

class FileSystemError : public std::runtime_error, public HasStackTrace {
 public:
  FileSystemError(const QString& operation, const QString& reason,
                  std::source_location where = std::source_location::current());
  FileSystemError(const QString& operation, const std::error_code& error,
                  std::source_location where = std::source_location::current());

  StackTrace stackTrace() const override { return m_trace; }

 private:
  StackTrace m_trace;
};

}  // namespace qv
