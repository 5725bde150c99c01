#include "core/json.h"

#include <QHashFunctions>
#include <QRandomGenerator>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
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

// Objects smaller than this fold repeated keys by comparing each key with those before it.
constexpr std::size_t kJsonReadIndexFrom = 16;

thread_local std::uint64_t t_jsonFoldedKeyProbes = 0;

// Keyed with a number drawn once per process, so text from outside cannot be written to land
// every key on one slot: a fixed hash lets anyone make thousands of keys that share a value.
std::size_t jsonKeyHash(const std::string& key) {
  static const std::size_t seed = static_cast<std::size_t>(QRandomGenerator::system()->generate64());
  return qHashBits(key.data(), key.size(), seed);
}

// Folds the repeated keys of an object read whole: each keeps its first place and takes its last
// value, as the library's reader does. Members are collected as they are read and folded once, when
// the object closes, so a large object builds one flat index sized for it (8 bytes a slot, open
// addressing, at most half full) instead of a node per key grown along the way.
template <typename Member>
void foldRepeatedJsonKeys(std::vector<Member>& members) {
  const std::size_t count = members.size();
  if (count < 2) return;
  if (count > std::numeric_limits<std::uint32_t>::max() / 2) {
    throw FormatError(QStringLiteral("Malformed JSON: an object has too many members."));
  }
  // Members whose value went to an earlier member with their key; none in almost every object.
  std::vector<bool> folded;
  const auto foldInto = [&](std::size_t first, std::size_t later) {
    if (folded.empty()) folded.resize(count);
    folded[later] = true;
    members[first].second = std::move(members[later].second);
  };
  if (count < kJsonReadIndexFrom) {
    for (std::size_t later = 1; later < count; ++later) {
      for (std::size_t first = 0; first < later; ++first) {
        if ((folded.empty() || !folded[first]) && members[first].first == members[later].first) {
          foldInto(first, later);
          break;
        }
      }
    }
  } else {
    struct Slot {
      std::uint32_t tag;    // the hash's high half, checked before the key itself
      std::uint32_t place;  // member + 1; 0 is an empty slot
    };
    const std::size_t size = std::bit_ceil(count * 2);
    const std::size_t mask = size - 1;
    std::vector<Slot> slots(size);
    std::uint64_t probes = 0;
    for (std::size_t i = 0; i < count; ++i) {
      const std::string& key = members[i].first;
      const std::uint64_t hash = jsonKeyHash(key);
      const auto tag = static_cast<std::uint32_t>(hash >> 32);
      for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        ++probes;
        Slot& slot = slots[at];
        if (slot.place == 0) {
          slot = {tag, static_cast<std::uint32_t>(i + 1)};
          break;
        }
        if (slot.tag == tag && members[slot.place - 1].first == key) {
          foldInto(slot.place - 1, i);
          break;
        }
      }
    }
    t_jsonFoldedKeyProbes += probes;
  }
  if (folded.empty()) return;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (folded[i]) continue;
    if (kept != i) members[kept] = std::move(members[i]);
    ++kept;
  }
  members.resize(kept);
}

// Builds the value from the library's event reader (which keeps its own nesting on the heap):
// refuses nesting past kMaxJsonDepth as it opens, and folds the repeated keys of each object in
// time linear in its size. Open containers are owned by the frames until they close, so an error
// half-way leaves nothing behind but values that are destroyed as usual.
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
  bool end_object() {
    using Members = typename Value::object_t;
    if constexpr (JsonReadMembersInVector<Members>) {
      Frame& frame = m_frames.back();
      foldRepeatedJsonKeys(frame.members);
      // Its keys are const, so the object's own vector would copy every member (values deeply)
      // each time it grew: it is filled once, at its final size.
      auto& list = static_cast<typename Members::Container&>(frame.value.template get_ref<Members&>());
      list.reserve(frame.members.size());
      for (auto& [key, value] : frame.members) list.emplace_back(std::move(key), std::move(value));
      frame.members = {};
    }
    return close();
  }
  bool end_array() { return close(); }

  template <typename Exception>
  bool parse_error(std::size_t, const std::string&, const Exception& error) {
    throw FormatError(QStringLiteral("Malformed JSON: %1").arg(QString::fromUtf8(error.what())));
  }

 private:
  struct Frame {
    Value value;
    string_t key{};
    // An insertion-ordered object's members until it closes.
    std::vector<std::pair<string_t, Value>> members{};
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
    } else if constexpr (JsonReadMembersInVector<typename Value::object_t>) {
      frame.members.emplace_back(std::move(frame.key), std::move(value));
    } else {
      // A sorted map: a repeated key keeps its one place and takes the last value.
      frame.value.template get_ref<typename Value::object_t&>()[std::move(frame.key)] = std::move(value);
    }
    return true;
  }

  Value& m_root;
  std::vector<Frame> m_frames;
};

template <typename Value>
Value parseBoundedJson(const QByteArray& text) {
  if (std::memchr(text.constData(), 0, static_cast<std::size_t>(text.size())) != nullptr) throw JsonNulByteError();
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
    : JsonUnreadableError(
          QStringLiteral("Malformed JSON: arrays and objects nest deeper than %1 levels.").arg(kMaxJsonDepth),
          std::nullopt, where) {}

JsonNulByteError::JsonNulByteError(std::source_location where)
    : JsonUnreadableError(QStringLiteral("Malformed JSON: the text holds a NUL byte."), std::nullopt, where) {}

Json parseJson(const QByteArray& text) { return parseBoundedJson<Json>(text); }

nlohmann::json parsePlainJson(const QByteArray& text) { return parseBoundedJson<nlohmann::json>(text); }

QByteArray jsonText(const Json& value) {
  // Invalid UTF-8 inside strings is replaced rather than thrown: writing must not fail.
  return QByteArray::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

namespace json_detail {

std::uint64_t foldedKeyProbes() { return t_jsonFoldedKeyProbes; }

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
