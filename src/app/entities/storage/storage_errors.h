// Exceptions of the local store and its cache. These services fail by throwing; the guards of the
// features that call them turn whatever escapes into an application error.
#pragma once

#include "core/format_error.h"

#include <QString>

#include <optional>
#include <stdexcept>

namespace qv {

// An operation reached the store in a state that does not allow it (the database is closed).
class StorageStateError : public std::logic_error {
 public:
  explicit StorageStateError(const QString& message) : std::logic_error(message.toStdString()) {}
};

// A caller passed a value the cache refuses; `name` is the parameter, `invalidValue` what was given.
class StorageArgumentError : public std::invalid_argument {
 public:
  StorageArgumentError(QString name, std::optional<QString> invalidValue, const QString& message)
      : std::invalid_argument(message.toStdString()), m_name(std::move(name)), m_invalidValue(std::move(invalidValue)) {}

  const QString& name() const { return m_name; }
  const std::optional<QString>& invalidValue() const { return m_invalidValue; }

 private:
  QString m_name;
  std::optional<QString> m_invalidValue;
};

// A stored value cannot be turned back into its business form: the shared format error, with the
// offending text as its source.
using StorageFormatError = FormatError;

// The database engine refused a step (the file cannot be opened, a statement failed, the disk is full).
class StorageEngineError : public std::runtime_error {
 public:
  explicit StorageEngineError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// The engine refused the database file's content: it is not a database or it is damaged (as
// opposed to a folder or file the process may not use, which is a plain StorageEngineError).
class StorageDamagedError : public StorageEngineError {
 public:
  using StorageEngineError::StorageEngineError;
};

// Not a failure: the local database file could not be read and was set aside for a fresh one.
// Thrown only to hand the event to the error reporter.
class LocalDatabaseReplaced : public std::runtime_error {
 public:
  explicit LocalDatabaseReplaced(const QString& reason)
      : std::runtime_error("The local database could not be read and was replaced by an empty one: " +
                           reason.toStdString()) {}
};

}  // namespace qv
