// The failures of an MCP tool call.
#include "services/mcp/mcp_protocol_error.h"

namespace qv {

McpProtocolError::McpProtocolError(int code, QString message)
    : std::runtime_error(message.toStdString()), m_code(code), m_message(std::move(message)) {}

McpValueKindError::McpValueKindError(const QString& message) : std::runtime_error(message.toStdString()) {}

}  // namespace qv
