// Typed access to the preference store's JSON object.
#include "services/storage/preference_values.h"

#include <cstdint>
#include <limits>

namespace qv {
namespace {

// The JSON library holds text as UTF-8 while QString is UTF-16, so each lookup, write and removal
// converts its key here and keys() converts back.
std::string utf8(const QString& key) { return key.toStdString(); }

// The key stays out of the message: per-user keys carry the user's e-mail.
PreferenceTypeError typeError(const char* expected) {
  return PreferenceTypeError(std::string("stored preference is not ") + expected);
}

}  // namespace

// Parentheses, not braces: a braced initialiser could wrap the object in a one-element array,
// which the check below would refuse.
PreferenceValues::PreferenceValues(nlohmann::json object) : m_values(std::move(object)) {
  if (!m_values.is_object()) throw std::invalid_argument("preference values must be a JSON object");
}

// The pointer leads into m_values, so it must be used before the next put or remove.
const nlohmann::json* PreferenceValues::find(const QString& key) const {
  auto it = m_values.find(utf8(key));
  return it == m_values.end() ? nullptr : &*it;
}

std::optional<QString> PreferenceValues::string(const QString& key) const {
  const auto* value = find(key);
  if (!value) return std::nullopt;
  if (!value->is_string()) throw typeError("text");
  return QString::fromStdString(value->get_ref<const std::string&>());
}

std::optional<bool> PreferenceValues::boolean(const QString& key) const {
  const auto* value = find(key);
  if (!value) return std::nullopt;
  if (!value->is_boolean()) throw typeError("a flag");
  return value->get<bool>();
}

std::optional<int> PreferenceValues::integer(const QString& key) const {
  const auto* value = find(key);
  if (!value) return std::nullopt;
  constexpr auto lowest = std::numeric_limits<int>::min();
  constexpr auto highest = std::numeric_limits<int>::max();
  // Unsigned comes first because is_number_integer() is also true for unsigned numbers:
  // 18446744073709551615 read as a signed 64-bit value would turn into -1 and pass the range
  // check. A number outside int, such as 3000000000, leaves its branch without returning and
  // reaches the throw, as does a fraction or 3.0.
  if (value->is_number_unsigned()) {
    const auto number = value->get<std::uint64_t>();
    if (number <= static_cast<std::uint64_t>(highest)) return static_cast<int>(number);
  } else if (value->is_number_integer()) {
    const auto number = value->get<std::int64_t>();
    if (number >= lowest && number <= highest) return static_cast<int>(number);
  }
  throw typeError("a whole number");
}

std::optional<double> PreferenceValues::decimal(const QString& key) const {
  const auto* value = find(key);
  if (!value) return std::nullopt;
  if (!value->is_number()) throw typeError("a number");
  return value->get<double>();
}

bool PreferenceValues::contains(const QString& key) const { return find(key) != nullptr; }

QSet<QString> PreferenceValues::keys() const {
  QSet<QString> keys;
  for (const auto& item : m_values.items()) keys.insert(QString::fromStdString(item.key()));
  return keys;
}

// The puts add the key or replace its value whatever type it had, so changing a key's type makes
// later reads of the old type throw.
void PreferenceValues::putString(const QString& key, const QString& value) { m_values[utf8(key)] = value.toStdString(); }
void PreferenceValues::putBool(const QString& key, bool value) { m_values[utf8(key)] = value; }
void PreferenceValues::putInt(const QString& key, int value) { m_values[utf8(key)] = value; }
void PreferenceValues::putDouble(const QString& key, double value) { m_values[utf8(key)] = value; }
// Removing an absent key changes nothing; PreferenceStore::apply() then finds equal content and
// answers true without writing.
void PreferenceValues::remove(const QString& key) { m_values.erase(utf8(key)); }

}  // namespace qv
