#include "core/json.h"

#include <cmath>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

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

// An insertion-ordered object keeps its members in a vector; the library's own reader looks each
// new key up along it, which makes an object of n members cost n² comparisons.
template <typename Members>
concept JsonReadMembersInVector = requires { typename Members::Container; };

// From this many members on, an object being read finds repeated keys through a hash index.
constexpr std::size_t kJsonReadIndexFrom = 16;

// Builds the value from the library's event reader (which keeps its own nesting on the heap):
// refuses nesting past kMaxJsonDepth as it opens, and adds members to large objects in constant
// time. Open containers are owned by the frames until they close, so an error half-way leaves
// nothing behind but values that are destroyed as usual.
template <typename Value>
class BoundedJsonBuilder {
 public:
  using number_integer_t = typename Value::number_integer_t;
  using number_unsigned_t = typename Value::number_unsigned_t;
  using number_float_t = typename Value::number_float_t;
  using string_t = typename Value::string_t;
  using binary_t = typename Value::binary_t;

  explicit BoundedJsonBuilder(Value& root) : m_root(root) {}

  bool null() { return put(Value(nullptr)); }
  bool boolean(bool value) { return put(Value(value)); }
  bool number_integer(number_integer_t value) { return put(Value(value)); }
  bool number_unsigned(number_unsigned_t value) { return put(Value(value)); }
  bool number_float(number_float_t value, const string_t&) { return put(Value(value)); }
  bool string(string_t& value) { return put(Value(std::move(value))); }
  bool binary(binary_t& value) { return put(Value::binary(std::move(value))); }
  bool start_object(std::size_t) { return open(Value::object()); }
  bool start_array(std::size_t) { return open(Value::array()); }
  bool key(string_t& key) {
    m_frames.back().key = std::move(key);
    return true;
  }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  template <typename Exception>
  bool parse_error(std::size_t, const std::string&, const Exception& error) {
    throw FormatError(QStringLiteral("Malformed JSON: %1").arg(QString::fromUtf8(error.what())));
  }

 private:
  struct Frame {
    Value value;
    string_t key{};
    std::unordered_map<string_t, std::size_t> index{};  // key to position, once the object is large
  };

  bool open(Value container) {
    if (m_frames.size() >= static_cast<std::size_t>(kMaxJsonDepth)) throw JsonNestingError();
    m_frames.push_back(Frame{std::move(container)});
    return true;
  }

  bool close() {
    Value done = std::move(m_frames.back().value);
    m_frames.pop_back();
    return put(std::move(done));
  }

  bool put(Value value) {
    if (m_frames.empty()) {
      m_root = std::move(value);
      return true;
    }
    Frame& frame = m_frames.back();
    if (frame.value.is_array()) {
      frame.value.template get_ref<typename Value::array_t&>().push_back(std::move(value));
    } else {
      addMember(frame, std::move(value));
    }
    return true;
  }

  // A repeated key keeps its first place and takes the last value, as the library's reader does.
  static void addMember(Frame& frame, Value value) {
    using Members = typename Value::object_t;
    auto& members = frame.value.template get_ref<Members&>();
    if constexpr (JsonReadMembersInVector<Members>) {
      // The vector itself: the map's own insert and lookup would search it again.
      auto& list = static_cast<typename Members::Container&>(members);
      if (list.size() < kJsonReadIndexFrom) {
        for (auto& member : list) {
          if (member.first == frame.key) {
            member.second = std::move(value);
            return;
          }
        }
      } else {
        if (frame.index.empty()) {
          for (std::size_t i = 0; i < list.size(); ++i) frame.index.emplace(list[i].first, i);
        }
        const auto [found, added] = frame.index.try_emplace(frame.key, list.size());
        if (!added) {
          list[found->second].second = std::move(value);
          return;
        }
      }
      list.emplace_back(std::move(frame.key), std::move(value));
    } else {
      members[std::move(frame.key)] = std::move(value);
    }
  }

  Value& m_root;
  std::vector<Frame> m_frames;
};

template <typename Value>
Value parseBoundedJson(const QByteArray& text) {
  Value root;
  BoundedJsonBuilder<Value> builder(root);
  try {
    Value::sax_parse(text.constBegin(), text.constEnd(), &builder, nlohmann::json::input_format_t::json, true);
  } catch (const nlohmann::json::exception& error) {
    throw FormatError(QStringLiteral("Malformed JSON: %1").arg(QString::fromUtf8(error.what())));
  }
  return root;
}

}  // namespace

JsonNestingError::JsonNestingError(std::source_location where)
    : FormatError(QStringLiteral("Malformed JSON: arrays and objects nest deeper than %1 levels.").arg(kMaxJsonDepth),
                  std::nullopt, where) {}

Json parseJson(const QByteArray& text) { return parseBoundedJson<Json>(text); }

nlohmann::json parsePlainJson(const QByteArray& text) { return parseBoundedJson<nlohmann::json>(text); }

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
