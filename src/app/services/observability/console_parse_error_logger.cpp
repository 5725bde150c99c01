// A console entry per unreadable answer.
#include "services/observability/console_parse_error_logger.h"

#include "core/type_name.h"

namespace qv {

// Writes one error entry per answer that could not be decoded, built from the request's method and
// the thrown type's name, without the body or the failure's message.
ConsoleParseErrorLogger::ConsoleParseErrorLogger(std::shared_ptr<ConsoleLogService> console)
    : m_console(std::move(console)) {}

void ConsoleParseErrorLogger::logError(const std::exception_ptr& error, const HttpRequest& request) const {
  m_console->error(QStringLiteral("response_parse_error"),
                   JsonOut().put("method", request.method).put("error_type", thrownTypeName(error)).json());
}

}  // namespace qv
