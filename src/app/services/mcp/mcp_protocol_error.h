// The failures of an MCP tool call that the local server answers as JSON-RPC errors: a protocol
// error carries its own code and message; a value of the wrong JSON kind where no argument reader
// checks the kind is answered, like any error the server does not know, as an internal error.
#pragma once

#include <QString>

#include <stdexcept>

namespace qv {

class McpProtocolError : public std::runtime_error {
 public:
  McpProtocolError(int code, QString message);

  int code() const { return m_code; }
  const QString& message() const { return m_message; }

 private:
  int m_code;
  QString m_message;
};

class McpValueKindError : public std::runtime_error {
 public:
  explicit McpValueKindError(const QString& message);
};

// The JSON-RPC codes the tools raise.
namespace mcp_codes {
inline constexpr int kServiceFailure = -32000;
inline constexpr int kPermissionDenied = -32003;
inline constexpr int kConfirmationRequired = -32010;
inline constexpr int kUnknownTool = -32601;
// Those the server answers itself.
inline constexpr int kParseError = -32700;
inline constexpr int kMethodNotFound = -32601;
inline constexpr int kInvalidParameters = -32602;
inline constexpr int kInternalError = -32603;
inline constexpr int kTimedOut = -32008;
inline constexpr int kPayloadTooLarge = -32013;
inline constexpr int kRateLimited = -32029;
}  // namespace mcp_codes

}  // namespace qv
