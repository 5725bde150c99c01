#include "core/json.h"

#include <cmath>

namespace qv {
namespace {

const char* jsonDescribe(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "a boolean";
    case Json::value_t::string: return "a string";
    case Json::value_t::array: return "a list";
    case Json::value_t::object: return "an object";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return "a number";
    default: return "an unsupported value";
  }
}

}  // namespace

Json parseJson(const QByteArray& text) {
  try {
    return Json::parse(text.constBegin(), text.constEnd());
  } catch (const nlohmann::json::exception& error) {
    throw FormatError(QStringLiteral("Malformed JSON: %1").arg(QString::fromUtf8(error.what())));
  }
}

QByteArray jsonText(const Json& value) {
  // Invalid UTF-8 inside strings is replaced rather than thrown: writing must not fail.
  return QByteArray::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

namespace json_detail {

void throwMistyped(const char* expected, const Json& found) {
  throw FormatError(QStringLiteral("Expected %1, found %2.")
                        .arg(QLatin1String(expected), QLatin1String(jsonDescribe(found))));
}

std::int64_t readInteger(const Json& value, std::int64_t min, std::int64_t max) {
  const auto outOfRange = [&] {
    return FormatError(QStringLiteral("Number is out of range for an integer."),
                       QString::fromStdString(value.dump()));
  };
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(max)) throw outOfRange();
    return static_cast<std::int64_t>(number);
  }
  if (value.is_number_integer()) {
    const auto number = value.get<std::int64_t>();
    if (number < min || number > max) throw outOfRange();
    return number;
  }
  if (value.is_number_float()) {
    const double truncated = std::trunc(value.get<double>());
    // 2^63 itself is not representable as int64; compare against the exclusive bound.
    if (!std::isfinite(truncated) || truncated < static_cast<double>(min) ||
        truncated >= 9223372036854775808.0 || static_cast<std::int64_t>(truncated) > max) {
      throw outOfRange();
    }
    return static_cast<std::int64_t>(truncated);
  }
  throwMistyped("a number", value);
}

QString readString(const Json& value) {
  if (!value.is_string()) throwMistyped("a string", value);
  return QString::fromStdString(value.get_ref<const std::string&>());
}

}  // namespace json_detail

JsonIn::JsonIn(const Json& object) : m_object(&object) {
  if (!object.is_object()) json_detail::throwMistyped("an object", object);
}

bool JsonIn::isNull(std::string_view key) const {
  const Json* value = find(key);
  return value && value->is_null();
}

const Json* JsonIn::find(std::string_view key) const {
  const auto it = m_object->find(std::string(key));
  return it == m_object->end() ? nullptr : &*it;
}

const Json& JsonIn::present(std::string_view key) const {
  if (const Json* value = find(key)) return *value;
  throw FormatError(QStringLiteral("Required key is missing.")).within(keyName(key));
}

QString JsonIn::keyName(std::string_view key) {
  return QString::fromUtf8(key.data(), qsizetype(key.size()));
}

}  // namespace qv
