// Strict JSON readers and writers for wire objects and stored records. A reader fails the whole
// object on the first missing or mistyped required key, with the key's path in the error.
//
//   static FooDto fromJson(const Json& json) {
//     JsonIn in(json);
//     return {in.required<QString>("name"), in.optional<qint64>("count"), in.required<QList<BarDto>>("bars")};
//   }
//   Json toJson() const { return JsonOut().put("name", name).put("count", count).put("bars", bars).json(); }
#pragma once

#include "core/format_error.h"

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QList>
#include <QString>

#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace qv {

// The project's one JSON value. Insertion-ordered: a writer keeps the key order of its table, and
// a payload read and written back keeps the order it came in.
using Json = nlohmann::ordered_json;

// How deeply arrays and objects may nest in text the reader accepts. Real messages stay within a
// dozen levels; the bound keeps every later copy, write, comparison and destruction of a value
// read from outside within a small, fixed stack.
inline constexpr int kMaxJsonDepth = 256;

// Text refused as a whole, before any value is read from it. It is a FormatError, so every reader
// treats it as malformed; a reader that answers it in its own way (as unreadable rather than as a
// bad request) can tell it apart.
class JsonUnreadableError : public FormatError {
 public:
  using FormatError::FormatError;
};

// Text that nests arrays or objects deeper than kMaxJsonDepth.
class JsonNestingError : public JsonUnreadableError {
 public:
  explicit JsonNestingError(std::source_location where = std::source_location::current());
};

// Text holding a NUL byte anywhere. JSON allows none outside strings and none raw inside them; the
// library's reader would take the first one as the end and let whatever follows it through.
class JsonNulByteError : public JsonUnreadableError {
 public:
  explicit JsonNulByteError(std::source_location where = std::source_location::current());
};

// Parses UTF-8 JSON text, every byte of it, in time linear in its length, also for objects of
// millions of members and whatever their keys (a repeated key keeps its first place and its last
// value). Malformed text raises FormatError, nesting deeper than kMaxJsonDepth JsonNestingError and
// a NUL byte JsonNulByteError, before the value is returned.
Json parseJson(const QByteArray& text);
// The same reader for the library's plain value (members sorted by key), for records kept in it.
nlohmann::json parsePlainJson(const QByteArray& text);
// A C string would end at its first NUL and hide what follows: text is passed with its length. A
// literal is read whole.
template <typename Text>
  requires std::is_pointer_v<Text>
Json parseJson(Text) = delete;
template <typename Text>
  requires std::is_pointer_v<Text>
nlohmann::json parsePlainJson(Text) = delete;
template <std::size_t N>
Json parseJson(const char (&text)[N]) {
  return parseJson(QByteArray(text, qsizetype(N - 1)));
}
template <std::size_t N>
nlohmann::json parsePlainJson(const char (&text)[N]) {
  return parsePlainJson(QByteArray(text, qsizetype(N - 1)));
}
// Compact UTF-8 text.
QByteArray jsonText(const Json& value);

namespace json_detail {

template <typename T> struct ListOf : std::false_type {};
template <typename T> struct ListOf<QList<T>> : std::true_type { using Element = T; };
template <typename T> struct ListOf<std::vector<T>> : std::true_type { using Element = T; };

template <typename T> struct OptionalOf : std::false_type {};
template <typename T> struct OptionalOf<std::optional<T>> : std::true_type { using Element = T; };

// Wire objects read and write themselves with `static T fromJson(const Json&)` and `Json toJson() const`.
template <typename T>
concept ReadsItself = requires(const Json& json) {
  { T::fromJson(json) } -> std::convertible_to<T>;
};
template <typename T>
concept WritesItself = requires(const T& value) {
  { value.toJson() } -> std::convertible_to<Json>;
};

[[noreturn]] void throwMistyped(const char* expected, const Json& found);
// A JSON number as an integer, a fraction truncated toward zero; out of [min, max] fails.
std::int64_t readInteger(const Json& value, std::int64_t min, std::int64_t max);
QString readString(const Json& value);

template <typename T>
inline constexpr bool kUnsupported = false;

// Slots visited by this thread's readers while folding repeated keys of large objects, for tests
// that show the work stays linear whatever the keys.
std::uint64_t foldedKeyProbes();

}  // namespace json_detail

// One JSON value as T: bool, an integer type (a number, fraction truncated toward zero), a
// floating type, QString, std::string, Json (anything), QList/std::vector of those, or a type with
// `static T fromJson(const Json&)`. Any other JSON type raises FormatError.
template <typename T>
T fromJsonValue(const Json& value) {
  using namespace json_detail;
  if constexpr (std::is_same_v<T, Json>) {
    return value;
  } else if constexpr (std::is_same_v<T, bool>) {
    if (!value.is_boolean()) throwMistyped("a boolean", value);
    return value.get<bool>();
  } else if constexpr (std::is_integral_v<T>) {
    constexpr auto max = std::numeric_limits<T>::max() > std::numeric_limits<std::int64_t>::max()
                             ? std::numeric_limits<std::int64_t>::max()
                             : static_cast<std::int64_t>(std::numeric_limits<T>::max());
    return static_cast<T>(readInteger(value, static_cast<std::int64_t>(std::numeric_limits<T>::min()), max));
  } else if constexpr (std::is_floating_point_v<T>) {
    if (!value.is_number()) throwMistyped("a number", value);
    return value.get<T>();
  } else if constexpr (std::is_same_v<T, QString>) {
    return readString(value);
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (!value.is_string()) throwMistyped("a string", value);
    return value.get<std::string>();
  } else if constexpr (ListOf<T>::value) {
    if (!value.is_array()) throwMistyped("a list", value);
    T list;
    list.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
      try {
        list.push_back(fromJsonValue<typename ListOf<T>::Element>(value[i]));
      } catch (const FormatError& error) {
        throw error.within(QStringLiteral("[%1]").arg(i));
      }
    }
    return list;
  } else if constexpr (ReadsItself<T>) {
    return T::fromJson(value);
  } else {
    static_assert(kUnsupported<T>, "no JSON reader for this type");
  }
}

// T as a JSON value: the types fromJsonValue reads, std::optional (absent as null), and types
// with `Json toJson() const`.
template <typename T>
Json toJsonValue(const T& value) {
  using namespace json_detail;
  if constexpr (std::is_same_v<T, Json> || std::is_arithmetic_v<T> || std::is_same_v<T, std::string>) {
    return Json(value);
  } else if constexpr (std::is_same_v<T, QString>) {
    return Json(value.toStdString());
  } else if constexpr (std::is_convertible_v<const T&, const char*>) {
    return Json(std::string(value));
  } else if constexpr (OptionalOf<T>::value) {
    return value ? toJsonValue(*value) : Json(nullptr);
  } else if constexpr (ListOf<T>::value) {
    Json list = Json::array();
    for (const auto& element : value) list.push_back(toJsonValue(element));
    return list;
  } else if constexpr (WritesItself<T>) {
    return value.toJson();
  } else {
    static_assert(kUnsupported<T>, "no JSON writer for this type");
  }
}

// Strict reading of one JSON object. It reads in place: keep the object alive while reading.
//  - required: the key must be present and not null;
//  - optional: a missing key and null both give nothing;
//  - nullable: the key must be present; null gives nothing.
// A present value of the wrong type always fails. Errors carry the key path ("bars[2].name").
// Each form also takes a reader `R read(const Json&)` (a converter) instead of a type.
class JsonIn {
  template <typename Read>
  using ReadResult = std::decay_t<std::invoke_result_t<Read&, const Json&>>;
  template <typename Read>
  using OptionalResult = std::conditional_t<json_detail::OptionalOf<ReadResult<Read>>::value, ReadResult<Read>,
                                            std::optional<ReadResult<Read>>>;

 public:
  explicit JsonIn(const Json& object);
  JsonIn(Json&&) = delete;  // would read a temporary that is gone

  const Json& json() const { return *m_object; }
  bool contains(std::string_view key) const { return find(key) != nullptr; }
  // Present with the value null (a missing key is not null).
  bool isNull(std::string_view key) const;

  template <typename T>
  T required(std::string_view key) const {
    return required(key, &fromJsonValue<T>);
  }
  template <typename T>
  std::optional<T> optional(std::string_view key) const {
    return optional(key, &fromJsonValue<T>);
  }
  template <typename T>
  std::optional<T> nullable(std::string_view key) const {
    return nullable(key, &fromJsonValue<T>);
  }

  template <typename Read>
  auto required(std::string_view key, Read read) const {
    const Json& value = present(key);
    if (value.is_null()) throw FormatError(QStringLiteral("Required key is null.")).within(keyName(key));
    return readAt(key, value, read);
  }
  // A reader that itself yields std::optional (a nullable converter) is not wrapped twice.
  template <typename Read>
  auto optional(std::string_view key, Read read) const -> OptionalResult<Read> {
    const Json* value = find(key);
    if (!value || value->is_null()) return std::nullopt;
    return readAt(key, *value, read);
  }
  template <typename Read>
  auto nullable(std::string_view key, Read read) const -> OptionalResult<Read> {
    const Json& value = present(key);
    if (value.is_null()) return std::nullopt;
    return readAt(key, value, read);
  }

 private:
  const Json* find(std::string_view key) const;
  const Json& present(std::string_view key) const;  // or FormatError
  static QString keyName(std::string_view key);

  template <typename Read>
  static auto readAt(std::string_view key, const Json& value, Read& read) {
    try {
      return read(value);
    } catch (const FormatError& error) {
      throw error.within(keyName(key));
    }
  }

  const Json* m_object;
};

// Builds one JSON object, keys in the order they are put.
class JsonOut {
 public:
  // Writes the value; an absent std::optional becomes null.
  template <typename T>
  JsonOut& put(std::string_view key, const T& value) {
    m_json[std::string(key)] = toJsonValue(value);
    return *this;
  }
  // Writes the key only when the value is present.
  template <typename T>
  JsonOut& putIfPresent(std::string_view key, const std::optional<T>& value) {
    if (value) put(key, *value);
    return *this;
  }

  const Json& json() const& { return m_json; }
  Json json() && { return std::move(m_json); }

 private:
  Json m_json = Json::object();
};

}  // namespace qv
