// The key-value preference store shared by every preference service: typed values under free-form
// keys ("@", "." and "/" allowed), read from memory, written through one ordered queue.
#pragma once

#include "core/serial_chain.h"
#include "core/task.h"
#include "services/storage/preference_values.h"

#include <QLoggingCategory>
#include <QSet>
#include <QString>

#include <optional>

namespace qv {

// Problems of stored preferences: files set aside, refused writes, values of another type.
Q_DECLARE_LOGGING_CATEGORY(lcPreferences)

class PreferenceStore {
 public:
  virtual ~PreferenceStore() = default;
  PreferenceStore(const PreferenceStore&) = delete;
  PreferenceStore& operator=(const PreferenceStore&) = delete;

  // Synchronous. A key holding a value of another type throws PreferenceTypeError.
  std::optional<QString> getString(const QString& key) const { return m_values.string(key); }
  std::optional<bool> getBool(const QString& key) const { return m_values.boolean(key); }
  std::optional<int> getInt(const QString& key) const { return m_values.integer(key); }
  std::optional<double> getDouble(const QString& key) const { return m_values.decimal(key); }
  bool containsKey(const QString& key) const { return m_values.contains(key); }
  QSet<QString> keys() const { return m_values.keys(); }

  // Each write answers true once the change is stored durably and false when it was refused,
  // in which case the previous value stays. Writes apply strictly in call order; the store must
  // outlive the writes it has not answered yet. The program's quit waits for every write queued
  // before it (finalWrites()).
  Task<bool> setString(QString key, QString value);
  Task<bool> setBool(QString key, bool value);
  Task<bool> setInt(QString key, int value);
  Task<bool> setDouble(QString key, double value);
  Task<bool> remove(QString key);

 protected:
  explicit PreferenceStore(PreferenceValues initial = {});

  // Makes `next` durable. Answering true makes it the content read from memory; `next` stays
  // valid until the returned task completes.
  virtual Task<bool> persist(const PreferenceValues& next) = 0;

 private:
  Task<bool> apply(std::function<void(PreferenceValues&)> change);

  PreferenceValues m_values;
  SerialChain m_writes;
};

}  // namespace qv
