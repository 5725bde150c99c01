// The argument readers of the MCP tools. Each refuses a bad value with a FormatError, which the
// server answers as invalid parameters; ids pass through as the assistant gave them and reach
// REST paths only through the HTTP client's segment encoding.
#pragma once

#include "core/json.h"

#include <QList>
#include <QString>

#include <optional>
#include <string_view>

namespace qv::mcp_arguments {

// Text lengths are counted in characters (code points), as the backend counts them.
inline constexpr qsizetype kMaxTextLength = 128;
inline constexpr qsizetype kMaxListItems = 100;
inline constexpr qsizetype kMaxItemLength = 255;
inline constexpr int kDefaultLimit = 50;
inline constexpr int kMaxLimit = 100;

// The value of `key`, or none when absent; null counts as a value here.
const Json* find(const Json& arguments, std::string_view key);
// Present and not null.
const Json* given(const Json& arguments, std::string_view key);

// A text whose trimmed form is 1 to 128 characters; answered as given, not trimmed.
QString required(const Json& arguments, std::string_view key);
// Absent or null gives none; anything else passes `required`'s check and is answered trimmed.
std::optional<QString> optional(const Json& arguments, std::string_view key);
// A list of 1 to 100 texts, each 1 to 255 characters once trimmed; answered trimmed.
QList<QString> strings(const Json& arguments, std::string_view key);
// Counts only when a JSON integer (a real number or a text counts as absent, giving 50); a value
// below 1 or above 100 is refused.
int limit(const Json& arguments, std::string_view key);

// A text or absent (null counts as absent); another kind raises McpValueKindError.
std::optional<QString> textOrAbsent(const Json& arguments, std::string_view key);

}  // namespace qv::mcp_arguments
