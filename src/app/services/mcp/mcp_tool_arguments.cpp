// The argument readers of the MCP tools.
#include "services/mcp/mcp_tool_arguments.h"

#include "core/format_error.h"
#include "core/text_length.h"
#include "services/mcp/mcp_protocol_error.h"

#include <cstdint>

namespace qv::mcp_arguments {

namespace {

// The length is passed explicitly because a string_view need not end in a null character.
QString keyName(std::string_view key) { return QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())); }

// Being [[noreturn]], it lets callers use the checked pointer right after the check without a
// return of their own. Both placeholders are filled in one pass, so a "%2" inside the key name
// would stay as text. A key "limit" gives: "limit" must be 1 to 100.
[[noreturn]] void refuse(std::string_view key, const QString& reason) {
  throw FormatError(QStringLiteral("\"%1\" %2").arg(keyName(key), reason));
}

}  // namespace

// The pointer leads into `arguments`, so it holds only while that object lives and is not changed.
// Arguments that are not an object act as if every key were absent.
const Json* find(const Json& arguments, std::string_view key) {
  if (!arguments.is_object()) return nullptr;
  const auto found = arguments.find(std::string(key));
  return found == arguments.end() ? nullptr : &*found;
}

const Json* given(const Json& arguments, std::string_view key) {
  const Json* value = find(arguments, key);
  return value && !value->is_null() ? value : nullptr;
}

QString required(const Json& arguments, std::string_view key) {
  const Json* value = find(arguments, key);
  if (!value || !value->is_string()) refuse(key, QStringLiteral("must be a text."));
  const QString text = QString::fromStdString(value->get<std::string>());
  // Blankness is judged on the trimmed text but length on the text as given: 120 letters with 10
  // spaces around them count as 130 and are refused.
  if (text.trimmed().isEmpty() || codePointCount(text) > kMaxTextLength)
    refuse(key, QStringLiteral("must be 1 to %1 characters.").arg(kMaxTextLength));
  return text;
}

std::optional<QString> optional(const Json& arguments, std::string_view key) {
  // Only absent and null end here. An empty text goes on to `required` and is refused, not read as
  // absent.
  if (!given(arguments, key)) return std::nullopt;
  return required(arguments, key).trimmed();
}

QList<QString> strings(const Json& arguments, std::string_view key) {
  const Json* value = find(arguments, key);
  // The kind is tested before the size, because a lone text also reports a size of 1.
  if (!value || !value->is_array() || value->empty() || value->size() > static_cast<std::size_t>(kMaxListItems))
    refuse(key, QStringLiteral("must be a list of 1 to %1 texts.").arg(kMaxListItems));
  QList<QString> items;
  items.reserve(static_cast<qsizetype>(value->size()));
  for (const Json& item : *value) {
    if (!item.is_string()) refuse(key, QStringLiteral("must hold only texts."));
    // Trimming comes before both checks, so outer spaces never count towards the 255. One bad item
    // refuses the whole list; order and duplicates are kept.
    const QString text = QString::fromStdString(item.get<std::string>()).trimmed();
    if (text.isEmpty() || codePointCount(text) > kMaxItemLength)
      refuse(key, QStringLiteral("items must be 1 to %1 characters.").arg(kMaxItemLength));
    items.append(text);
  }
  return items;
}

int limit(const Json& arguments, std::string_view key) {
  const Json* value = find(arguments, key);
  if (!value || !value->is_number_integer()) return kDefaultLimit;
  // The parser keeps non-negative integers unsigned, so a huge one is not read as negative.
  bool inRange = false;
  if (value->is_number_unsigned()) {
    const auto number = value->get<std::uint64_t>();
    inRange = number >= 1 && number <= std::uint64_t{kMaxLimit};
  } else {
    // Negative integers arrive here, as do positive ones that code stored as signed.
    const auto number = value->get<std::int64_t>();
    inRange = number >= 1 && number <= kMaxLimit;
  }
  if (!inRange) refuse(key, QStringLiteral("must be 1 to %1.").arg(kMaxLimit));
  // The range check has left 1 to 100, so neither the signed read nor the narrowing to int can
  // change the number.
  return static_cast<int>(value->get<std::int64_t>());
}

std::optional<QString> textOrAbsent(const Json& arguments, std::string_view key) {
  const Json* value = given(arguments, key);
  if (!value) return std::nullopt;
  // A different error type from `refuse`, so the server can tell this case from a refused
  // argument. A text that passes is answered untrimmed and with no length check, so it may be
  // empty.
  if (!value->is_string()) throw McpValueKindError(QStringLiteral("\"%1\" is not a text.").arg(keyName(key)));
  return QString::fromStdString(value->get<std::string>());
}

}  // namespace qv::mcp_arguments
