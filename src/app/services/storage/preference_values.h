// The content of the preference store as one JSON object, and the rules for reading a stored
// value as text, flag, whole number or decimal number.
#pragma once

#include <QSet>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>

namespace qv {

// A typed read met a value of another type (a hand-edited file, or a key reused by mistake).
class PreferenceTypeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class PreferenceValues {
 public:
  PreferenceValues() = default;
  // Throws std::invalid_argument unless `object` is a JSON object.
  explicit PreferenceValues(nlohmann::json object);

  // Absent keys give no value; a present value of another type throws PreferenceTypeError.
  // A whole number also reads as a decimal; nothing else converts.
  std::optional<QString> string(const QString& key) const;
  std::optional<bool> boolean(const QString& key) const;
  std::optional<int> integer(const QString& key) const;
  std::optional<double> decimal(const QString& key) const;

  bool contains(const QString& key) const;
  QSet<QString> keys() const;

  void putString(const QString& key, const QString& value);
  void putBool(const QString& key, bool value);
  void putInt(const QString& key, int value);
  void putDouble(const QString& key, double value);
  void remove(const QString& key);

  const nlohmann::json& json() const { return m_values; }
  bool operator==(const PreferenceValues&) const = default;

 private:
  const nlohmann::json* find(const QString& key) const;

  nlohmann::json m_values = nlohmann::json::object();
};

}  // namespace qv
